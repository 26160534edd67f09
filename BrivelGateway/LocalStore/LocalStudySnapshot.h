#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A value copy of a stored study for the local browser.
struct LocalStudySnapshot {
    QString id;   // the study instance UID, or the record's local id when it has none
    QString studyInstanceUID;
    QString patientName;
    QString patientID;
    QString modality;
    qint16 syncState = 0;
    QString studyDescription;
    QString accessionNumber;
    std::optional<QDateTime> acquisitionDate;
    qint64 imageCount = 0;
    bool operator==(const LocalStudySnapshot&) const = default;
};

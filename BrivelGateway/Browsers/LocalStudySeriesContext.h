#pragma once

#include <QString>

// The study whose series the series sheet lists. studyID is what the store takes; the others are
// the study row's display texts, for the sheet's study line.
struct LocalStudySeriesContext {
    QString id;
    QString studyID;
    QString studyInstanceUID;
    QString patientName;
    QString patientID;
    QString studyDescription;
    bool operator==(const LocalStudySeriesContext&) const = default;
};

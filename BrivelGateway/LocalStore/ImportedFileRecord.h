#pragma once

#include <QString>
#include <QStringList>

// What an import recorded for one file.
struct ImportedFileRecord {
    QString patientUID;
    QString studyID;
    QStringList seriesIDs;   // the series keys, in series-index order
    bool operator==(const ImportedFileRecord&) const = default;
};

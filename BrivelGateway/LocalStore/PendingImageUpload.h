#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One stored file waiting for upload, with every waiting image record (one per frame) of it.
struct PendingImageUpload {
    QString storagePath;            // as recorded, relative to the storage folder
    QList<qint64> imageObjectIDs;   // in the order they were stored
    QString fileURL;                // where the file lies; empty when the path leads outside the storage folder
    QStringList sopInstanceUIDs;    // the distinct SOP Instance UIDs the file carries, sorted
    bool operator==(const PendingImageUpload&) const = default;
};

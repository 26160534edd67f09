#pragma once

#include "BrivelGateway/LocalStore/PendingImageUpload.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"

#include <QMap>
#include <QString>

namespace StoreUpload {

// The details of an upload event with those of over added; a key in both takes over's value.
inline QMap<QString, QString> mergedDetails(QMap<QString, QString> details, const QMap<QString, QString>& over)
{
    details.insert(over);
    return details;
}

// A candidate's details: the configuration's with "linked_images".
inline QMap<QString, QString> candidateDetails(const PendingImageUpload& candidate, const ExecutionConfig& config)
{
    QMap<QString, QString> details = config.logDetails();
    details.insert(QStringLiteral("linked_images"), QString::number(candidate.imageObjectIDs.size()));
    return details;
}

} // namespace StoreUpload

/*
 * Uploads one file or a list of files for a device through BrvStowAPI and turns the JSON reply
 * into per-instance outcomes.
 */
#include "BrivelGateway/Transfer/StoreStowUploader.h"

#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"

QCoro::Task<BrvStowInstanceOutcomes> StoreStowUploader::uploadFile(QString file, QString deviceId,
                                                                   BrvProgressCallback progress,
                                                                   BrvCancellationToken cancellation)
{
    // Nothing is caught here, so an exception from the upload passes to whoever awaits this task.
    const QJsonObject reply = co_await BrvStowAPI::upload(file, deviceId, std::move(progress), cancellation);
    co_return BrvStowInstanceOutcomes::ofSuccessReply(reply);
}

QCoro::Task<BrvStowInstanceOutcomes> StoreStowUploader::uploadFiles(QStringList files, QString deviceId,
                                                                    BrvProgressCallback progress,
                                                                    BrvCancellationToken cancellation)
{
    const QJsonObject reply = co_await BrvStowAPI::upload(files, deviceId, std::move(progress), cancellation);
    co_return BrvStowInstanceOutcomes::ofSuccessReply(reply);
}

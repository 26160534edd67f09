/*
 * Sends DICOM files by STOW-RS through BrvStowAPI with the retry policy given at construction; a
 * single file goes through uploadFiles() as a one-part multipart request, and a body made ready
 * ahead goes through uploadPrepared(). Each path turns the cloud's JSON reply into per-instance
 * outcomes with BrvStowInstanceOutcomes::ofSuccessReply, and whatever BrvStowAPI throws passes to
 * the caller.
 */
#include "BrivelGateway/Upload/StoreStowUploader.h"

#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"

StoreStowUploader::StoreStowUploader(std::optional<BrvRetryPolicy> retryPolicy) : m_retryPolicy(std::move(retryPolicy))
{
}

QCoro::Task<BrvStowInstanceOutcomes> StoreStowUploader::uploadFile(QString file, QString deviceId,
                                                                   BrvProgressCallback progress,
                                                                   BrvCancellationToken cancellation)
{
    // As a multipart request of one part, the form DICOMweb defines for STOW-RS: servers that keep to
    // the standard refuse a bare application/dicom body.
    return uploadFiles(QStringList{file}, std::move(deviceId), std::move(progress), std::move(cancellation));
}

QCoro::Task<BrvStowInstanceOutcomes> StoreStowUploader::uploadFiles(QStringList files, QString deviceId,
                                                                    BrvProgressCallback progress,
                                                                    BrvCancellationToken cancellation)
{
    // Reached only when the request succeeded; a refusal or failure throws from BrvStowAPI and
    // skips the conversion.
    const QJsonObject reply =
        co_await BrvStowAPI::upload(files, deviceId, std::move(progress), cancellation, m_retryPolicy);
    co_return BrvStowInstanceOutcomes::ofSuccessReply(reply);
}

QCoro::Task<BrvStowInstanceOutcomes> StoreStowUploader::uploadPrepared(BrvStowBody body, QString deviceId,
                                                                       BrvProgressCallback progress,
                                                                       BrvCancellationToken cancellation)
{
    const QJsonObject reply = co_await BrvStowAPI::uploadPrepared(std::move(body), deviceId, std::move(progress),
                                                                  cancellation, m_retryPolicy);
    co_return BrvStowInstanceOutcomes::ofSuccessReply(reply);
}

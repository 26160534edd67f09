#pragma once

#include "BrivelAPI/Common/BrvRetryPolicy.h"
#include "BrivelGateway/Upload/StoreStowUploading.h"

#include <optional>

// STOW-RS through the cloud client, with the stored token; a single file goes as a multipart
// request of one part.
class StoreStowUploader final : public StoreStowUploading {
public:
    // Retries by retryPolicy; none: the policy the cloud client has for all uploads.
    explicit StoreStowUploader(std::optional<BrvRetryPolicy> retryPolicy = std::nullopt);

    QCoro::Task<BrvStowInstanceOutcomes> uploadFile(QString file, QString deviceId, BrvProgressCallback progress,
                                                    BrvCancellationToken cancellation) override;
    QCoro::Task<BrvStowInstanceOutcomes> uploadFiles(QStringList files, QString deviceId, BrvProgressCallback progress,
                                                     BrvCancellationToken cancellation) override;
    QCoro::Task<BrvStowInstanceOutcomes> uploadPrepared(BrvStowBody body, QString deviceId,
                                                        BrvProgressCallback progress,
                                                        BrvCancellationToken cancellation) override;

private:
    std::optional<BrvRetryPolicy> m_retryPolicy;
};

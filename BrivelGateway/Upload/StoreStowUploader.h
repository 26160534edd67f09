#pragma once

#include "BrivelGateway/Upload/StoreStowUploading.h"

// STOW-RS through the cloud client, with the stored token; a single file goes as a multipart
// request of one part.
class StoreStowUploader final : public StoreStowUploading {
public:
    QCoro::Task<BrvStowInstanceOutcomes> uploadFile(QString file, QString deviceId, BrvProgressCallback progress,
                                                    BrvCancellationToken cancellation) override;
    QCoro::Task<BrvStowInstanceOutcomes> uploadFiles(QStringList files, QString deviceId, BrvProgressCallback progress,
                                                     BrvCancellationToken cancellation) override;
};

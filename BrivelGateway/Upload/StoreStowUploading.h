#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/api/DicomWeb/BrvStowBody.h"
#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// Sends DICOM files to the cloud by STOW-RS and tells what the reply says about each instance.
// A refused or failed request throws what the cloud client throws; a refused reply that reports on
// its instances throws BrvStowResponse, whose instanceOutcomes() tell which were stored.
class StoreStowUploading {
public:
    virtual ~StoreStowUploading() = default;

    // One file as one request.
    virtual QCoro::Task<BrvStowInstanceOutcomes> uploadFile(QString file, QString deviceId,
                                                            BrvProgressCallback progress,
                                                            BrvCancellationToken cancellation) = 0;
    // At least one file as one multipart request, in the given order.
    virtual QCoro::Task<BrvStowInstanceOutcomes> uploadFiles(QStringList files, QString deviceId,
                                                             BrvProgressCallback progress,
                                                             BrvCancellationToken cancellation) = 0;
    // The files of a body made ready ahead (BrvStowAPI::prepareBody) as one request; for one file,
    // the request uploadFile sends.
    virtual QCoro::Task<BrvStowInstanceOutcomes> uploadPrepared(BrvStowBody body, QString deviceId,
                                                                BrvProgressCallback progress,
                                                                BrvCancellationToken cancellation) = 0;
};

#pragma once

#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"
#include "BrivelGateway/Upload/StoreUploadFailureKind.h"
#include "BrivelGateway/Upload/StoreUploadStopReason.h"

#include <QMap>
#include <QString>

#include <exception>
#include <optional>

namespace StoreUpload {

// What a failed STOW request tells: its kind, the reply's status and the cloud's error code, and
// what the reply says about each instance. Numbers only: never a text of the reply.
struct UploadFailure {
    FailureKind kind = FailureKind::requestFailed;
    std::optional<int> httpStatus = std::nullopt;
    std::optional<qint64> cloudErrorCode = std::nullopt;   // "errorCode" of the cloud's error body
    BrvStowInstanceOutcomes instances = {};   // of a refused reply: only the instances it lists as stored were

    // Reads what the uploads throw (BrvStowAPI); anything else is a failed request.
    static UploadFailure of(const std::exception_ptr& error);

    // The run stops here when no other file of it could get past this failure.
    std::optional<StopReason> stopReason() const;
    // Whether the files of the request stay waiting instead of being recorded as failed.
    bool leavesFilesWaiting() const;
    // "failure_kind", and "cloud_error_code" and "failure_reasons" (the distinct Failure Reasons of
    // the reply's Failed SOP Sequence, in decimal, joined by commas) where the reply has them.
    QMap<QString, QString> details() const;
};

} // namespace StoreUpload

#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomValidationResult.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Sends one DICOM file to the service's validator (POST <base>/api/dicomvalidation) as a multipart
// form with the one file part "file", streamed from disk, and returns what the service found. A file
// that cannot be sent (not an absolute path, no extension, missing, not a regular file, unreadable)
// throws BrvUnknownError before anything is sent; other failures are mapped as those of every JSON
// endpoint (AsyncHandler). No device identifier is sent; no user id is needed.
class BrvDicomValidationAPI {
public:
    BrvDicomValidationAPI() = delete;

    // progress: bytes of the form sent so far and in all, on the GUI thread. cancellation stops the
    // upload, which then ends with the client's cancellation error.
    static QCoro::Task<BrvDicomValidationResult> validate(QString dicom, BrvProgressCallback progress,
                                                          std::optional<BrvCancellationToken> cancellation = std::nullopt);
};

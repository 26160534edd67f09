#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvRetryPolicy.h"
#include "BrivelAPI/api/DicomWeb/BrvStowBody.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// Stores DICOM instances in the cloud's DICOMweb store by STOW-RS (POST <base>/studies): one file as
// an application/dicom body, or a batch as one multipart/related body. Both stream the files from
// disk, carry "Authorization" (the stored token, empty when none), "DeviceId" and "X-Content-SHA256"
// (the SHA-256 of exactly the bytes sent, taken on a worker thread first), report progress on the GUI
// thread, and are sent again by the retry policy (a fresh file stream for every attempt).
//
// A refused upload throws, in this order: BrvStowResponse when the reply body is a failure report,
// BrvErrorResponse when it is the service's error body (both with the reply's status), else the
// client's BrvHttpClientError (with the status when one arrived, or the transport failure). The
// stored token is left as it is, also on 401. A file that cannot be read throws BrvFileError before
// anything is sent; one that can no longer be read as it was hashed while the body is sent (cut
// short, gone) stops the request with BrvHttpClientError invalidRequest, never sending other bytes.
// Which instances a reply stored is read with BrvStowInstanceOutcomes (from the returned reply, or
// BrvStowResponse::instanceOutcomes() of a refused one).
class BrvStowAPI {
public:
    BrvStowAPI() = delete;

    // One file. A success whose reply is not a JSON object throws BrvUnknownError.
    static QCoro::Task<QJsonObject> upload(QString fileUrl, QString deviceId, BrvProgressCallback progressCompletion = {},
                                           std::optional<BrvCancellationToken> cancellation = std::nullopt);
    // A batch of at least one file (an empty list throws BrvHttpClientError invalidRequest, nothing
    // sent). A 204 or 205 without a body gives the empty object; a success whose reply is another JSON
    // value than an object (null, a list, a text, a number) throws BrvHttpClientError
    // responseSerializationFailed with its status. Retried by retryPolicy, or, when none is given, by
    // the policy set for all uploads.
    static QCoro::Task<QJsonObject> upload(QStringList files, QString deviceId, BrvProgressCallback progress = {},
                                           std::optional<BrvCancellationToken> cancellation = std::nullopt,
                                           std::optional<BrvRetryPolicy> retryPolicy = std::nullopt);
    // The same with a body made ready by prepareBody(), so that no hashing stands between the call
    // and the request.
    static QCoro::Task<QJsonObject> uploadPrepared(BrvStowBody prepared, QString deviceId, BrvProgressCallback progress = {},
                                                   std::optional<BrvCancellationToken> cancellation = std::nullopt,
                                                   std::optional<BrvRetryPolicy> retryPolicy = std::nullopt);
    // Reads and hashes the multipart body of at least one file under a new boundary, on the calling
    // thread (blocking: call it on a worker). Throws BrvFileError naming a file that cannot be read,
    // BrvHttpClientError invalidRequest for no files.
    static BrvStowBody prepareBody(const QStringList& files);

    // 3 retries of a POST after 1, 2 and 4 s, on 500, 502, 503 and passing transport failures.
    static BrvRetryPolicy defaultRetryPolicy();
    // The policy of the uploads that start from now on; any thread.
    static BrvRetryPolicy retryPolicy();
    static void setRetryPolicy(BrvRetryPolicy policy);

    // "BOUND" and 32 upper-case hexadecimal digits of a new random UUID.
    static QByteArray makeBoundary();
    // The digest header's form: 64 lower-case hexadecimal digits.
    static QString sha256Hex(QIODevice& device);
};

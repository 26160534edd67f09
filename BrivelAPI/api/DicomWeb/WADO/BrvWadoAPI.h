#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvHttpResponse.h"
#include "BrivelAPI/Common/BrvRetryPolicy.h"
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoInstanceRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// Retrieves stored instances from the cloud's DICOMweb store by WADO-RS: one instance as the bare
// bytes of its DICOM file, or a study (all of it, chosen instances, or a range) as a multipart/related
// reply split into one body per instance. Both carry "Authorization" (the stored token, empty when
// none) and "DeviceId", no "BundleId"; are sent again by the retry policy (GET only) on 500, 502, 503
// and passing transport failures; and stop when the cancellation token is cancelled. A 401 leaves
// the stored token as it is. Every UID is sent as exactly one path segment, percent-encoded. A study
// is held in memory whole, or written to files as it arrives (bulkDownloadToFolder).
class BrvWadoAPI {
public:
    BrvWadoAPI() = delete;

    // The parser's limits: a reply beyond them is refused with BrvWadoError malformedMultipart.
    static constexpr qsizetype maxParts = BrvMultipartScanner::maxParts;
    static constexpr qsizetype maxPartHeaderBytes = BrvMultipartScanner::maxPartHeaderBytes;
    static constexpr qsizetype maxBoundaryLength = BrvMultipartScanner::maxBoundaryLength;

    // GET <base>/studies/<study>/series/<series>/instances/<sop>: the reply body unchanged (empty
    // for 204 or 205). Writes each download progress as a debug line. A refusal throws the service's
    // error body (BrvErrorResponse) when its body is one, else the client's BrvHttpClientError.
    static QCoro::Task<QByteArray> download(BrvWadoInstanceRequest request, QString deviceId,
                                            std::optional<BrvCancellationToken> cancellation = std::nullopt);

    // GET <base>/studies/<study> with the query "uids" (the SOP instance UIDs joined with ",") when
    // sopUIDs is given and not empty, else "offset" and "limit" as given. Returns the instance bodies
    // in reply order; progressReceiver gets the bytes received so far and in all, on the GUI thread.
    // Throws BrvWadoError noData for a reply without a body (also after a transport failure or a
    // cancellation), a failure report (BrvStowResponse) or the service's error body when a refusal's
    // body is one, else the client's error; for a reply that declares a JSON type, its failure report,
    // error body, else BrvUnknownError; BrvWadoError missingBoundary or malformedMultipart for a reply
    // that cannot be split. The parts are found while the reply's bytes arrive, on the thread that
    // reads them, where the session reads the reply itself (see BrvHttpRequest::multipartReply).
    static QCoro::Task<QList<QByteArray>> bulkDownload(QString studyUID, std::optional<QStringList> sopUIDs,
                                                       std::optional<qint64> offset, std::optional<qint64> limit,
                                                       QString deviceId, BrvProgressCallback progressReceiver = {},
                                                       std::optional<BrvCancellationToken> cancellation = std::nullopt);

    // The same study retrieval, each instance written as it arrives into a file of its own in folder
    // (an existing folder of the caller's; "instance-000001.dcm" and on, private to the user), so
    // that a study of any size needs little memory: returns the files in reply order. Throws as
    // bulkDownload does, and BrvWadoError writeFailed when a file cannot be written; a retrieval that
    // fails, or is sent again, leaves none of its files behind.
    static QCoro::Task<QStringList> bulkDownloadToFolder(QString studyUID, std::optional<QStringList> sopUIDs,
                                                         std::optional<qint64> offset, std::optional<qint64> limit,
                                                         QString deviceId, QString folder,
                                                         BrvProgressCallback progressReceiver = {},
                                                         std::optional<BrvCancellationToken> cancellation = std::nullopt);

    // The study retrieval's URL for these choices.
    static QUrl studyUrl(const QString& studyUID, const std::optional<QStringList>& sopUIDs,
                         std::optional<qint64> offset, std::optional<qint64> limit);

    // The "boundary" parameter of a Content-Type value (the name matched with its case, quotes
    // trimmed); none when there is no such parameter, or it is empty, longer than maxBoundaryLength
    // or holds a line break.
    static std::optional<QByteArray> boundary(const QByteArray& contentType);
    // The bodies of the parts of a multipart body, in order, headers skipped; bytes before the first
    // delimiter and after the closing one are ignored, and a body that closes at once has no part.
    // The parts share the body's memory instead of copying it (pass the body moved, or it is copied
    // once): it is freed with the last part, so a caller that keeps a few parts of a large reply for
    // long copies them. Throws BrvWadoError malformedMultipart for a body without the first delimiter
    // or without the closing one, a part whose headers do not end, or a body past the limits above:
    // a reply that cannot be read whole is never taken for fewer instances.
    static QList<QByteArray> splitMultipart(QByteArray body, const QByteArray& boundary);

    // The boundary of a study reply held whole, or what the reply reports: throws noData for a reply
    // without a body, the refusal's failure report, error body or client error, BrvUnknownError for a
    // JSON reply, missingBoundary for one without a boundary. Sets response.error on a refusal.
    static QByteArray studyReplyBoundary(BrvHttpResponse& response);

    // 3 retries of a GET after 1, 2 and 4 s, on 500, 502, 503 and passing transport failures.
    static BrvRetryPolicy defaultRetryPolicy();
    // The policy of the retrievals that start from now on; any thread.
    static BrvRetryPolicy retryPolicy();
    static void setRetryPolicy(BrvRetryPolicy policy);
};

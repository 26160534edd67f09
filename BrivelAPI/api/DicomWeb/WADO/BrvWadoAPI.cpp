#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoError.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoStudyFiles.h"

#include "KorUtils/Log.h"

#include <mutex>

using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

const QString instanceAccept = QStringLiteral("application/dicom; type=\"application/dicom\"; transfer-syntax=\"*\"");
const QString studyAccept = BrvWadoStudyFiles::accept;

BrvRetryPolicySetting& wadoPolicySetting()
{
    static BrvRetryPolicySetting setting(BrvWadoAPI::defaultRetryPolicy());
    return setting;
}

BrvHttpRequest wadoRequest(QUrl url, const QString& accept, QString deviceId,
                           std::optional<BrvCancellationToken> cancellation)
{
    BrvHttpRequest request;
    request.method = BrvHttpMethod::get;
    request.url = std::move(url);
    request.headers = {{QStringLiteral("Authorization"), NetworkSettings::token().value_or(QString())},
                       {QStringLiteral("Accept"), accept},
                       {QStringLiteral("DeviceId"), std::move(deviceId)}};
    request.retryPolicy = BrvWadoAPI::retryPolicy();
    request.cancellation = std::move(cancellation);
    request.largeReply = true;
    return request;
}

// Throws what the reply's body reports: a failure report, else the service's error body, each with
// the reply's status. Returns when the body is neither.
void throwIfReported(const BrvHttpResponse& response)
{
    const QByteArray body = response.body.value_or(QByteArray());
    if (std::optional<BrvStowResponse> report = BrvStowResponse::decode(body)) {
        report->setStatusCode(response.statusCode);
        throw *report;
    }
    if (std::optional<BrvErrorResponse> errorBody = BrvErrorResponse::decode(body)) {
        errorBody->setStatusCode(response.statusCode);
        throw *errorBody;
    }
}

// The bytes [start, start + length) of buffer as a QByteArray that shares buffer's memory instead of
// copying it; writing to either copies as ever. buffer has been detached (its memory was nobody
// else's before the first slice), and the byte after the slice, which the caller has read for the
// last time, becomes the terminating NUL that every QByteArray has.
QByteArray sharedSlice(QByteArray& buffer, qsizetype start, qsizetype length)
{
    QByteArray::DataPointer& whole = buffer.data_ptr();
    Q_ASSERT(whole.d_ptr() && start + length < buffer.size());
    char* const bytes = whole.data();   // never detaches
    bytes[start + length] = '\0';
    whole.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(whole.d_ptr(), bytes + start, length));
}

// The parts the layout found in body, sharing its memory. Throws BrvWadoError malformedMultipart
// when the layout found the body malformed.
QList<QByteArray> partsOf(QByteArray body, const BrvMultipartScanner::Layout& layout)
{
    if (!layout.parts)
        throw BrvWadoError(BrvWadoError::Kind::malformedMultipart);
    if (layout.parts->isEmpty())
        return {};
    body.detach();   // once: a copy only when the caller still shares the body
    QList<QByteArray> parts;
    parts.reserve(layout.parts->size());
    // Each part is followed by its delimiter, which is read for the last time here.
    for (const BrvMultipartScanner::Part& part : *layout.parts)
        parts.append(sharedSlice(body, part.start, part.size));
    return parts;
}

} // namespace

QCoro::Task<QByteArray> BrvWadoAPI::download(BrvWadoInstanceRequest request, QString deviceId,
                                             std::optional<BrvCancellationToken> cancellation)
{
    const QUrl url = UrlPath::appendingPathComponents(
        NetworkSettings::baseUrl(),
        {QStringLiteral("studies"), request.studyInstanceUID, QStringLiteral("series"), request.seriesInstanceUID,
         QStringLiteral("instances"), request.sopInstanceUID});
    BrvHttpRequest wado = wadoRequest(url, instanceAccept, std::move(deviceId), std::move(cancellation));
    wado.downloadProgress = [](qint64 received, qint64 total) {
        if (total > 0)
            Log::d(static_cast<double>(received) / static_cast<double>(total),
                   LogSite(QStringLiteral("download(request:deviceId:)"), QStringLiteral(__FILE__), __LINE__));
    };
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(wado));
    AsyncHandler::validate(response, instanceAccept);
    const QByteArray body = response.body.value_or(QByteArray());
    if (!response.error && body.isEmpty() && response.statusCode != 204 && response.statusCode != 205)
        response.error = BrvHttpClientError(Kind::responseSerializationFailed, response.statusCode,
                                            TransportFailure::none, QStringLiteral("The reply body is empty."));
    if (response.error) {
        if (!body.isEmpty()) {
            if (std::optional<BrvErrorResponse> errorBody = BrvErrorResponse::decode(body)) {
                errorBody->setStatusCode(response.statusCode);
                throw *errorBody;
            }
        }
        BrvHttpClientError failure = *response.error;
        throw failure;
    }
    co_return body;
}

QCoro::Task<QList<QByteArray>> BrvWadoAPI::bulkDownload(QString studyUID, std::optional<QStringList> sopUIDs,
                                                        std::optional<qint64> offset, std::optional<qint64> limit,
                                                        QString deviceId, BrvProgressCallback progressReceiver,
                                                        std::optional<BrvCancellationToken> cancellation)
{
    BrvHttpRequest wado = wadoRequest(studyUrl(studyUID, sopUIDs, offset, limit), studyAccept, std::move(deviceId),
                                      std::move(cancellation));
    wado.downloadProgress = std::move(progressReceiver);
    wado.multipartReply = true;
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(wado));
    const QByteArray delimiter = studyReplyBoundary(response);
    if (response.multipartLayout && response.multipartLayout->boundary == delimiter)
        co_return partsOf(std::move(*response.body), *response.multipartLayout);
    co_return splitMultipart(std::move(*response.body), delimiter);
}

QCoro::Task<QStringList> BrvWadoAPI::bulkDownloadToFolder(QString studyUID, std::optional<QStringList> sopUIDs,
                                                          std::optional<qint64> offset, std::optional<qint64> limit,
                                                          QString deviceId, QString folder,
                                                          BrvProgressCallback progressReceiver,
                                                          std::optional<BrvCancellationToken> cancellation)
{
    BrvHttpRequest wado = wadoRequest(studyUrl(studyUID, sopUIDs, offset, limit), studyAccept, std::move(deviceId),
                                      std::move(cancellation));
    wado.downloadProgress = std::move(progressReceiver);
    // The sink of the last attempt; one of an earlier attempt removes its files when it is replaced.
    struct Attempts {
        std::mutex mutex;
        std::shared_ptr<BrvWadoStudyFiles> last;
    };
    auto attempts = std::make_shared<Attempts>();
    wado.replySink = [attempts, folder]() -> std::shared_ptr<BrvReplySink> {
        auto files = std::make_shared<BrvWadoStudyFiles>(folder);
        std::lock_guard lock(attempts->mutex);
        if (attempts->last)
            attempts->last->discard();   // the attempt before has ended
        attempts->last = files;
        return files;
    };
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(wado));
    std::shared_ptr<BrvWadoStudyFiles> files;
    {
        std::lock_guard lock(attempts->mutex);
        files = std::exchange(attempts->last, nullptr);
    }
    // Whatever fails from here leaves none of the files behind.
    struct DiscardUnlessKept {
        std::shared_ptr<BrvWadoStudyFiles> files;
        ~DiscardUnlessKept()
        {
            if (files)
                files->discard();
        }
    } discardUnlessKept{files};
    if (!files || !files->accepted()) {
        // Held, not taken: a refusal or a reply that is no study, which the checks of a held reply tell.
        studyReplyBoundary(response);
        throw BrvUnknownError();   // never: a study reply that passes those checks is taken
    }
    if (const std::optional<BrvWadoError::Kind> failed = files->failedKind())
        throw BrvWadoError(*failed);
    if (files->bodyBytes() == 0)
        throw BrvWadoError(BrvWadoError::Kind::noData);
    if (response.error) {
        BrvHttpClientError failure = *response.error;   // cut off, cancelled or timed out on the way
        throw failure;
    }
    const QStringList kept = files->keep();
    discardUnlessKept.files.reset();
    co_return kept;
}

QByteArray BrvWadoAPI::studyReplyBoundary(BrvHttpResponse& response)
{
    if (!response.body || response.body->isEmpty())
        throw BrvWadoError(BrvWadoError::Kind::noData);
    AsyncHandler::validate(response, studyAccept);
    if (response.error) {
        throwIfReported(response);
        BrvHttpClientError failure = *response.error;
        throw failure;
    }

    const QByteArray contentType = response.header(QByteArrayLiteral("Content-Type")).value_or(QByteArray());
    const QByteArray lowered = contentType.toLower();
    if (lowered.contains("application/json") || lowered.contains("application/dicom+json")) {
        throwIfReported(response);
        throw BrvUnknownError();
    }
    const std::optional<QByteArray> delimiter = boundary(contentType);
    if (!delimiter)
        throw BrvWadoError(BrvWadoError::Kind::missingBoundary);
    return *delimiter;
}

QUrl BrvWadoAPI::studyUrl(const QString& studyUID, const std::optional<QStringList>& sopUIDs,
                          std::optional<qint64> offset, std::optional<qint64> limit)
{
    QUrl url = UrlPath::appendingPathComponents(NetworkSettings::baseUrl(), {QStringLiteral("studies"), studyUID});
    if (!url.isValid())
        return url;
    QStringList items;
    const auto encoded = [](const QString& value) {
        // Digits, dots and commas stay as they are; anything else that a query cannot carry is escaped.
        return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(",")));
    };
    if (sopUIDs && !sopUIDs->isEmpty()) {
        items << QStringLiteral("uids=") + encoded(sopUIDs->join(QLatin1Char(',')));
    } else {
        if (offset)
            items << QStringLiteral("offset=") + QString::number(*offset);
        if (limit)
            items << QStringLiteral("limit=") + QString::number(*limit);
    }
    if (!items.isEmpty())
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

std::optional<QByteArray> BrvWadoAPI::boundary(const QByteArray& contentType)
{
    return BrvMultipartScanner::boundary(contentType);
}

QList<QByteArray> BrvWadoAPI::splitMultipart(QByteArray body, const QByteArray& boundary)
{
    BrvMultipartScanner scanner(boundary);
    BrvMultipartScanner::Layout layout = scanner.finish(body);
    return partsOf(std::move(body), layout);
}

BrvRetryPolicy BrvWadoAPI::defaultRetryPolicy()
{
    BrvRetryPolicy policy;
    policy.retryableMethods = {BrvHttpMethod::get};
    return policy;
}

BrvRetryPolicy BrvWadoAPI::retryPolicy()
{
    return wadoPolicySetting().value();
}

void BrvWadoAPI::setRetryPolicy(BrvRetryPolicy policy)
{
    wadoPolicySetting().set(std::move(policy));
}

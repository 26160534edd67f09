#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoError.h"

#include "KorUtils/Log.h"

#include <QByteArrayMatcher>


using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

const QString instanceAccept = QStringLiteral("application/dicom; type=\"application/dicom\"; transfer-syntax=\"*\"");
const QString studyAccept = QStringLiteral("multipart/related; type=\"application/dicom\"");

BrvRetryPolicySetting& policySetting()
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
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(wado));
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
    co_return splitMultipart(*response.body, *delimiter);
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
    for (const QByteArray& piece : contentType.split(';')) {
        QByteArray trimmed = piece;
        while (!trimmed.isEmpty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.chop(1);
        if (!trimmed.startsWith("boundary="))
            continue;
        QByteArray value = trimmed.mid(qstrlen("boundary="));
        while (value.startsWith('"'))
            value.remove(0, 1);
        while (value.endsWith('"'))
            value.chop(1);
        if (value.isEmpty() || value.size() > maxBoundaryLength || value.contains('\r') || value.contains('\n'))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QList<QByteArray> BrvWadoAPI::splitMultipart(const QByteArray& body, const QByteArray& boundary)
{
    const auto malformed = [] { return BrvWadoError(BrvWadoError::Kind::malformedMultipart); };
    if (boundary.isEmpty() || boundary.size() > maxBoundaryLength)
        throw malformed();
    const QByteArray firstDelimiter = "--" + boundary;
    const QByteArrayMatcher nextDelimiter("\r\n--" + boundary);
    const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");

    const qsizetype first = body.indexOf(firstDelimiter);
    if (first < 0)
        throw malformed();
    QList<QByteArray> parts;
    qsizetype position = first + firstDelimiter.size();
    while (true) {
        if (body.mid(position, 2) == "--")
            return parts;   // the closing delimiter
        const qsizetype next = nextDelimiter.indexIn(body, position);
        if (next < 0)
            throw malformed();   // cut short: the last part has no end
        // The headers end within the limit, and before the part's end.
        const qsizetype searchEnd = std::min(next, position + maxPartHeaderBytes + headerEnd.size());
        const qsizetype headers = QByteArrayView(body).sliced(position, searchEnd - position).indexOf(headerEnd);
        if (headers < 0)
            throw malformed();
        if (parts.size() == maxParts)
            throw malformed();
        const qsizetype start = position + headers + headerEnd.size();
        parts.append(body.sliced(start, next - start));
        position = next + nextDelimiter.pattern().size();
    }
}

BrvRetryPolicy BrvWadoAPI::defaultRetryPolicy()
{
    BrvRetryPolicy policy;
    policy.retryableMethods = {BrvHttpMethod::get};
    return policy;
}

BrvRetryPolicy BrvWadoAPI::retryPolicy()
{
    return policySetting().value();
}

void BrvWadoAPI::setRetryPolicy(BrvRetryPolicy policy)
{
    policySetting().set(std::move(policy));
}

/*
 * Builds, sends and interprets the cloud requests. headers() and makeRequest() turn an Accept type
 * and a JSON object into a request, and the shared session manager sends it. validate() then
 * records a bad status or media type in the reply's error, and a handle function turns the reply
 * into a value or throws. Validation only marks the response and the later handler decides which
 * exception to throw, so validate() must run before any handler. throwFailure() and
 * throwGenericFailure() hold the failure mapping the header's templates share, while
 * handleJSONArray() keeps its own mapping for array replies.
 */
#include "BrivelAPI/Common/AsyncHandler.h"

#include "BrivelAPI/Common/BrvSearchFilterEncoding.h"
#include "BrivelAPI/Common/BrvURLEncoding.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "KorUtils/Bundle/BundleInfo.h"
#include "KorUtils/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

// "type/subtype" in lower case, without parameters.
QString mediaType(const QString& text)
{
    // Keeps the part before the first semicolon, so "Application/JSON; charset=utf-8" gives
    // "application/json"; a text without a semicolon is kept whole.
    return text.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool accepts(const QString& accept, const QString& contentType)
{
    const QString received = mediaType(contentType);
    for (const QString& entry : accept.split(QLatin1Char(','))) {
        const QString wanted = mediaType(entry);
        if (wanted == QLatin1String("*/*") || wanted == received)
            return true;
        if (wanted.endsWith(QLatin1String("/*")) && received.startsWith(wanted.chopped(1)))
            return true;
    }
    return false;
}

bool isEmptyReplyStatus(const std::optional<int>& status)
{
    // 204 and 205 carry no body by design, so handleJSONArray() does not treat their empty body as
    // a failure; an absent status compares unequal to both.
    return status == 204 || status == 205;
}

} // namespace

AsyncHandler::Headers AsyncHandler::headers(const QString& accept)
{
    Headers result{{QStringLiteral("Accept"), accept},
                   {QStringLiteral("BundleId"), BundleInfo::main().identifier().value_or(QString())}};
    // Authorization is left out entirely, not sent empty, when no token is stored.
    if (const std::optional<QString> token = NetworkSettings::token())
        result.insert(QStringLiteral("Authorization"), *token);
    return result;
}

qint64 AsyncHandler::requireUserId()
{
    const std::optional<qint64> userId = NetworkSettings::userId();
    // Throwing here stops the caller before a request with a missing id can be built.
    if (!userId)
        throw BrvUnknownError();
    return *userId;
}

BrvHttpRequest AsyncHandler::makeRequest(BrvHttpMethod method, const QUrl& url, const QJsonObject& parameters,
                                         Headers requestHeaders, Encoding encoding)
{
    BrvHttpRequest request;
    request.method = method;
    request.headers = std::move(requestHeaders);
    // searchFilter wins over the method, so even a POST carries its parameters in the query and
    // gets no body.
    if (encoding == Encoding::searchFilter) {
        request.url = BrvSearchFilterEncoding::encode(url, parameters);
    } else if (method == BrvHttpMethod::get || method == BrvHttpMethod::head) {
        request.url = BrvURLEncoding::encode(url, parameters);
    } else {
        request.url = url;
        request.body = QJsonDocument(parameters).toJson(QJsonDocument::Compact);
        // The headers were moved into the request just above, so this sees the caller's own
        // Content-Type and keeps it when present.
        if (!request.header(QStringLiteral("Content-Type")))
            request.headers.insert(QStringLiteral("Content-Type"), jsonMediaType());
    }
    return request;
}

QCoro::Task<> AsyncHandler::requestEmpty(BrvHttpMethod method, QUrl url, QJsonObject parameters, Headers requestHeaders,
                                         Encoding encoding)
{
    // makeRequest() takes the headers by value, so requestHeaders stays whole here for reading
    // Accept after the send.
    BrvHttpRequest request = makeRequest(method, url, parameters, requestHeaders, encoding);
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
    validate(response, requestHeaders.value(QStringLiteral("Accept")));
    handleEmptyResponse(response);
}

QCoro::Task<QList<QJsonObject>> AsyncHandler::getJSON(QUrl url, QJsonObject parameters, QString accept, Encoding encoding,
                                                      Headers extraHeaders)
{
    Headers requestHeaders = headers(accept);
    // QMap::insert of a map replaces the values of keys both maps hold, so extraHeaders can
    // override the standard ones; validation still uses the accept argument, not the header that
    // was sent.
    requestHeaders.insert(extraHeaders);
    BrvHttpRequest request = makeRequest(BrvHttpMethod::get, url, parameters, requestHeaders, encoding);
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
    validate(response, accept);
    co_return handleJSONArray(response);
}

BrvHttpRequest AsyncHandler::formRequest(QUrl url, const BrvMultipartFormData& form)
{
    // Checked before any header is built, so a form whose file could not be read is never sent.
    if (form.failure()) {
        Log::d(QStringLiteral("The form was not sent: one of its files cannot be read"));
        throw BrvUnknownError();
    }
    BrvHttpRequest request;
    request.method = BrvHttpMethod::post;
    request.url = std::move(url);
    request.headers = headers(jsonMediaType());
    // The form supplies its own Content-Type, boundary included, while Accept stays JSON for the
    // reply.
    request.headers.insert(QStringLiteral("Content-Type"), form.contentType());
    request.body = form.body();
    return request;
}

void AsyncHandler::validate(BrvHttpResponse& response, const QString& accept)
{
    // A transport error keeps its own error, and a reply without a status code has nothing to
    // check.
    if (response.error || !response.statusCode)
        return;
    const int status = *response.statusCode;
    if (status < 200 || status > 299) {
        response.error = BrvHttpClientError(Kind::unacceptableStatusCode, status);
        return;
    }
    // An empty or absent body passes with any or no Content-Type, which is how a 204 reply
    // succeeds.
    if (response.body.value_or(QByteArray()).isEmpty())
        return;
    const std::optional<QByteArray> contentType = response.header(QByteArrayLiteral("Content-Type"));
    // A header whose value is blank or holds only parameters, such as "; charset=utf-8", counts as
    // missing.
    if (!contentType || mediaType(QString::fromLatin1(*contentType)).isEmpty())
        response.error = BrvHttpClientError(Kind::missingContentType, status);
    else if (!accepts(accept, QString::fromLatin1(*contentType)))
        response.error = BrvHttpClientError(Kind::unacceptableContentType, status, TransportFailure::none,
                                            QString::fromLatin1(*contentType));
}

void AsyncHandler::throwFailure(const BrvHttpResponse& response)
{
    const BrvHttpClientError& error = *response.error;
    switch (error.kind()) {
    case Kind::unacceptableStatusCode:
        // A 401 clears the stored token; a keychain failure is only logged, and either way control
        // falls through to the generic mapping below.
        if (error.responseCode() == 401) {
            try {
                NetworkSettings::setToken(std::nullopt);
            } catch (const BrvKeychainError& keychainError) {
                Log::error(keychainError);
            }
        } else if (error.responseCode() == 502 || error.responseCode() == 503) {
            throw BrvBadGatewayError(error.responseCode());
        }
        break;
    case Kind::serverTrustFailed:
    case Kind::explicitlyCancelled:
        throw error;
    // Transport failures other than these two fall through to throwGenericFailure(), which flags
    // them as connection failures.
    case Kind::sessionTaskFailed:
        if (error.transportFailure() == TransportFailure::timedOut)
            throw BrvTimeOutError();
        if (error.transportFailure() == TransportFailure::notConnectedToInternet)
            throw BrvNoInternetConnectionError();
        break;
    case Kind::invalidRequest:
    case Kind::redirectRefused:
    case Kind::unacceptableContentType:
    case Kind::missingContentType:
    case Kind::responseSerializationFailed:
        break;
    }
    throwGenericFailure(response);
}

void AsyncHandler::throwGenericFailure(const BrvHttpResponse& response)
{
    if (response.body) {
        // A decodable error body wins over the status, and it receives the status code before
        // being thrown.
        if (std::optional<BrvErrorResponse> errorBody = BrvErrorResponse::decode(*response.body)) {
            errorBody->setStatusCode(response.statusCode);
            throw *errorBody;
        }
    }
    if (response.statusCode) {
        if (std::optional<BrvHttpError> httpError = BrvHttpError::fromRawValue(*response.statusCode))
            throw *httpError;
    }
    // A refused status is worth naming; a success whose body did not fit is not an error status.
    const bool refused = response.statusCode && (*response.statusCode < 200 || *response.statusCode > 299);
    const bool connectionFailed = response.error && response.error->kind() == Kind::sessionTaskFailed;
    // A transport failure has no status, so it becomes BrvUnknownError with no code and the
    // connection flag set.
    throw BrvUnknownError(refused ? response.statusCode : std::nullopt, connectionFailed);
}

void AsyncHandler::handleEmptyResponse(const BrvHttpResponse& response)
{
    // Throws the client's error as it stands, so a 401 here leaves the token in place, unlike
    // throwFailure().
    if (response.error)
        throw *response.error;
}

QList<QJsonObject> AsyncHandler::handleJSONArray(const BrvHttpResponse& response)
{
    std::optional<BrvHttpClientError> failure = response.error;
    QJsonValue parsed;
    // The body is parsed only when validation passed; decoding errors and an unexpected empty body
    // become a serialization failure so they share the failure path below.
    if (!failure) {
        const QByteArray body = response.body.value_or(QByteArray());
        try {
            if (!body.isEmpty())
                parsed = JsonCoding::fromFragment(body);
            else if (!isEmptyReplyStatus(response.statusCode))
                failure = BrvHttpClientError(Kind::responseSerializationFailed, response.statusCode, TransportFailure::none,
                                             QStringLiteral("The reply body is empty."));
        } catch (const KorUtilsError& decodingError) {
            failure = BrvHttpClientError(Kind::responseSerializationFailed, response.statusCode, TransportFailure::none,
                                         QString::fromUtf8(decodingError.what()));
        }
    }
    if (!failure) {
        // A reply that parsed but is not an array, or holds a non-object element, is a
        // BrvUnknownError rather than the client's error.
        if (!parsed.isArray())
            throw BrvUnknownError();
        QList<QJsonObject> objects;
        for (const QJsonValue& element : parsed.toArray()) {
            if (!element.isObject())
                throw BrvUnknownError();
            objects.append(element.toObject());
        }
        return objects;
    }

    Log::d(QString::fromUtf8(failure->what()));
    // Only a time-out is translated; other failures are rethrown as the client's error after the
    // error body check.
    if (failure->kind() == Kind::sessionTaskFailed && failure->transportFailure() == TransportFailure::timedOut)
        throw BrvTimeOutError();
    if (response.body) {
        if (std::optional<BrvErrorResponse> errorBody = BrvErrorResponse::decode(*response.body)) {
            errorBody->setStatusCode(response.statusCode);
            throw *errorBody;
        }
    }
    throw *failure;
}

void AsyncHandler::debugPrintRequest(const BrvHttpResponse& response)
{
    const QString text = QString::fromLatin1(httpVerb(response.method)) + QLatin1Char(' ')
                       + response.url.path(QUrl::FullyEncoded);
    QString quoted = text;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again; a path /a"b prints as "GET /a\"b".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    Log::d(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

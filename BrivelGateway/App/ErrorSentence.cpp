/*
 * Turns an exception into one sentence for a window by testing its dynamic type in a fixed order:
 * the service's error body, the HTTP client's error, an unknown error, a bad gateway, the HTTP
 * access errors, no internet, a time-out, and last any std::exception's own text. The shared
 * sentences are file-scope constants, so results can be compared with them to tell a bare status
 * or "unreachable" from a more specific sentence. The exception_ptr overload rethrows to recover
 * the type, and answers a non-standard exception with the caller's text or the generic sentence.
 */
#include "BrivelGateway/App/ErrorSentence.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include <optional>

namespace {

using TransportFailure = BrvHttpClientError::TransportFailure;
using ClientKind = BrvHttpClientError::Kind;

// unreachable is also compared by value further down, so its wording decides which client errors
// get the caller's text in front.
const QString unreachable = QStringLiteral("Brivel Cloud could not be reached.");
const QString offline = QStringLiteral("This computer is not connected to the internet.");
const QString timedOut = QStringLiteral("Brivel Cloud did not answer in time.");
const QString unreadable = QStringLiteral("Brivel Cloud sent a reply that could not be read.");
const QString unexpected = QStringLiteral("An unexpected error occurred.");

QString trimmedMessage(const std::optional<QString>& message)
{
    const QString text = message.value_or(QString()).trimmed();
    // A message that reads literally "(null)" counts as none, just like a blank one.
    return text == QLatin1String("(null)") ? QString() : text;
}

// "Brivel Cloud answered with an error (503).", with the service's error code when no status was kept.
QString answeredWithError(const std::optional<int>& status, const QString& code = {})
{
    // The status wins over the code: status 503 with code "42" gives "(503)", and no status with
    // code "42" gives "(code 42)".
    if (status)
        return QStringLiteral("Brivel Cloud answered with an error (%1).").arg(*status);
    if (!code.isEmpty())
        return QStringLiteral("Brivel Cloud answered with an error (code %1).").arg(code);
    return QStringLiteral("Brivel Cloud answered with an error.");
}

QString transportSentence(TransportFailure failure)
{
    // The switch names every failure; the return after it covers any value outside them.
    switch (failure) {
    case TransportFailure::timedOut:
        return timedOut;
    case TransportFailure::notConnectedToInternet:
        return offline;
    case TransportFailure::secureConnectionFailed:
        return QStringLiteral("A secure connection to Brivel Cloud could not be made.");
    case TransportFailure::badServerResponse:
        return unreadable;
    case TransportFailure::none:
    case TransportFailure::cannotFindHost:
    case TransportFailure::cannotConnectToHost:
    case TransportFailure::networkConnectionLost:
    case TransportFailure::other:
        return unreachable;
    }
    return unreachable;
}

QString clientSentence(const BrvHttpClientError& error)
{
    switch (error.kind()) {
    case ClientKind::invalidRequest:
        return QStringLiteral("The request to Brivel Cloud could not be made.");
    case ClientKind::serverTrustFailed:
        return QStringLiteral("Brivel Cloud's certificate could not be trusted, so nothing was sent.");
    case ClientKind::sessionTaskFailed:
        return transportSentence(error.transportFailure());
    case ClientKind::explicitlyCancelled:
        return QStringLiteral("The request was cancelled.");
    case ClientKind::redirectRefused:
        return QStringLiteral("Brivel Cloud redirected the request to another server, which was refused.");
    case ClientKind::unacceptableStatusCode:
        // A body whose message decodes and is not blank becomes the sentence. Otherwise the
        // generic status sentence is used, for example "(500)".
        if (error.replyBody()) {
            if (const std::optional<BrvErrorResponse> body = BrvErrorResponse::decode(*error.replyBody());
                body && !trimmedMessage(body->message()).isEmpty())
                return trimmedMessage(body->message());
        }
        return answeredWithError(error.responseCode());
    case ClientKind::unacceptableContentType:
    case ClientKind::missingContentType:
    case ClientKind::responseSerializationFailed:
        return unreadable;
    }
    return unreadable;
}

} // namespace

QString errorSentence(const std::exception& error, const QString& fallback)
{
    // When there is no fallback, the caller gets the generic sentence instead of an empty one.
    const QString orUnexpected = fallback.isEmpty() ? unexpected : fallback;
    // What failed, then why, for a failure that says no more than how the cloud answered.
    const auto inContext = [&fallback](const QString& sentence) {
        // With fallback "Upload failed." and the unreachable sentence this gives "Upload failed.
        // Brivel Cloud could not be reached."
        return fallback.isEmpty() ? sentence : fallback + QLatin1Char(' ') + sentence;
    };
    // The service's own message wins even over the caller's fallback.
    if (const auto* server = dynamic_cast<const BrvErrorResponse*>(&error)) {
        if (const QString message = trimmedMessage(server->message()); !message.isEmpty())
            return message;
        // The caller's text says what the service's code meant; without one, the status or the code.
        if (!fallback.isEmpty())
            return fallback;
        // The code is always a number here and never empty, so with no status the result is the
        // "(code N)" form.
        return answeredWithError(server->statusCode(), QString::number(server->errorCode().rawValue()));
    }
    if (const auto* client = dynamic_cast<const BrvHttpClientError*>(&error)) {
        const QString sentence = clientSentence(*client);
        // A refused status or a connection that failed says how, not what: the caller's words first.
        const bool refused = client->kind() == ClientKind::unacceptableStatusCode
            && sentence == answeredWithError(client->responseCode());
        return refused || sentence == unreachable ? inContext(sentence) : sentence;
    }
    if (const auto* unknown = dynamic_cast<const BrvUnknownError*>(&error)) {
        // The status comes first, then a failed connection, and only then what() as it stands or
        // the fallback.
        if (unknown->statusCode())
            return inContext(answeredWithError(unknown->statusCode()));
        if (unknown->connectionFailed())
            return inContext(unreachable);
        return fallback.isEmpty() ? QString::fromUtf8(error.what()) : fallback;
    }
    // The casts run in this order, so an error that matches several types takes the first matching
    // branch.
    if (const auto* badGateway = dynamic_cast<const BrvBadGatewayError*>(&error))
        return inContext(answeredWithError(badGateway->statusCode()));
    if (const auto* http = dynamic_cast<const BrvHttpError*>(&error)) {
        if (http->kind() == BrvHttpError::Kind::loginRequired)
            return QStringLiteral("Brivel Cloud asked to sign in again (401).");
        return QStringLiteral("Brivel Cloud refused access (403).");
    }
    if (dynamic_cast<const BrvNoInternetConnectionError*>(&error))
        return offline;
    if (dynamic_cast<const BrvTimeOutError*>(&error))
        return timedOut;
    // The last resort: what() trimmed, with "(null)" or a blank text replaced by the fallback or
    // the generic sentence.
    const QString text = trimmedMessage(QString::fromUtf8(error.what()));
    return text.isEmpty() ? orUnexpected : text;
}

QString errorSentence(const std::exception_ptr& error, const QString& fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return errorSentence(caught, fallback);
    } catch (...) {
        // Exceptions not derived from std::exception carry no text, so only the fallback or the
        // generic sentence remains.
        return fallback.isEmpty() ? unexpected : fallback;
    }
}

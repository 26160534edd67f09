/*
 * Builds the library's error values and their texts: the statuses 401 and 403 become BrvHttpError
 * kinds, integers become BrvErrorCodes, and the bytes of a failed reply become a BrvErrorResponse.
 * The strict fromJson throws, and decode() turns any failure into none so that a caller can fall
 * back to an error based on the status. BrvHttpClientError takes its text from its kind and adds
 * the status when one was refused. Lookups walk the cases that metaEnumCases lists, so a case
 * added to an enum is found without changing these functions.
 */
#include "BrivelAPI/Common/BrvErrors.h"

#include "KorUtils/KorUtilsError.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonDocument>

#include <cmath>

BrvHttpError::BrvHttpError(Kind kind) : BrvError(text(kind)), m_kind(kind) {}

std::optional<BrvHttpError> BrvHttpError::fromRawValue(qint64 raw)
{
    // A linear search over the Kind cases: 401 gives loginRequired, while 404 gives none.
    for (const Kind kind : metaEnumCases<Kind>()) {
        if (static_cast<qint64>(kind) == raw)
            return BrvHttpError(kind);
    }
    return std::nullopt;
}

const char* BrvHttpError::text(Kind kind)
{
    switch (kind) {
    case Kind::loginRequired:
        return "Login Required";
    case Kind::forbidden:
        return "Forbidden";
    }
    // Reached only for a value outside the declared cases, such as an integer cast to Kind.
    return "";
}

std::optional<BrvErrorCodes> BrvErrorCodes::fromRawValue(qint64 raw)
{
    // Matches on rawValue, so 2005 gives emailIsTaken, and 2006, which falls between declared
    // codes, gives none.
    for (const BrvErrorCodes code : allCases()) {
        if (code.rawValue() == raw)
            return code;
    }
    return std::nullopt;
}

BrvErrorCodes BrvErrorCodes::fromJson(const QJsonValue& json)
{
    // A value that JsonCoding cannot read as qint64 fails here; an integer that is not a code
    // fails at the throw below, with the number in its text.
    const qint64 raw = JsonCoding::decode<qint64>(json);
    if (const std::optional<BrvErrorCodes> code = fromRawValue(raw))
        return *code;
    throw JsonDecodingError(QStringLiteral("Cannot initialize BrvErrorCodes from invalid Int value %1").arg(raw));
}

// what() is the message, or empty when there is none; the status code starts empty, and callers
// that have it set it afterwards.
BrvErrorResponse::BrvErrorResponse(BrvErrorCodes errorCode, std::optional<QString> message)
    : BrvError(message.value_or(QString()).toStdString()), m_errorCode(errorCode), m_message(std::move(message))
{
}

BrvErrorResponse BrvErrorResponse::fromJson(const QJsonObject& json)
{
    return BrvErrorResponse(BrvErrorCodes::fromJson(json.value(QStringLiteral("errorCode"))),
                            JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("message"))));
}

std::optional<BrvErrorResponse> BrvErrorResponse::decode(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Invalid JSON, or a top-level array or scalar, gives none instead of an exception.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return fromJson(document.object());
    } catch (const KorUtilsError&) {
        return std::nullopt;
    }
}

QJsonObject BrvErrorResponse::toJson() const
{
    QJsonObject json{{QStringLiteral("errorCode"), m_errorCode.toJson()}};
    // The message key is left out, not written as null, when there is none, so a round trip
    // through fromJson gives back an equal value.
    if (m_message)
        json.insert(QStringLiteral("message"), *m_message);
    return json;
}

BrvHttpClientError::BrvHttpClientError(Kind kind, std::optional<int> responseCode, TransportFailure transportFailure,
                                       QString underlying)
    : BrvError(description(kind, responseCode)),
      m_kind(kind),
      m_responseCode(responseCode),
      m_transportFailure(transportFailure),
      m_underlying(std::move(underlying))
{
}

std::string BrvHttpClientError::description(Kind kind, const std::optional<int>& responseCode)
{
    // Only unacceptableStatusCode with a known status names the number; without a status it uses
    // the kind's fixed sentence.
    if (kind == Kind::unacceptableStatusCode && responseCode)
        return "Response status code was unacceptable: " + std::to_string(*responseCode) + ".";
    return text(kind);
}

const char* BrvHttpClientError::text(Kind kind)
{
    switch (kind) {
    case Kind::invalidRequest:
        return "The request could not be formed.";
    case Kind::serverTrustFailed:
        return "The server could not be trusted.";
    case Kind::sessionTaskFailed:
        return "The connection to the server failed.";
    case Kind::explicitlyCancelled:
        return "The request was cancelled.";
    case Kind::redirectRefused:
        return "The server redirected the request to another address, which was refused.";
    case Kind::unacceptableStatusCode:
        return "The server answered with an unacceptable status code.";
    case Kind::unacceptableContentType:
        return "The server's reply has a content type that the request does not accept.";
    case Kind::missingContentType:
        return "The server's reply has no content type.";
    case Kind::responseSerializationFailed:
        return "The server's reply could not be read.";
    }
    return "";
}

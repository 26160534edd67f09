#include "BrivelGateway/Log/GatewayLogError.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelGateway/GatewayError.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "DicomModel/DicomModelErrors.h"
#include "KorUtils/KorUtilsError.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <cxxabi.h>

#include <QStringList>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace {

// Domains and codes are written into stored log files, so they never change once released. A domain
// is "<library>.<class>"; the code is the position of the error's kind in its declaration (from 0),
// or 1 for an error class without kinds. System errors keep their category's numbers; a failed cloud
// request gives its HTTP status, or the position of its transport failure's kind.
struct ErrorIdentity {
    QString domain;
    qint64 code = 1;
};

QString demangledTypeName(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

std::optional<int> httpStatusOf(const std::exception& error)
{
    if (const auto* client = dynamic_cast<const BrvHttpClientError*>(&error))
        return client->responseCode();
    if (const auto* body = dynamic_cast<const BrvErrorResponse*>(&error))
        return body->statusCode();
    if (const auto* report = dynamic_cast<const BrvStowResponse*>(&error))
        return report->statusCode();
    if (const auto* unknown = dynamic_cast<const BrvUnknownError*>(&error))
        return unknown->statusCode();
    if (const auto* badGateway = dynamic_cast<const BrvBadGatewayError*>(&error))
        return badGateway->statusCode();
    if (const auto* authorisation = dynamic_cast<const BrvHttpError*>(&error))
        return static_cast<int>(authorisation->rawValue());
    return std::nullopt;
}

ErrorIdentity identify(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return {QStringLiteral("std.") + QString::fromUtf8(system->code().category().name()), system->code().value()};
    if (const auto* decoding = dynamic_cast<const DicomModelDecodingError*>(&error))
        return {QStringLiteral("DicomModel.DicomModelDecodingError"), static_cast<qint64>(decoding->kind())};
    if (dynamic_cast<const DicomModelError*>(&error))
        return {QStringLiteral("DicomModel.DicomModelError")};
    if (dynamic_cast<const JsonDecodingError*>(&error))
        return {QStringLiteral("KorUtils.JsonDecodingError")};
    if (dynamic_cast<const JsonEncodingError*>(&error))
        return {QStringLiteral("KorUtils.JsonEncodingError")};
    if (dynamic_cast<const KorUtilsError*>(&error))
        return {QStringLiteral("KorUtils.KorUtilsError")};
    if (const auto* import = dynamic_cast<const GatewayImportError*>(&error))
        return {QStringLiteral("BrivelGateway.GatewayImportError"), static_cast<qint64>(import->kind())};
    // A failed cloud request: the kind of its transport failure, or else the status of its reply.
    if (const auto* client = dynamic_cast<const BrvHttpClientError*>(&error);
        client && client->transportFailure() != BrvHttpClientError::TransportFailure::none)
        return {QStringLiteral("BrivelAPI.TransportFailure"), static_cast<qint64>(client->transportFailure())};
    if (const std::optional<int> status = httpStatusOf(error))
        return {QStringLiteral("BrivelAPI.HTTPStatus"), *status};
    // Any other type: its class name, still stable and never the error's text.
    return {demangledTypeName(typeid(error))};
}

QString hashPart(const QString& text)
{
    const std::optional<QString> hash = GatewayLogger::sha256Hex(text);
    return QStringLiteral("redacted_message_hash=") + hash.value_or(QStringLiteral("unknown"));
}

// What of the error may be read in the log, and the text that may not (none: nothing is hidden).
struct MessageParts {
    QStringList clear;
    std::optional<QString> hidden;
};

MessageParts messageParts(const std::exception& error)
{
    const QString text = QString::fromUtf8(error.what()).trimmed();
    // errno's words; the error's own text may name a path.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return {{QString::fromStdString(system->code().message())}, text};
    if (dynamic_cast<const GatewaySystemError*>(&error))
        return {{text}, std::nullopt};
    if (const auto* import = dynamic_cast<const GatewayImportError*>(&error))
        return {{text}, import->underlying()};   // a DICOM library's text may name the file
    if (const auto* server = dynamic_cast<const BrvErrorResponse*>(&error)) {
        // The server's message may repeat what was sent: its code only.
        return {{QStringLiteral("Brivel Cloud error code %1").arg(server->errorCode().rawValue())}, text};
    }
    if (dynamic_cast<const BrvStowResponse*>(&error))
        return {{}, text};
    if (const auto* client = dynamic_cast<const BrvHttpClientError*>(&error)) {
        if (client->underlying().isEmpty())
            return {{text}, std::nullopt};
        return {{text}, client->underlying()};   // the network's text may hold the address with its UIDs
    }
    if (const auto* keychain = dynamic_cast<const BrvKeychainError*>(&error))
        return {{text, keychain->underlying()}, std::nullopt};   // the keyring's and the bus's answer
    if (const auto* file = dynamic_cast<const BrvFileError*>(&error))
        return {{text, file->underlying()}, std::nullopt};   // errno's words; the path stays out
    if (dynamic_cast<const BrvError*>(&error))
        return {{text}, std::nullopt};   // the cloud client's fixed texts
    return {{}, text};
}

} // namespace

GatewayLogError GatewayLogError::redacting(const std::exception& error)
{
    const ErrorIdentity identity = identify(error);
    const MessageParts parts = messageParts(error);
    QStringList message;
    for (const QString& clear : parts.clear) {
        if (!clear.trimmed().isEmpty())
            message << clear.trimmed();
    }
    if (parts.hidden)
        message << hashPart(*parts.hidden);
    if (message.isEmpty())
        message << hashPart(QString());
    return {identity.domain, identity.code, message.join(QStringLiteral("; "))};
}

GatewayLogError GatewayLogError::redacting(const std::exception_ptr& error)
{
    const QString unknownDomain = QStringLiteral("unknown");
    if (!error)
        return redacting(unknownDomain, 1, QString());
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return redacting(caught);
    } catch (...) {
        return redacting(unknownDomain, 1, QString());
    }
}

GatewayLogError GatewayLogError::redacting(const QString& domain, qint64 code, const QString& description)
{
    return {domain, code, hashPart(description)};
}

QJsonObject GatewayLogError::toJson() const
{
    return {{QStringLiteral("domain"), domain}, {QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
}

GatewayLogError GatewayLogError::fromJson(const QJsonObject& json)
{
    return {JsonCoding::decode<QString>(json.value(QStringLiteral("domain"))),
            JsonCoding::decode<qint64>(json.value(QStringLiteral("code"))),
            JsonCoding::decode<QString>(json.value(QStringLiteral("message")))};
}

/*
 * Builds, compares, hashes and serialises the record of one import problem. make stamps the date
 * and turns an optional URL into a file path. toJson and fromJson round-trip the six data fields,
 * and only "date" is required when reading. operator== and qHash use those same six fields and not
 * the random id, so a record read back from JSON equals and hashes like the one written, even
 * though it gets a fresh id.
 */
#include "DomainLogic/ImportActivity/ImportActivityError.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QHash>

ImportActivityError ImportActivityError::make(std::optional<QString> referencedInstanceUid,
                                              std::optional<QString> source, std::optional<QString> reason,
                                              const std::optional<QUrl>& url,
                                              std::optional<DicomFileValidationCode> validationErrorCode,
                                              const QDateTime& now)
{
    ImportActivityError error;
    error.date = now;
    error.referencedInstanceUid = std::move(referencedInstanceUid);
    error.source = std::move(source);
    error.reason = std::move(reason);
    if (url)
        error.filePath = url->isLocalFile() ? url->toLocalFile() : url->path();
    error.validationErrorCode = validationErrorCode;
    return error;
}

bool ImportActivityError::operator==(const ImportActivityError& other) const
{
    return date == other.date && referencedInstanceUid == other.referencedInstanceUid && source == other.source
           && reason == other.reason && filePath == other.filePath && validationErrorCode == other.validationErrorCode;
}

QJsonObject ImportActivityError::toJson() const
{
    QJsonObject json{{QStringLiteral("date"), JsonCoding::encode(date)}};
    JsonCoding::insertIfPresent(json, QStringLiteral("referencedInstanceUid"), referencedInstanceUid);
    JsonCoding::insertIfPresent(json, QStringLiteral("source"), source);
    JsonCoding::insertIfPresent(json, QStringLiteral("reason"), reason);
    JsonCoding::insertIfPresent(json, QStringLiteral("filePath"), filePath);
    // The code serialises itself and, like the optional texts above, is written only when present.
    if (validationErrorCode)
        json.insert(QStringLiteral("validationErrorCode"), validationErrorCode->toJson());
    return json;
}

ImportActivityError ImportActivityError::fromJson(const QJsonObject& json)
{
    using JsonCoding::decode;
    // A missing date is refused at once, while every other key may be absent.
    if (!json.contains(QStringLiteral("date")))
        throw JsonDecodingError(QStringLiteral("No value associated with key \"date\"."));
    ImportActivityError error;
    error.date = decode<QDateTime>(json.value(QStringLiteral("date")));
    error.referencedInstanceUid = decode<std::optional<QString>>(json.value(QStringLiteral("referencedInstanceUid")));
    error.source = decode<std::optional<QString>>(json.value(QStringLiteral("source")));
    error.reason = decode<std::optional<QString>>(json.value(QStringLiteral("reason")));
    error.filePath = decode<std::optional<QString>>(json.value(QStringLiteral("filePath")));
    const QJsonValue code = json.value(QStringLiteral("validationErrorCode"));
    // An absent or null code leaves the field none; a code that fails to decode is rethrown as
    // JsonDecodingError with its message, so callers catch a single error type.
    if (!code.isUndefined() && !code.isNull()) {
        try {
            error.validationErrorCode = DicomFileValidationCode::fromJson(code);
        } catch (const std::exception& refused) {
            throw JsonDecodingError(QString::fromUtf8(refused.what()));
        }
    }
    return error;
}

size_t qHash(const ImportActivityError& error, size_t seed)
{
    QtPrivate::QHashCombine combine;
    const auto optionalText = [&](size_t hash, const std::optional<QString>& value) {
        // The presence flag is mixed in before the text, so a missing value and an empty one hash
        // differently, just as operator== tells them apart.
        hash = combine(hash, value.has_value());
        return value ? combine(hash, *value) : hash;
    };
    size_t hash = combine(seed, error.date);
    hash = optionalText(hash, error.referencedInstanceUid);
    hash = optionalText(hash, error.source);
    hash = optionalText(hash, error.reason);
    hash = optionalText(hash, error.filePath);
    hash = combine(hash, error.validationErrorCode.has_value());
    if (error.validationErrorCode)
        hash = combine(hash, error.validationErrorCode->rawValue());
    return hash;
}

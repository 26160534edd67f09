/*
 * Converts one STOW failure item to and from its DICOM JSON form under three fixed tag keys.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowError.h"

namespace {

const QString messageKey = QStringLiteral("00091097");
const QString errorCodeKey = QStringLiteral("00081197");
const QString referencedInstanceUidKey = QStringLiteral("00081155");

} // namespace

BrvStowError BrvStowError::fromJson(const QJsonObject& json)
{
    // The braces follow the struct's field order: message, errorCode, then referencedInstanceUid.
    return {JsonCoding::decode<BrvDcmAttribute<QList<QString>>>(json.value(messageKey)),
            JsonCoding::decode<BrvDcmAttribute<QList<qint64>>>(json.value(errorCodeKey)),
            JsonCoding::decode<BrvDcmAttribute<QList<QString>>>(json.value(referencedInstanceUidKey))};
}

QJsonObject BrvStowError::toJson() const
{
    return {{errorCodeKey, errorCode.toJson()},
            {messageKey, message.toJson()},
            {referencedInstanceUidKey, referencedInstanceUid.toJson()}};
}

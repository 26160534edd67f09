#pragma once

#include "KorUtils/KorUtilsError.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// One attribute of the DICOM JSON model: {"vr": "<value representation>", "Value": <T>}. Both keys
// are required; other keys of the attribute object are ignored.
template <typename T>
struct BrvDcmAttribute {
    QString vr;
    T Value{};

    // Throws JsonDecodingError on a missing key or a value of another type.
    static BrvDcmAttribute fromJson(const QJsonObject& json)
    {
        if (!json.contains(QStringLiteral("vr")) || !json.contains(QStringLiteral("Value")))
            throw JsonDecodingError(QStringLiteral("An attribute needs \"vr\" and \"Value\"."));
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("vr"))),
                JsonCoding::decode<T>(json.value(QStringLiteral("Value")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("vr"), vr}, {QStringLiteral("Value"), JsonCoding::encode(Value)}};
    }
    bool operator==(const BrvDcmAttribute&) const = default;
};

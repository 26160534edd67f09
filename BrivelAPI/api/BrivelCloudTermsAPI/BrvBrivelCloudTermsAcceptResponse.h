#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The service's record of an acceptance; its time stays the service's text, in whatever form.
struct BrvBrivelCloudTermsAcceptResponse {
    bool success = false;
    QString acceptedVersion;
    QString acceptedAt;

    static BrvBrivelCloudTermsAcceptResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("success"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("acceptedVersion"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("acceptedAt")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("success"), success},
                {QStringLiteral("acceptedVersion"), acceptedVersion},
                {QStringLiteral("acceptedAt"), acceptedAt}};
    }
    bool operator==(const BrvBrivelCloudTermsAcceptResponse&) const = default;
};

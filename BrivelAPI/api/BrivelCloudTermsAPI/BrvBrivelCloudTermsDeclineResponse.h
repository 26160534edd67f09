/*
 * Decodes and encodes the service's reply to a refusal by hand, with the action read as its exact
 * text.
 */
#pragma once

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAction.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// The service's record of a refusal.
struct BrvBrivelCloudTermsDeclineResponse {
    bool success = false;
    // A default-built record reads as a declined action.
    BrvBrivelCloudTermsAction action = BrvBrivelCloudTermsAction::decline;

    static BrvBrivelCloudTermsDeclineResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        // Braced values go to members in declaration order, success then action.
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("success"))),
                JsonCoding::decode<BrvBrivelCloudTermsAction>(json.value(QStringLiteral("action")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("success"), success}, {QStringLiteral("action"), action.toJson()}};
    }
    bool operator==(const BrvBrivelCloudTermsDeclineResponse&) const = default;
};

/*
 * Carries the one address to look up, encoded under the key "email" through jsonFields; decoding
 * the same key rebuilds the request.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Asks whether an e-mail address is known.
struct BrvCheckEmailRequest {
    // Sent exactly as given, with no trimming or case folding.
    QString email;

    static auto jsonFields()
    {
        using R = BrvCheckEmailRequest;
        return std::tuple{BrvJsonField("email", &R::email)};
    }
    static BrvCheckEmailRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCheckEmailRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCheckEmailRequest&) const = default;
};

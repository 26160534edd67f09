/*
 * Holds the address a reset code should go to, carried under the key "email" in both directions.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Asks for a password-reset code by e-mail.
struct BrvSendPasswordResetCodeRequest {
    // Passed on unchanged; nothing here tests whether the address is known.
    QString email;

    static auto jsonFields()
    {
        using R = BrvSendPasswordResetCodeRequest;
        return std::tuple{BrvJsonField("email", &R::email)};
    }
    static BrvSendPasswordResetCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSendPasswordResetCodeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Equality compares the single address, letter case included.
    bool operator==(const BrvSendPasswordResetCodeRequest&) const = default;
};

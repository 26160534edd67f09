/*
 * Holds a password-reset body of four texts, each key identical to its capitalised member name in
 * jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Sets a forgotten password with the reset code; the keys begin with a capital letter.
struct BrvPasswordResetRequest {
    QString Email;
    // The code the user received for this reset, sent as plain text.
    QString EmailCode;
    QString Password;
    QString ConfirmPassword;

    static auto jsonFields()
    {
        using R = BrvPasswordResetRequest;
        // The key strings, not the member names, decide what is sent, so renaming a member must
        // leave its capitalised key unchanged.
        return std::tuple{BrvJsonField("Email", &R::Email),
                          BrvJsonField("EmailCode", &R::EmailCode),
                          BrvJsonField("Password", &R::Password),
                          BrvJsonField("ConfirmPassword", &R::ConfirmPassword)};
    }
    static BrvPasswordResetRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvPasswordResetRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvPasswordResetRequest&) const = default;
};

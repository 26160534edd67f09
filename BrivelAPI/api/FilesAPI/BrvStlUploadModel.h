/*
 * Holds the contact fields sent with an STL model, where business and comment are optional. It
 * maps them to and from JSON keys spelled like the members.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The contact details sent with an STL model for the printing service.
struct BrvStlUploadModel {
    QString name;
    QString email;
    // In stlForm, an unset business or comment is left out of the form, but one set to an empty
    // string is still sent.
    std::optional<QString> business;
    std::optional<QString> comment;

    static auto jsonFields()
    {
        using R = BrvStlUploadModel;
        return std::tuple{BrvJsonField("name", &R::name), BrvJsonField("email", &R::email),
                          BrvJsonField("business", &R::business), BrvJsonField("comment", &R::comment)};
    }
    static BrvStlUploadModel fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvStlUploadModel>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvStlUploadModel&) const = default;
};

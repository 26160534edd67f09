/*
 * Carries a chapter's new name and description, built with either constructor and turned into JSON
 * by BrvJsonRecord from the two keys in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The new title and text of a chapter; an absent one is not sent.
struct BrvCaseChapterUpdateRequest {
    std::optional<QString> name;
    std::optional<QString> description;

    // Leaves both fields as std::nullopt, which the defaulted == treats as different from an
    // engaged empty string: {std::nullopt, std::nullopt} != {QString(), QString()}.
    BrvCaseChapterUpdateRequest() = default;
    BrvCaseChapterUpdateRequest(std::optional<QString> name, std::optional<QString> description)
        : name(std::move(name)), description(std::move(description))
    {
    }

    static auto jsonFields()
    {
        using R = BrvCaseChapterUpdateRequest;
        return std::tuple{BrvJsonField("name", &R::name),
                          BrvJsonField("description", &R::description)};
    }
    static BrvCaseChapterUpdateRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseChapterUpdateRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseChapterUpdateRequest&) const = default;
};

/*
 * Represents one chapter entry of a case listing and converts it to and from JSON through
 * BrvJsonRecord, with each BrvJsonField in jsonFields pairing a key with a member.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One chapter of a teaching case, as listed.
struct BrvCaseChapterListResponse {
    qint64 id = 0;
    // order is kept as received; nothing here sorts chapters by it.
    qint64 order = 0;
    std::optional<QString> name;
    std::optional<QString> description;

    static auto jsonFields()
    {
        using R = BrvCaseChapterListResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("order", &R::order),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("description", &R::description)};
    }
    static BrvCaseChapterListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseChapterListResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseChapterListResponse&) const = default;
};

#pragma once

#include "BrivelAPI/Common/BrvFilterRequest.h"
#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"
#include "BrivelAPI/Common/BrvSortRequest.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// What a list endpoint returns: which page, which conditions and in which order. Sent in the URL
// query through BrvSearchFilterEncoding.
struct BrvSearchFilterRequest {
    qint64 take = 1000;
    qint64 skip = 0;
    QList<BrvFilterRequest> filter;
    BrvSortRequest Sorting = defaultSorting();   // the JSON key begins with a capital S
    bool isAnd = false;
    std::optional<BrvNetworkMagicLinkListMode> listMode;
    std::optional<bool> read;
    std::optional<qint64> inLastXDays;

    BrvSearchFilterRequest() = default;
    // A sorting of none sorts by "Id", ascending.
    BrvSearchFilterRequest(qint64 take, qint64 skip, QList<BrvFilterRequest> filter,
                           std::optional<BrvSortRequest> sorting, bool isAnd,
                           std::optional<BrvNetworkMagicLinkListMode> listMode = std::nullopt,
                           std::optional<bool> read = std::nullopt, std::optional<qint64> inLastXDays = std::nullopt);

    static BrvSortRequest defaultSorting() { return {QStringLiteral("Id"), BrvOrderByType::ascending}; }

    static auto jsonFields()
    {
        using R = BrvSearchFilterRequest;
        return std::tuple{BrvJsonField("take", &R::take),
                          BrvJsonField("skip", &R::skip),
                          BrvJsonField("filter", &R::filter),
                          BrvJsonField("Sorting", &R::Sorting),
                          BrvJsonField("isAnd", &R::isAnd),
                          BrvJsonField("listMode", &R::listMode),
                          BrvJsonField("read", &R::read),
                          BrvJsonField("inLastXDays", &R::inLastXDays)};
    }
    static BrvSearchFilterRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSearchFilterRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }   // an absent optional writes no key
    bool operator==(const BrvSearchFilterRequest&) const = default;
};

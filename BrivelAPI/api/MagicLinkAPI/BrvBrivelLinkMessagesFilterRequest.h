/*
 * Describes one page of the share list with its message groups. take and skip choose the page,
 * filter holds the conditions, and Sorting orders by a field. listMode, sorting and hasMessage are
 * optional extras. The struct maps to JSON through the shared record codec, with each key spelled
 * like its member.
 */
#pragma once

#include "BrivelAPI/Common/BrvFilterRequest.h"
#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"
#include "BrivelAPI/Common/BrvSortRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvChatMessageGroupSorting.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// The filter of the list of shares with their message groups, sent in the URL query. Its JSON has
// both a key "Sorting" (the field order) and a key "sorting" (the message-group order).
struct BrvBrivelLinkMessagesFilterRequest {
    qint64 take = 0;
    qint64 skip = 0;
    QList<BrvFilterRequest> filter;
    // This default matches the constructor's fallback. So a default-built filter and one
    // constructed with Sorting none, all else equal, compare equal.
    BrvSortRequest Sorting{QStringLiteral("Id"), BrvOrderByType::ascending};
    bool isAnd = false;
    bool archived = false;
    // listMode, sorting and hasMessage stay none unless passed, since the constructor defaults all
    // three to std::nullopt.
    std::optional<BrvNetworkMagicLinkListMode> listMode;
    std::optional<BrvChatMessageGroupSorting> sorting;
    std::optional<bool> hasMessage;

    BrvBrivelLinkMessagesFilterRequest() = default;
    // A Sorting of none sorts by "Id", ascending.
    BrvBrivelLinkMessagesFilterRequest(qint64 take, qint64 skip, QList<BrvFilterRequest> filter,
                                       std::optional<BrvSortRequest> Sorting, bool isAnd, bool archived,
                                       std::optional<BrvNetworkMagicLinkListMode> listMode = std::nullopt,
                                       std::optional<BrvChatMessageGroupSorting> sorting = std::nullopt,
                                       std::optional<bool> hasMessage = std::nullopt)
        : take(take), skip(skip), filter(std::move(filter)),
          Sorting(Sorting.value_or(BrvSortRequest{QStringLiteral("Id"), BrvOrderByType::ascending})), isAnd(isAnd),
          archived(archived), listMode(listMode), sorting(sorting), hasMessage(hasMessage)
    {
    }

    // "Sorting" and "sorting" are separate keys because JSON object keys are case-sensitive.
    static auto jsonFields()
    {
        using R = BrvBrivelLinkMessagesFilterRequest;
        return std::tuple{BrvJsonField("take", &R::take),
                          BrvJsonField("skip", &R::skip),
                          BrvJsonField("filter", &R::filter),
                          BrvJsonField("Sorting", &R::Sorting),
                          BrvJsonField("isAnd", &R::isAnd),
                          BrvJsonField("archived", &R::archived),
                          BrvJsonField("listMode", &R::listMode),
                          BrvJsonField("sorting", &R::sorting),
                          BrvJsonField("hasMessage", &R::hasMessage)};
    }
    static BrvBrivelLinkMessagesFilterRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBrivelLinkMessagesFilterRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // The defaulted equality compares every member, both sortings included.
    bool operator==(const BrvBrivelLinkMessagesFilterRequest&) const = default;
};

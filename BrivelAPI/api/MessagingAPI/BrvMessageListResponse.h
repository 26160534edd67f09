/*
 * Holds one chat message as the service returns it: its ids, its author and last editor as small
 * user records, optional text, and an optional list of attachments, each a
 * BrvChatMessageFileResponse. jsonFields maps every member to its key so that BrvJsonRecord
 * handles the nested records and the list. BrvMessagingAPI::sendMessage returns this record for
 * the posted message.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MessagingAPI/BrvChatMessageFileResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One chat message. Dates are the server's texts, never parsed.
struct BrvMessageListResponse {
    qint64 id = 0;
    qint64 messageGroupId = 0;
    QString createdDate;
    QString updatedDate;
    BrvUserSmallResponse createdBy;
    BrvUserSmallResponse updatedBy;
    std::optional<QString> message;
    // The optional lets a record hold no list at all, which is a different value from holding an
    // empty list.
    std::optional<QList<BrvChatMessageFileResponse>> files;

    static auto jsonFields()
    {
        using R = BrvMessageListResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("messageGroupId", &R::messageGroupId),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("createdBy", &R::createdBy),
                          BrvJsonField("updatedBy", &R::updatedBy),
                          BrvJsonField("message", &R::message),
                          BrvJsonField("files", &R::files)};
    }
    static BrvMessageListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMessageListResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};

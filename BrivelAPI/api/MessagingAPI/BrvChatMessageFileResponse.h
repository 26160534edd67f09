/*
 * Describes one attachment of a chat message as the cloud reports it. jsonFields pairs each member
 * with its JSON key so that BrvJsonRecord can decode and encode the record generically. fromJson
 * and toJson only forward to that helper.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MessagingAPI/FileExtension.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One file of a chat message as the cloud reports it.
struct BrvChatMessageFileResponse {
    std::optional<qint64> chatMessageId;
    std::optional<QString> fileId;
    std::optional<QString> thumbnailFileId;
    // pdf is only the starting value. On the wire the kind is its extension text with the leading
    // point, as FileExtension::rawText spells it.
    FileExtension extension = FileExtension::pdf;
    qint64 sizeKb = 0;
    QString name;
    std::optional<QString> deletedDate;   // the server's text, never parsed

    static auto jsonFields()
    {
        using R = BrvChatMessageFileResponse;
        return std::tuple{BrvJsonField("chatMessageId", &R::chatMessageId),
                          BrvJsonField("fileId", &R::fileId),
                          BrvJsonField("thumbnailFileId", &R::thumbnailFileId),
                          BrvJsonField("extension", &R::extension),
                          BrvJsonField("sizeKb", &R::sizeKb),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("deletedDate", &R::deletedDate)};
    }
    static BrvChatMessageFileResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvChatMessageFileResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};

#pragma once

#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/api/MessagingAPI/BrvMessagingAPIProtocol.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Chat messages under <base>/api/chatmessages; failures are those of every JSON endpoint
// (AsyncHandler). A message is sent as a multipart form with its attachment streamed from disk; an
// attachment that cannot be sent fails the call with BrvUnknownError before anything is sent, and a
// cancelled token cancels the upload.
class BrvMessagingAPI : public BrvMessagingAPIProtocol {
public:
    BrvMessagingAPI();

    // The page of a conversation's messages: GET brivelmessage/<id> with the filter in the query.
    QCoro::Task<BrvListResponse<BrvMessageListResponse>> list(qint64 id, BrvSearchFilterRequest request) override;
    // POST brivelmessage/<id>; the reply is the message as posted.
    QCoro::Task<BrvMessageListResponse> sendMessage(
        BrvCreateMessageRequest request, qint64 id, BrvProgressCallback progress,
        std::optional<BrvCancellationToken> cancellation = std::nullopt) override;
    QCoro::Task<BrvUnreadMessageCountResponse> unreadMessageCount() override;
    QCoro::Task<> readMessages(qint64 groupId) override;

    // "Message" (always, also empty), then "files" when a file is given, then
    // "FileTypes[0].FileType" and "FileTypes[0].FileName" when the kind is given.
    static BrvMultipartFormData messageForm(const BrvCreateMessageRequest& request);

private:
    QUrl url(const QStringList& segments) const;

    const QString m_apiPath;
};

/*
 * Declares the chat message operations as pure virtual coroutine methods, so callers can depend on
 * this interface rather than on BrvMessagingAPI. The virtual destructor lets an implementation be
 * deleted through a pointer to this type.
 */
#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/api/MessagingAPI/BrvCreateMessageRequest.h"
#include "BrivelAPI/api/MessagingAPI/BrvMessageListResponse.h"
#include "BrivelAPI/api/MessagingAPI/BrvUnreadMessageCountResponse.h"

#include <QCoro/QCoroTask>

#include <optional>

// Chat messages, so that callers can hold another implementation in its place.
class BrvMessagingAPIProtocol {
public:
    virtual ~BrvMessagingAPIProtocol() = default;

    virtual QCoro::Task<BrvListResponse<BrvMessageListResponse>> list(qint64 id, BrvSearchFilterRequest request) = 0;
    // Default arguments are bound by the static type at the call site. A call made through this
    // interface therefore uses this nullopt, whatever default an override declares.
    virtual QCoro::Task<BrvMessageListResponse> sendMessage(
        BrvCreateMessageRequest request, qint64 id, BrvProgressCallback progress,
        std::optional<BrvCancellationToken> cancellation = std::nullopt) = 0;
    virtual QCoro::Task<BrvUnreadMessageCountResponse> unreadMessageCount() = 0;
    virtual QCoro::Task<> readMessages(qint64 groupId) = 0;
};

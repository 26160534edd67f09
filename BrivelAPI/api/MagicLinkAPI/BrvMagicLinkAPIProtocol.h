/*
 * Declares every magic-link operation as a pure virtual coroutine returning QCoro::Task, so a
 * caller awaits each result and can be handed BrvMagicLinkAPI or any other subclass. The interface
 * holds no state and fixes no call order; results and failures come only from the implementation's
 * tasks.
 */
#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvBrivelLinkMessagesFilterRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvEmailUploadRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkEventResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkUploadRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvPatientSharedStudyListResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvSharedStudyAutoDownloadResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Sharing studies by magic link, so that callers can hold another implementation in its place.
class BrvMagicLinkAPIProtocol {
public:
    // Virtual so that destroying an implementation through a pointer to this interface also runs
    // the subclass destructor.
    virtual ~BrvMagicLinkAPIProtocol() = default;

    // Arguments are taken by value, so each coroutine keeps its own copy in its frame and the
    // caller's objects need not outlive the awaited task.
    virtual QCoro::Task<BrvUser> generate(QString magicLink) = 0;
    virtual QCoro::Task<bool> validate(QString magicLink) = 0;
    virtual QCoro::Task<BrvUser> notifications(bool enabled) = 0;
    virtual QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> list(BrvSearchFilterRequest request) = 0;
    virtual QCoro::Task<BrvMagicLinkEventResponse> get(qint64 id) = 0;
    virtual QCoro::Task<BrvMagicLinkEventResponse> download(qint64 id) = 0;
    virtual QCoro::Task<> deleteData() = 0;
    virtual QCoro::Task<> deleteMagicLink(qint64 id) = 0;
    virtual QCoro::Task<qint64> unreadMessageCount() = 0;
    virtual QCoro::Task<qint64> read(qint64 id) = 0;
    // A default argument on a virtual method is chosen by the static type at the call, so calls
    // made through this interface get std::nullopt from here, whatever a subclass declares.
    virtual QCoro::Task<> upload(BrvMagicLinkUploadRequest request, BrvProgressCallback progress,
                                 std::optional<BrvCancellationToken> cancellation = std::nullopt) = 0;
    virtual QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> groupMessagesList(
        BrvBrivelLinkMessagesFilterRequest request) = 0;
    virtual QCoro::Task<BrvSharedStudyAutoDownloadResponse> getAutoDownloadFiles(QString deviceId) = 0;
    virtual QCoro::Task<> downloadedFile(QString deviceId, QString fileId) = 0;
    virtual QCoro::Task<> archieveMagicLink(bool archieve, qint64 magicLinkId) = 0;
    virtual QCoro::Task<> uploadViaEmail(BrvEmailUploadRequest request, BrvProgressCallback progress,
                                         std::optional<BrvCancellationToken> cancellation = std::nullopt) = 0;
};

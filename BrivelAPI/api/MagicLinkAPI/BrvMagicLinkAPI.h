#pragma once

#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkAPIProtocol.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Sharing studies by magic link under <base>/api/magiclink. generate, validate, notifications and
// unreadMessageCount throw BrvUnknownError, sending nothing, when no user id is stored. deleteData
// and deleteMagicLink look at no reply body and pass every failure on as the client's error; the others
// fail as every JSON endpoint does (AsyncHandler). The uploads send a multipart form streamed from
// disk and fail with BrvUnknownError, sending nothing, when its file cannot be sent; a cancelled
// token cancels them. Identifiers given as text go into the path as one segment each.
class BrvMagicLinkAPI : public BrvMagicLinkAPIProtocol {
public:
    BrvMagicLinkAPI();

    // Also stored as the facade's logged-in user (nothing else of the facade changes).
    QCoro::Task<BrvUser> generate(QString magicLink) override;
    QCoro::Task<bool> validate(QString magicLink) override;
    // Also stored as the facade's logged-in user.
    QCoro::Task<BrvUser> notifications(bool enabled) override;
    QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> list(BrvSearchFilterRequest request) override;
    QCoro::Task<BrvMagicLinkEventResponse> get(qint64 id) override;
    QCoro::Task<BrvMagicLinkEventResponse> download(qint64 id) override;
    QCoro::Task<> deleteData() override;
    QCoro::Task<> deleteMagicLink(qint64 id) override;
    QCoro::Task<qint64> unreadMessageCount() override;
    QCoro::Task<qint64> read(qint64 id) override;
    QCoro::Task<> upload(BrvMagicLinkUploadRequest request, BrvProgressCallback progress,
                         std::optional<BrvCancellationToken> cancellation = std::nullopt) override;
    QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> groupMessagesList(
        BrvBrivelLinkMessagesFilterRequest request) override;
    QCoro::Task<BrvSharedStudyAutoDownloadResponse> getAutoDownloadFiles(QString deviceId) override;
    QCoro::Task<> downloadedFile(QString deviceId, QString fileId) override;
    QCoro::Task<> archieveMagicLink(bool archieve, qint64 magicLinkId) override;
    QCoro::Task<> uploadViaEmail(BrvEmailUploadRequest request, BrvProgressCallback progress,
                                 std::optional<BrvCancellationToken> cancellation = std::nullopt) override;

    // The forms of the two uploads: the target ("MagicLink" or "RecipientEmail"), "Email", then
    // "PhoneNumber", "PatientName" and "Message" (the comment) only when not empty, "NumberOfFiles",
    // "LanguageCode" ("en") and the file as "Files".
    static BrvMultipartFormData uploadForm(const BrvMagicLinkUploadRequest& request);
    static BrvMultipartFormData uploadForm(const BrvEmailUploadRequest& request);

private:
    QUrl url(const QStringList& segments = {}) const;

    const QString m_apiPath;
};

#pragma once

#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/api/FilesAPI/BrvFilesAPIProtocol.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// The cloud's file store under <base>/api/files: a stored file read into memory, and an STL model
// uploaded with its contact form for the printing service named by stlService.
class BrvFilesAPI : public BrvFilesAPIProtocol {
public:
    explicit BrvFilesAPI(QString stlService = defaultStlService());

    static QString defaultStlService() { return QStringLiteral("printer"); }

    // GET <fileId>/download (the id as one path segment; ".", ".." and empty are refused) with only
    // the stored token as "Authorization" (empty without one). Returns the body of a 2xx reply; 204
    // and 205 give empty bytes. Everything else fails with the client's own error, unmapped: a refused
    // status (its body kept as replyBody(); a 401 leaves the stored token alone), an empty body with
    // another status, a transport failure, or cancellation by the token.
    QCoro::Task<QByteArray> download(QString fileId, BrvProgressCallback progress,
                                     std::optional<BrvCancellationToken> cancellation = std::nullopt) override;
    // POST upload_to_<stlService> with the form of stlForm(); the reply (where the model was stored)
    // is not returned. name is not sent. Fails as every JSON endpoint does (AsyncHandler), and with
    // BrvUnknownError, sending nothing, when the file cannot be sent.
    QCoro::Task<> uploadStl(BrvStlUploadModel request, QString fileUrl, QString name,
                            BrvProgressCallback progressCompletion,
                            std::optional<BrvCancellationToken> cancellation = std::nullopt) override;

    // "file" (the model), "Name", "Email", then "Business" and "Comment" when set, also when empty.
    static BrvMultipartFormData stlForm(const BrvStlUploadModel& request, const QString& fileUrl);

private:
    QUrl url(const QStringList& segments) const;

    const QString m_apiPath;
    const QString m_stlService;
};

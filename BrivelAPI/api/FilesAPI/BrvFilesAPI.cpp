/*
 * Builds the file-store requests under the api/files path of the base URL. download sends its own
 * GET and judges the reply itself. uploadStl hands a multipart form to AsyncHandler and only logs
 * the size that was stored. download reads the base URL and token at each call.
 */
#include "BrivelAPI/api/FilesAPI/BrvFilesAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/FileUploadResponseModel.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

#include "KorUtils/Log.h"

using Kind = BrvHttpClientError::Kind;

BrvFilesAPI::BrvFilesAPI(QString stlService)
    : m_apiPath(QStringLiteral("api/files")), m_stlService(std::move(stlService))
{
}

// Each segment becomes its own path component after the base URL and api/files. For example,
// {"42", "download"} gives <base>/api/files/42/download.
QUrl BrvFilesAPI::url(const QStringList& segments) const
{
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath), segments);
}

QCoro::Task<QByteArray> BrvFilesAPI::download(QString fileId, BrvProgressCallback progress,
                                              std::optional<BrvCancellationToken> cancellation)
{
    BrvHttpRequest request;
    request.method = BrvHttpMethod::get;
    request.url = url({fileId, QStringLiteral("download")});
    request.headers.insert(QStringLiteral("Authorization"), NetworkSettings::token().value_or(QString()));
    request.downloadProgress = std::move(progress);
    request.cancellation = std::move(cancellation);
    const BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
    // A transport failure or cancellation arrives as response.error. It is thrown as is, before
    // the status is looked at.
    if (response.error)
        throw *response.error;
    // A missing status becomes 0, which falls outside 200–299 and is refused with the body kept.
    const int status = response.statusCode.value_or(0);
    QByteArray body = response.body.value_or(QByteArray());
    // Only 200 to 299 pass; e.g. a 304 or a 404 is thrown as unacceptableStatusCode.
    if (status < 200 || status > 299) {
        BrvHttpClientError refused(Kind::unacceptableStatusCode, status);
        refused.setReplyBody(std::move(body));
        throw refused;
    }
    // 204 No Content and 205 Reset Content may come with no body; any other 2xx status must have
    // one. For example, an empty 200 is thrown as responseSerializationFailed.
    if (body.isEmpty() && status != 204 && status != 205)
        throw BrvHttpClientError(Kind::responseSerializationFailed, status, BrvHttpClientError::TransportFailure::none,
                                 QStringLiteral("The reply body is empty."));
    co_return body;
}

BrvMultipartFormData BrvFilesAPI::stlForm(const BrvStlUploadModel& request, const QString& fileUrl)
{
    BrvMultipartFormData form;
    // The file part goes first, then the contact fields in a fixed order.
    form.appendFile(QStringLiteral("file"), fileUrl);
    form.appendText(QStringLiteral("Name"), request.name);
    form.appendText(QStringLiteral("Email"), request.email);
    if (request.business)
        form.appendText(QStringLiteral("Business"), *request.business);
    if (request.comment)
        form.appendText(QStringLiteral("Comment"), *request.comment);
    return form;
}

QCoro::Task<> BrvFilesAPI::uploadStl(BrvStlUploadModel request, QString fileUrl, QString /*name*/,
                                     BrvProgressCallback progressCompletion,
                                     std::optional<BrvCancellationToken> cancellation)
{
    // The form is built here, before any await, and the target path is upload_to_ followed by the
    // service name, e.g. upload_to_printer.
    QCoro::Task<FileUploadResponseModel> sent = AsyncHandler::uploadForm<FileUploadResponseModel>(
        url({QStringLiteral("upload_to_") + m_stlService}), stlForm(request, fileUrl), std::move(progressCompletion),
        std::move(cancellation));
    // The reply is decoded as FileUploadResponseModel, but only its size is used, for the log
    // line.
    const FileUploadResponseModel stored = co_await std::move(sent);
    // The stored path may carry the file's name, so only the size is written.
    Log::d(QStringLiteral("STL model stored: %1 kB").arg(stored.sizeKb),
           LogSite(QStringLiteral("uploadStl(request:fileUrl:name:progressCompletion:)"), QStringLiteral(__FILE__),
                   __LINE__));
}

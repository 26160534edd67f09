/*
 * Builds the requests for the endpoints under <base>/api/magiclink and sends each through
 * AsyncHandler, returning the decoded reply or the part of it needed. Endpoints tied to the
 * current user put its id first in the path. generate and notifications also store the user from
 * the reply as the logged-in user. list, groupMessagesList and the auto-download calls use the
 * search-filter encoding with a JSON media type header. The two uploads build multipart forms that
 * differ only in their first part.
 */
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkArchieveRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkMessageCountResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkNotificationsRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvUpdateMagicLinkRequest.h"
#include "BrivelAPI/api/UserAPI/BrvAutoDownloadRequest.h"
#include "BrivelAPI/api/UserAPI/BrvBooleanResponse.h"

namespace {

using Encoding = AsyncHandler::Encoding;

// Read at the moment each request is built, so it uses the user id current at that time.
QString userIdSegment()
{
    return QString::number(AsyncHandler::requireUserId());
}

// An unset or empty value adds no part; for example, a phoneNumber of "" is not sent at all.
void appendIfNotEmpty(BrvMultipartFormData& form, const QString& name, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        form.appendText(name, *value);
}

// The parts after the target, the same for both uploads.
template <typename Request>
void appendShareParts(BrvMultipartFormData& form, const Request& request)
{
    form.appendText(QStringLiteral("Email"), request.email);
    appendIfNotEmpty(form, QStringLiteral("PhoneNumber"), request.phoneNumber);
    appendIfNotEmpty(form, QStringLiteral("PatientName"), request.patientName);
    // Message is filled from comment. So a request with only message set sends no Message part.
    appendIfNotEmpty(form, QStringLiteral("Message"), request.comment);
    // NumberOfFiles is sent as decimal text even when it is 0.
    form.appendText(QStringLiteral("NumberOfFiles"), QString::number(request.numberOfFiles));
    // The language code is fixed, whatever the request holds.
    form.appendText(QStringLiteral("LanguageCode"), QStringLiteral("en"));
    // The file part always goes last, after every text part.
    form.appendFile(QStringLiteral("Files"), request.fileUrl);
}

} // namespace

BrvMagicLinkAPI::BrvMagicLinkAPI() : m_apiPath(QStringLiteral("api/magiclink")) {}

// With no segments, as in deleteData, this addresses <base>/api/magiclink itself.
QUrl BrvMagicLinkAPI::url(const QStringList& segments) const
{
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath), segments);
}

QCoro::Task<BrvUser> BrvMagicLinkAPI::generate(QString magicLink)
{
    // The user id comes before the action; for example, user 7 gives
    // <base>/api/magiclink/7/generate.
    const QUrl target = url({userIdSegment(), QStringLiteral("generate")});
    QCoro::Task<BrvUser> sent = AsyncHandler::request<BrvUser>(
        BrvHttpMethod::post, target, AsyncHandler::parameters(BrvUpdateMagicLinkRequest{std::move(magicLink)}));
    BrvUser user = co_await std::move(sent);
    // The returned user is stored as the logged-in user before it reaches the caller.
    BrivelAPI::setLoggedInUser(user);
    co_return user;
}

QCoro::Task<bool> BrvMagicLinkAPI::validate(QString magicLink)
{
    const QUrl target = url({userIdSegment(), QStringLiteral("validate")});
    QCoro::Task<BrvBooleanResponse> sent = AsyncHandler::request<BrvBooleanResponse>(
        BrvHttpMethod::post, target, AsyncHandler::parameters(BrvUpdateMagicLinkRequest{std::move(magicLink)}));
    // Only the reply's boolean value is returned.
    co_return (co_await std::move(sent)).value;
}

QCoro::Task<BrvUser> BrvMagicLinkAPI::notifications(bool enabled)
{
    const QUrl target = url({userIdSegment(), QStringLiteral("notifications")});
    QCoro::Task<BrvUser> sent = AsyncHandler::request<BrvUser>(
        BrvHttpMethod::post, target, AsyncHandler::parameters(BrvMagicLinkNotificationsRequest{enabled}));
    BrvUser user = co_await std::move(sent);
    // As with generate, the user from the reply is stored as the logged-in user.
    BrivelAPI::setLoggedInUser(user);
    co_return user;
}

// Sends the filter with the search-filter encoding to the same list path that groupMessagesList
// uses, with a different filter type.
QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> BrvMagicLinkAPI::list(BrvSearchFilterRequest request)
{
    QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> sent =
        AsyncHandler::request<BrvListResponse<BrvPatientSharedStudyListResponse>>(
            BrvHttpMethod::get, url({QStringLiteral("list")}), AsyncHandler::parameters(request),
            AsyncHandler::headers(AsyncHandler::jsonMediaType()), Encoding::searchFilter);
    co_return co_await std::move(sent);
}

QCoro::Task<BrvMagicLinkEventResponse> BrvMagicLinkAPI::get(qint64 id)
{
    QCoro::Task<BrvMagicLinkEventResponse> sent = AsyncHandler::request<BrvMagicLinkEventResponse>(
        BrvHttpMethod::get, url({QString::number(id)}), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

// A POST with no body fields to <id>/download. The reply is decoded as the event, not as file
// bytes.
QCoro::Task<BrvMagicLinkEventResponse> BrvMagicLinkAPI::download(qint64 id)
{
    QCoro::Task<BrvMagicLinkEventResponse> sent = AsyncHandler::request<BrvMagicLinkEventResponse>(
        BrvHttpMethod::post, url({QString::number(id), QStringLiteral("download")}),
        AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

// A DELETE on the api/magiclink root; any body in the reply is ignored.
QCoro::Task<> BrvMagicLinkAPI::deleteData()
{
    QCoro::Task<> sent =
        AsyncHandler::requestEmpty(BrvHttpMethod::deleteMethod, url(), AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}

// A DELETE on <id> for one share, with no parameters.
QCoro::Task<> BrvMagicLinkAPI::deleteMagicLink(qint64 id)
{
    QCoro::Task<> sent = AsyncHandler::requestEmpty(BrvHttpMethod::deleteMethod, url({QString::number(id)}),
                                                    AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}

QCoro::Task<qint64> BrvMagicLinkAPI::unreadMessageCount()
{
    const QUrl target = url({userIdSegment(), QStringLiteral("unreadmessagecount")});
    QCoro::Task<BrvMagicLinkMessageCountResponse> sent = AsyncHandler::request<BrvMagicLinkMessageCountResponse>(
        BrvHttpMethod::get, target, AsyncHandler::parameters(BrvEmptyRequest{}));
    // Only the count is returned from the decoded reply.
    co_return (co_await std::move(sent)).unreadMessageCount;
}

QCoro::Task<qint64> BrvMagicLinkAPI::read(qint64 id)
{
    QCoro::Task<BrvMagicLinkMessageCountResponse> sent = AsyncHandler::request<BrvMagicLinkMessageCountResponse>(
        BrvHttpMethod::post, url({QString::number(id), QStringLiteral("read")}),
        AsyncHandler::parameters(BrvEmptyRequest{}));
    // Posts to <id>/read and returns the reply's unreadMessageCount.
    co_return (co_await std::move(sent)).unreadMessageCount;
}

BrvMultipartFormData BrvMagicLinkAPI::uploadForm(const BrvMagicLinkUploadRequest& request)
{
    BrvMultipartFormData form;
    // A link share starts with its link, taken from orlunLink as the MagicLink part.
    form.appendText(QStringLiteral("MagicLink"), request.orlunLink);
    appendShareParts(form, request);
    return form;
}

BrvMultipartFormData BrvMagicLinkAPI::uploadForm(const BrvEmailUploadRequest& request)
{
    BrvMultipartFormData form;
    // An e-mail share names its recipient first instead of a link. Every part after it is the same
    // as in the link upload.
    form.appendText(QStringLiteral("RecipientEmail"), request.recipientEmail);
    appendShareParts(form, request);
    return form;
}

QCoro::Task<> BrvMagicLinkAPI::upload(BrvMagicLinkUploadRequest request, BrvProgressCallback progress,
                                      std::optional<BrvCancellationToken> cancellation)
{
    // The reply is decoded as an empty response, so only success or failure reaches the caller.
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::uploadForm<BrvEmptyResponse>(
        url({QStringLiteral("upload-auth")}), uploadForm(request), std::move(progress), std::move(cancellation));
    co_await std::move(sent);
}

QCoro::Task<> BrvMagicLinkAPI::uploadViaEmail(BrvEmailUploadRequest request, BrvProgressCallback progress,
                                              std::optional<BrvCancellationToken> cancellation)
{
    // Same as upload, but the form has RecipientEmail in place of MagicLink, and it goes to
    // upload-email-auth.
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::uploadForm<BrvEmptyResponse>(
        url({QStringLiteral("upload-email-auth")}), uploadForm(request), std::move(progress), std::move(cancellation));
    co_await std::move(sent);
}

QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> BrvMagicLinkAPI::groupMessagesList(
    BrvBrivelLinkMessagesFilterRequest request)
{
    QCoro::Task<BrvListResponse<BrvPatientSharedStudyListResponse>> sent =
        AsyncHandler::request<BrvListResponse<BrvPatientSharedStudyListResponse>>(
            BrvHttpMethod::get, url({QStringLiteral("list")}), AsyncHandler::parameters(request),
            AsyncHandler::headers(AsyncHandler::jsonMediaType()), Encoding::searchFilter);
    co_return co_await std::move(sent);
}

QCoro::Task<BrvSharedStudyAutoDownloadResponse> BrvMagicLinkAPI::getAutoDownloadFiles(QString deviceId)
{
    // The device id is sent with the search-filter encoding, as in list.
    QCoro::Task<BrvSharedStudyAutoDownloadResponse> sent = AsyncHandler::request<BrvSharedStudyAutoDownloadResponse>(
        BrvHttpMethod::get, url({QStringLiteral("auto-download")}),
        AsyncHandler::parameters(BrvAutoDownloadRequest{std::move(deviceId)}),
        AsyncHandler::headers(AsyncHandler::jsonMediaType()), Encoding::searchFilter);
    co_return co_await std::move(sent);
}

QCoro::Task<> BrvMagicLinkAPI::downloadedFile(QString deviceId, QString fileId)
{
    // A PUT on <fileId>/downloaded that carries the device id as getAutoDownloadFiles does. The
    // empty reply is discarded.
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::put, url({fileId, QStringLiteral("downloaded")}),
        AsyncHandler::parameters(BrvAutoDownloadRequest{std::move(deviceId)}),
        AsyncHandler::headers(AsyncHandler::jsonMediaType()), Encoding::searchFilter);
    co_await std::move(sent);
}

QCoro::Task<> BrvMagicLinkAPI::archieveMagicLink(bool archieve, qint64 magicLinkId)
{
    // Both true and false are sent to the same <id>/archive path, with the flag in the parameters.
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::post, url({QString::number(magicLinkId), QStringLiteral("archive")}),
        AsyncHandler::parameters(BrvMagicLinkArchieveRequest{archieve}),
        AsyncHandler::headers(AsyncHandler::jsonMediaType()), Encoding::searchFilter);
    co_await std::move(sent);
}

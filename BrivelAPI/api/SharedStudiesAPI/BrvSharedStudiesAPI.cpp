/*
 * Implements the study-sharing calls as static coroutines against <base>/api/shared-studies. Each
 * call builds its parameters and awaits an AsyncHandler request, then either returns the decoded
 * list or drops the empty reply.
 */
#include "BrivelAPI/api/SharedStudiesAPI/BrvSharedStudiesAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/SharedStudiesAPI/BrvShareStudyRequest.h"
#include "BrivelAPI/api/SharedStudiesAPI/BrvSharedStudyRequest.h"

namespace {

QUrl sharedStudiesUrl()
{
    return UrlPath::appendingPath(NetworkSettings::baseUrl(), QStringLiteral("api/shared-studies"));
}

} // namespace

QCoro::Task<> BrvSharedStudiesAPI::create(QString studyInstanceUID, QString email)
{
    // BrvShareStudyRequest lists email before studyInstanceUID, the reverse of this method's
    // parameters, so the order inside the braces matters.
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::post, sharedStudiesUrl(),
        AsyncHandler::parameters(BrvShareStudyRequest{std::move(email), std::move(studyInstanceUID)}));
    co_await std::move(sent);
}

QCoro::Task<QList<BrvSharedStudyResponse>> BrvSharedStudiesAPI::list(std::optional<QString> studyInstanceUID)
{
    // With a study, the parameters carry its UID through BrvSharedStudyRequest; without one, empty
    // parameters ask for every share.
    const QJsonObject parameters = studyInstanceUID
                                       ? AsyncHandler::parameters(BrvSharedStudyRequest{std::move(*studyInstanceUID)})
                                       : AsyncHandler::parameters(BrvEmptyRequest{});
    QCoro::Task<QList<BrvSharedStudyResponse>> sent =
        AsyncHandler::request<QList<BrvSharedStudyResponse>>(BrvHttpMethod::get, sharedStudiesUrl(), parameters);
    co_return co_await std::move(sent);
}

QCoro::Task<> BrvSharedStudiesAPI::deleteSharedStudy(qint64 id)
{
    // The id is the last path segment; for example, 15 yields <base>/api/shared-studies/15.
    QCoro::Task<BrvEmptyResponse> sent = AsyncHandler::request<BrvEmptyResponse>(
        BrvHttpMethod::deleteMethod, UrlPath::appendingPathComponents(sharedStudiesUrl(), {QString::number(id)}),
        AsyncHandler::parameters(BrvEmptyRequest{}));
    co_await std::move(sent);
}

/*
 * Sends a bug report to <base>/api/bugReport as a multipart form: the request becomes text and
 * file parts, is checked, then uploaded with progress and cancellation.
 */
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

#include "KorUtils/Log.h"

namespace {

QString flag(bool value)
{
    // Form fields are text, so flags go as "True" or "False" rather than JSON booleans.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

BrvBugReportAPI::BrvBugReportAPI() : m_apiPath(QStringLiteral("api/bugReport")) {}

BrvMultipartFormData BrvBugReportAPI::form(const BrvBugReportRequest& request)
{
    BrvMultipartFormData form;
    form.appendText(QStringLiteral("IsReproducable"), flag(request.IsReproducable));
    form.appendText(QStringLiteral("DidHappenDuringImport"), flag(request.DidHappenDuringImport));
    form.appendText(QStringLiteral("DidHappenDuringOpening"), flag(request.DidHappenDuringOpening));
    form.appendText(QStringLiteral("Description"), request.Description);
    form.appendText(QStringLiteral("DeviceId"), request.DeviceId);
    // Each attachment path adds its own "Attachments" part; several files share that name and an
    // empty list adds no part.
    for (const QString& attachment : request.Attachments)
        form.appendFile(QStringLiteral("Attachments"), attachment);
    return form;
}

QCoro::Task<> BrvBugReportAPI::send(BrvBugReportRequest request, BrvProgressCallback progress,
                                    std::optional<BrvCancellationToken> cancellation)
{
    const BrvMultipartFormData reportForm = form(request);
    // A form that could not be built is logged with its reason and raised as an unknown error
    // before any request is made.
    if (reportForm.failure()) {
        Log::d(QStringLiteral("The bug report was not sent: ") + *reportForm.failure());
        throw BrvUnknownError();
    }
    BrvHttpRequest upload;
    upload.method = BrvHttpMethod::post;
    upload.url = UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath);
    upload.headers = AsyncHandler::headers(AsyncHandler::jsonMediaType());
    // The form's own content type goes in after the standard headers.
    upload.headers.insert(QStringLiteral("Content-Type"), reportForm.contentType());
    upload.body = reportForm.body();
    QCoro::Task<BrvEmptyResponse> sent =
        AsyncHandler::upload<BrvEmptyResponse>(std::move(upload), std::move(progress), std::move(cancellation));
    // The reply body is discarded; only a failure reaches the caller.
    co_await std::move(sent);
}

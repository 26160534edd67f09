/*
 * Builds a multipart form holding the DICOM file and wraps it in a POST to the validation
 * endpoint. It then awaits the decoded result through the shared upload path, which reports
 * progress and honours cancellation.
 */
#include "BrivelAPI/api/DicomWeb/BrvDicomValidationAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

#include "KorUtils/Log.h"

QCoro::Task<BrvDicomValidationResult> BrvDicomValidationAPI::validate(QString dicom, BrvProgressCallback progress,
                                                                      std::optional<BrvCancellationToken> cancellation)
{
    BrvMultipartFormData form;
    form.appendFile(QStringLiteral("file"), dicom);
    // The form's failure is checked before any request is built, so a file that cannot be read
    // ends here with BrvUnknownError and nothing is sent.
    if (form.failure()) {
        Log::d(QStringLiteral("The file was not sent for validation."));
        throw BrvUnknownError();
    }
    BrvHttpRequest upload;
    upload.method = BrvHttpMethod::post;
    upload.url = UrlPath::appendingPath(NetworkSettings::baseUrl(), QStringLiteral("api/dicomvalidation"));
    upload.headers = AsyncHandler::headers(AsyncHandler::jsonMediaType());
    upload.headers.insert(QStringLiteral("Content-Type"), form.contentType());
    upload.body = form.body();
    QCoro::Task<BrvDicomValidationResult> sent = AsyncHandler::upload<BrvDicomValidationResult>(
        std::move(upload), std::move(progress), std::move(cancellation));
    co_return co_await std::move(sent);
}

/*
 * Implements both deletes as DELETE requests on DICOMweb paths under the base URL. Each public
 * method checks its UIDs while building the path list, so a bad UID throws before any network
 * work. It then hands the path and device id to one shared helper that adds the headers and awaits
 * an empty reply.
 */
#include "BrivelAPI/api/DicomWeb/BrvDeleteAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomUid.h"

namespace {

QCoro::Task<> deleteResource(QStringList pathComponents, QString deviceId)
{
    const QUrl url = UrlPath::appendingPathComponents(NetworkSettings::baseUrl(), pathComponents);
    AsyncHandler::Headers headers = AsyncHandler::headers(AsyncHandler::jsonMediaType());
    // The device id travels only as a header, never in the path or the body.
    headers.insert(QStringLiteral("DeviceId"), deviceId);
    co_await AsyncHandler::requestEmpty(BrvHttpMethod::deleteMethod, url, AsyncHandler::parameters(BrvEmptyRequest{}),
                                        headers);
}

} // namespace

QCoro::Task<> BrvDeleteAPI::deleteStudy(QString studyInstanceUID, QString deviceId)
{
    // Built apart from the co_await: g++ 12 cannot keep literal texts in a list inside one.
    QStringList path{QStringLiteral("studies"), BrvDicomUid::checked(studyInstanceUID)};
    co_await deleteResource(std::move(path), std::move(deviceId));
}

QCoro::Task<> BrvDeleteAPI::deleteSeries(QString studyInstanceUID, QString seriesInstanceUID, QString deviceId)
{
    QStringList path{QStringLiteral("studies"), BrvDicomUid::checked(studyInstanceUID), QStringLiteral("series"),
                     BrvDicomUid::checked(seriesInstanceUID)};
    // For study 1.2 and series 3.4 the path becomes studies/1.2/series/3.4 under the base URL. The
    // braced list checks the study UID first, so it is the one reported when both are bad.
    co_await deleteResource(std::move(path), std::move(deviceId));
}

/*
 * Fetches the institution list with a GET to <base>/api/institutions, sends no parameters, and
 * decodes the reply as a list of institutions.
 */
#include "BrivelAPI/api/InstitutionsAPI/BrvInstitutionsAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

QCoro::Task<QList<BrvInstitutionModel>> BrvInstitutionsAPI::list()
{
    QCoro::Task<QList<BrvInstitutionModel>> sent = AsyncHandler::request<QList<BrvInstitutionModel>>(
        BrvHttpMethod::get, UrlPath::appendingPath(NetworkSettings::baseUrl(), QStringLiteral("api/institutions")),
        AsyncHandler::parameters(BrvEmptyRequest{}));
    co_return co_await std::move(sent);
}

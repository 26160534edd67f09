/*
 * Fetches the list of teaching case categories with one GET call through BrvEndpoint.
 */
#include "BrivelAPI/api/CasesAPI/BrvCaseCategoryAPI.h"

#include "BrivelAPI/Common/BrvEndpoint.h"
#include "BrivelAPI/api/UserAPI/BrvUserRequest.h"

QCoro::Task<QList<BrvCaseCategory>> BrvCaseCategoryAPI::getCategories()
{
    // Returns the task from BrvEndpoint::request as is, without awaiting it here; a
    // default-constructed BrvUserRequest is passed as the request argument.
    return BrvEndpoint::request<QList<BrvCaseCategory>>(BrvHttpMethod::get,
                                                         BrvEndpoint::url(QStringLiteral("api/categories")),
                                                         BrvUserRequest{});
}

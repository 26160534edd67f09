#pragma once

#include "BrivelAPI/api/CasesAPI/BrvCaseCategory.h"

#include <QList>

#include <QCoro/QCoroTask>

// The categories teaching cases are filed under, at <base>/api/categories.
class BrvCaseCategoryAPI {
public:
    BrvCaseCategoryAPI() = delete;

    // The reply is a bare JSON array; anything else, or one category that does not decode, fails the
    // whole call.
    static QCoro::Task<QList<BrvCaseCategory>> getCategories();
};

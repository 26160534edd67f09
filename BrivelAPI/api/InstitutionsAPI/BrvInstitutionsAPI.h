#pragma once

#include "BrivelAPI/api/InstitutionsAPI/BrvInstitutionModel.h"

#include <QList>

#include <QCoro/QCoroTask>

// The institutions the cloud service knows.
class BrvInstitutionsAPI {
public:
    BrvInstitutionsAPI() = default;

    // In the order of the reply; one entry that does not decode fails the whole list.
    static QCoro::Task<QList<BrvInstitutionModel>> list();
};

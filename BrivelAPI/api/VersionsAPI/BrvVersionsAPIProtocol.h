#pragma once

#include "BrivelAPI/api/VersionsAPI/BrvVersionChangelog.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionCheckResponse.h"

#include <QList>

#include <QCoro/QCoroTask>

// The version check, as the gateway's version policy uses it; fakes stand in for the service in its tests.
class BrvVersionsAPIProtocol {
public:
    virtual ~BrvVersionsAPIProtocol() = default;

    virtual QCoro::Task<BrvVersionCheckResponse> check() = 0;
    virtual QCoro::Task<QList<BrvVersionChangelog>> changelog() = 0;
};

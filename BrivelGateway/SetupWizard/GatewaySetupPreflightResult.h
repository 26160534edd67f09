#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"

#include <QList>

#include <algorithm>

// The summary step's issues: one for every preflight check that warns or failed.
struct GatewaySetupPreflightResult {
    QList<GatewaySetupIssue> issues = {};

    bool hasBlockingIssues() const
    {
        return std::any_of(issues.begin(), issues.end(), [](const GatewaySetupIssue& issue) { return issue.isBlocking(); });
    }
    bool operator==(const GatewaySetupPreflightResult&) const = default;
};

#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssueFixAction.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPreflightCheckStatus.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"

#include <QString>

#include <optional>

// One check the summary page shows before setup is finished ("port_available").
struct GatewaySetupPreflightCheck {
    QString id = {};
    QString title = {};
    QString detail = {};
    GatewaySetupPreflightCheckStatus status = GatewaySetupPreflightCheckStatus::passed;
    std::optional<GatewaySetupStep> step = std::nullopt;   // the page where the matter is fixed
    std::optional<GatewaySetupIssueFixAction> fixAction = std::nullopt;

    bool operator==(const GatewaySetupPreflightCheck&) const = default;
};

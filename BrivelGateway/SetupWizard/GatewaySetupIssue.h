#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssueField.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssueFixAction.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssueSeverity.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"

#include <QString>

#include <optional>

// One problem of the setup draft, as the wizard lists it; identified by the id of the rule that found
// it ("listener.port.invalid").
struct GatewaySetupIssue {
    QString id = {};
    GatewaySetupStep step = GatewaySetupStep::welcome;
    GatewaySetupIssueField field = GatewaySetupIssueField::summary;
    QString message = {};
    GatewaySetupIssueSeverity severity = GatewaySetupIssueSeverity::error;
    std::optional<GatewaySetupIssueFixAction> fixAction = std::nullopt;

    bool isBlocking() const { return severity == GatewaySetupIssueSeverity::error; }
    bool operator==(const GatewaySetupIssue&) const = default;
};

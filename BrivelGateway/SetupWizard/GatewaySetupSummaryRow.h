#pragma once

#include <QString>

// One setting the summary page lists, and the setup summary file writes.
struct GatewaySetupSummaryRow {
    QString id = {};
    QString title = {};
    QString value = {};

    bool operator==(const GatewaySetupSummaryRow&) const = default;
};

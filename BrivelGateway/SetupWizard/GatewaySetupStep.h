#pragma once

#include <QList>

// The pages of the setup wizard, in page order; the raw value is the page's index.
enum class GatewaySetupStep {
    welcome = 0,
    listener = 1,
    localFiles = 2,
    brivelAccount = 3,
    summary = 4,
};

namespace GatewaySetupSteps {

// Every step in page order.
inline const QList<GatewaySetupStep>& all()
{
    static const QList<GatewaySetupStep> steps{GatewaySetupStep::welcome, GatewaySetupStep::listener,
                                               GatewaySetupStep::localFiles, GatewaySetupStep::brivelAccount,
                                               GatewaySetupStep::summary};
    return steps;
}

inline int rawValue(GatewaySetupStep step)
{
    return static_cast<int>(step);
}

} // namespace GatewaySetupSteps

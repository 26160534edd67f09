#pragma once

#include "KorUtils/MetaEnumCases.h"

#include <QList>

// A namespace of its own gives the enumeration the meta information its cases are read from.
namespace GatewaySetupSteps {
Q_NAMESPACE

// The pages of the setup wizard, in page order; the raw value is the page's index.
enum class Step {
    welcome = 0,
    listener = 1,
    localFiles = 2,
    brivelAccount = 3,
    summary = 4,
};
Q_ENUM_NS(Step)

} // namespace GatewaySetupSteps

using GatewaySetupStep = GatewaySetupSteps::Step;

namespace GatewaySetupSteps {

// Every step in page order.
inline const QList<GatewaySetupStep>& all()
{
    return metaEnumCases<GatewaySetupStep>();
}

inline int rawValue(GatewaySetupStep step)
{
    return static_cast<int>(step);
}

} // namespace GatewaySetupSteps

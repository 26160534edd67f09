#pragma once

#include "BrivelGateway/Settings/Settings.h"

// Whether the first-time setup still has to run: it was never completed, or it was completed by a
// version of the setup older than the first one that counts. Read afresh on every call.
bool isGatewaySetupRequired(const Settings& settings = Settings::shared());

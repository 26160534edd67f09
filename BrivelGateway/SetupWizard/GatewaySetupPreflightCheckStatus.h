#pragma once

// The outcome of one preflight check of the setup summary.
enum class GatewaySetupPreflightCheckStatus { passed, warning, failed, checking };

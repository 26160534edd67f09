#pragma once

// The administrators' endpoint families, in the namespace BrvAPI::Admin.
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminBugReports.h"
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminCases.h"
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminRestrictedCountries.h"
#include "BrivelAPI/api/AdminAPI/BrvAPIAdminUsers.h"

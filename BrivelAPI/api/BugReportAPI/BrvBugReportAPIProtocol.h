#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/api/BugReportAPI/BrvBugReportRequest.h"

#include <QCoro/QCoroTask>

#include <optional>

// Sending a bug report, as the gateway's feedback form uses it; fakes stand in for the service in its tests.
class BrvBugReportAPIProtocol {
public:
    virtual ~BrvBugReportAPIProtocol() = default;

    // progress: bytes of the form sent so far and in all, on the GUI thread. cancellation stops the
    // upload, which then ends with the client's cancellation error.
    virtual QCoro::Task<> send(BrvBugReportRequest request, BrvProgressCallback progress,
                               std::optional<BrvCancellationToken> cancellation = std::nullopt) = 0;
};

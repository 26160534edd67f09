#pragma once

#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPIProtocol.h"

#include <QString>

// Sends a bug report as one multipart form: the text parts "IsReproducable", "DidHappenDuringImport",
// "DidHappenDuringOpening" ("True" or "False"), "Description" and "DeviceId" in this order, then one
// "Attachments" part per file, streamed from disk. An attachment that cannot be sent fails the call
// with BrvUnknownError before anything is sent.
class BrvBugReportAPI : public BrvBugReportAPIProtocol {
public:
    BrvBugReportAPI();

    QCoro::Task<> send(BrvBugReportRequest request, BrvProgressCallback progress,
                       std::optional<BrvCancellationToken> cancellation = std::nullopt) override;

    static BrvMultipartFormData form(const BrvBugReportRequest& request);

private:
    const QString m_apiPath;
};

#pragma once

#include "BrivelGateway/Upload/BrivelCloudTermsPromptGate.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BrvBrivelCloudTermsAPIProtocol;
class NotificationCenter;
class StoreLogEmitter;

// After a refused upload: has the account still to accept the cloud's terms? Asks the cloud (not more
// than one question at a time, none within 20 s of a prompt) and, if so, logs it and asks the
// application to show the terms. Lives on the GUI thread, where the notifications are posted.
class StoreUploadTermsCheck {
public:
    // A new endpoint object for each check.
    using TermsAPIFactory = std::function<std::unique_ptr<BrvBrivelCloudTermsAPIProtocol>()>;

    static constexpr double promptInterval = 20.0;   // seconds between two terms prompts

    StoreUploadTermsCheck(StoreLogEmitter& log, NotificationCenter& notifications, TermsAPIFactory termsAPI);

    // Whether a refused upload may be a refusal for the cloud's terms.
    static bool isTermsRequiredError(const std::exception_ptr& error);
    // Called once the check found terms to accept, before its follow-up event: the refused attempt's
    // own event comes first and can say why it failed.
    using BeforeFollowUp = std::function<void()>;

    // Never throws. True when the refusal is one for the terms: this check found terms to accept, or
    // the last prompt, which found them, is less than 20 s old. False while another check is under way.
    QCoro::Task<bool> handleTermsRequiredIfNeeded(std::exception_ptr error, StoreUpload::RunScope scope,
                                                  std::optional<QString> fileURL, BeforeFollowUp beforeFollowUp = {});

private:
    StoreLogEmitter& m_log;
    NotificationCenter& m_notifications;
    TermsAPIFactory m_termsAPI;
    BrivelCloudTermsPromptGate m_promptGate;
};

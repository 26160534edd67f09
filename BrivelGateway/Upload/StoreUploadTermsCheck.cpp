/*
 * Decides whether a failed upload was refused because of the cloud's terms. If so, it asks the
 * terms endpoint, logs a follow-up event and posts the notifications that open preferences and
 * raise the terms prompt. A prompt gate is begun before the status request and finished with
 * whether acceptance is required. While the gate refuses, repeated or overlapping refusals make no
 * new request.
 */
#include "BrivelGateway/Upload/StoreUploadTermsCheck.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPIProtocol.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"

StoreUploadTermsCheck::StoreUploadTermsCheck(StoreLogEmitter& log, NotificationCenter& notifications,
                                             TermsAPIFactory termsAPI)
    : m_log(log), m_notifications(notifications), m_termsAPI(std::move(termsAPI))
{
}

bool StoreUploadTermsCheck::isTermsRequiredError(const std::exception_ptr& error)
{
    // A null exception pointer is no refusal.
    if (!error)
        return false;
    try {
        // The exception is rethrown only to match its type. Handlers are tried in order, so a type
        // caught by an earlier handler never reaches a later one.
        std::rethrow_exception(error);
    } catch (const BrvErrorResponse& response) {
        // A server error body is judged by its words alone, whatever its status.
        const QString message = response.message().value_or(QString()).toLower();
        return message.contains(QLatin1String("terms")) || message.contains(QLatin1String("t&c")) ||
               message.contains(QLatin1String("accept"));
    } catch (const BrvHttpClientError& clientError) {
        const std::optional<int> status = clientError.responseCode();
        // Any 4xx status from the client counts, for example 403 or 409, but a 500 or a missing
        // status does not.
        return status && *status >= 400 && *status <= 499;
    } catch (const BrvHttpError&) {
        return true;   // a 401 or 403 that came without a body
    } catch (...) {
        return false;   // anything else, a STOW failure report included, is no terms refusal
    }
}

QCoro::Task<bool> StoreUploadTermsCheck::handleTermsRequiredIfNeeded(std::exception_ptr error,
                                                                     StoreUpload::RunScope scope,
                                                                     std::optional<QString> fileURL,
                                                                     BeforeFollowUp beforeFollowUp)
{
    if (!isTermsRequiredError(error))
        co_return false;
    // When the gate refuses, no request is made. The result is false while another check is still
    // in flight, and true otherwise.
    if (!m_promptGate.beginCheck(promptInterval))
        co_return !m_promptGate.isCheckingStatus();   // refused for a recent prompt: the terms still wait

    std::optional<BrvBrivelCloudTermsStatusResponse> status;
    try {
        // The API object lives in this block, which keeps it alive across the await.
        const std::unique_ptr<BrvBrivelCloudTermsAPIProtocol> api = m_termsAPI();
        status = co_await api->getStatus();
    } catch (const std::exception&) {
        // Not logged: the next refused upload may ask again at once.
    }
    // A failed status request, an abandoned run or no pending acceptance all close the gate with
    // false and report no terms refusal.
    if (scope.isAbandoned() || !status || !status->requiresAcceptance) {
        m_promptGate.finishCheck(false);
        co_return false;
    }
    // Lets the caller write its own failed event first, so the follow-up comes after it in the
    // log.
    if (beforeFollowUp)
        beforeFollowUp();
    m_log.emitEvent({.level = GatewayLogLevel::warning,
                     .category = GatewayLogCategory::send,
                     .action = GatewayLogAction::uploadAttemptFailed,
                     .outcome = GatewayLogOutcome::failed,
                     .correlationId = scope.runId,
                     .filePath = fileURL,
                     .details = {{QStringLiteral("follow_up"), QStringLiteral("brivel_cloud_terms_required")},
                                 {QStringLiteral("required_version"), status->requiredVersion}}});
    // Preferences are asked to open before the terms-required notification is posted.
    m_notifications.post(NotificationNames::openPreferences);
    m_notifications.post(NotificationNames::brivelCloudTermsRequired);
    m_promptGate.finishCheck(true);
    co_return true;
}

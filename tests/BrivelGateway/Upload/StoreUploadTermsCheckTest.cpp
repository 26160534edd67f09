/*
 * Tests the check that runs after an upload is refused. It covers which errors may be about the
 * terms, and that a required acceptance is logged as one warning and posted as two notifications.
 * It also covers that a check which finds nothing or fails leaves later refusals free to ask
 * again, and that refusals arriving while a check is pending share it. The fixture's termsStatus,
 * statusFails and heldStatus shape the status answer, and termsChecks counts the checks.
 */
#include "BrivelGateway/Upload/StoreUploadTermsCheck.h"

#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"

using namespace StoreUpload;
using Kind = BrvHttpClientError::Kind;

namespace {

class StoreUploadTermsCheckTest : public StoreUploadFixture {
protected:
    // Names of the two notifications, in the order they are posted, observed under context.
    QStringList posted;
    QObject context;

    void SetUp() override
    {
        StoreUploadFixture::SetUp();
        for (const QString& name : {NotificationNames::openPreferences, NotificationNames::brivelCloudTermsRequired})
            notifications.addObserver(name, &context, [this, name](const QVariantMap&) { posted << name; });
    }
    // Hands one refusal to the terms check under RUN-T and waits for it to finish. By default the
    // refusal is a 403 status error, which counts as possibly about the terms.
    void refuse(std::exception_ptr error = std::make_exception_ptr(BrvHttpClientError(Kind::unacceptableStatusCode,
                                                                                      403)))
    {
        awaitTask(services->terms().handleTermsRequiredIfNeeded(error, scope("RUN-T"), std::nullopt));
    }
};

template <typename E>
std::exception_ptr error(E value)
{
    return std::make_exception_ptr(std::move(value));
}

} // namespace

TEST_F(StoreUploadTermsCheckTest, RefusalsThatMayBeAboutTheTermsAreRecognised)
{
    // A server error body counts only when its message mentions terms, T&C or accept, in any case,
    // so "Not acceptable" counts too. Statuses 401, 403 and 451 and a forbidden HTTP error count.
    // A 500, a transport failure, a STOW report, a time-out, another exception type and a null
    // pointer do not.
    const struct {
        const char* name;
        std::exception_ptr error;
        bool terms;
    } cases[] = {
        {"a message about the Terms",
         error(BrvErrorResponse(BrvErrorCodes::invalidVersion, QStringLiteral("Accept the new TERMS"))), true},
        {"T&C in any case", error(BrvErrorResponse(BrvErrorCodes::invalidVersion, QStringLiteral("New t&C apply"))),
         true},
        {"a word with accept in it",
         error(BrvErrorResponse(BrvErrorCodes::invalidVersion, QStringLiteral("Not acceptable"))), true},
        {"another message, whatever its status",
         error(BrvErrorResponse(BrvErrorCodes::storageLimitExceeded, QStringLiteral("Storage full"))), false},
        {"an error body without a message", error(BrvErrorResponse(BrvErrorCodes::invalidVersion)), false},
        {"403", error(BrvHttpClientError(Kind::unacceptableStatusCode, 403)), true},
        {"451", error(BrvHttpClientError(Kind::unacceptableStatusCode, 451)), true},
        {"401", error(BrvHttpClientError(Kind::unacceptableStatusCode, 401)), true},
        {"an authorisation status without a body", error(BrvHttpError(BrvHttpError::Kind::forbidden)), true},
        {"500", error(BrvHttpClientError(Kind::unacceptableStatusCode, 500)), false},
        {"a transport failure without a status",
         error(
             BrvHttpClientError(Kind::sessionTaskFailed, std::nullopt, BrvHttpClientError::TransportFailure::timedOut)),
         false},
        {"a STOW failure report", error(BrvStowResponse(BrvDcmAttribute<QList<BrvStowError>>{})), false},
        {"a time-out", error(BrvTimeOutError()), false},
        {"something else entirely", error(std::runtime_error("terms")), false},
        {"no error", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoreUploadTermsCheck::isTermsRequiredError(c.error), c.terms);
    }
}

TEST_F(StoreUploadTermsCheckTest, TermsToAcceptAreLoggedAndShown)
{
    termsStatus.requiresAcceptance = true;
    termsStatus.requiredVersion = QStringLiteral("v7");
    // The status asks for acceptance of v7. One check is made, and preferences are opened before
    // the terms notice is posted.
    refuse();
    EXPECT_EQ(termsChecks, 1);
    EXPECT_EQ(posted, (QStringList{NotificationNames::openPreferences, NotificationNames::brivelCloudTermsRequired}));
    const QList<GatewayLogEvent> events = logger.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].action, GatewayLogAction::uploadAttemptFailed);
    EXPECT_EQ(events[0].level, GatewayLogLevel::warning);
    EXPECT_EQ(events[0].outcome, GatewayLogOutcome::failed);
    EXPECT_EQ(events[0].correlationId, QStringLiteral("RUN-T"));
    // The warning carries no file hash, attempt or error, only the required version in its
    // details.
    EXPECT_FALSE(events[0].fileHash.has_value());
    EXPECT_FALSE(events[0].attempt.has_value());
    EXPECT_FALSE(events[0].error.has_value());
    EXPECT_EQ(events[0].details->value(QStringLiteral("required_version")), QStringLiteral("v7"));

    refuse();
    EXPECT_EQ(termsChecks, 1) << "no new check so soon after a prompt";
}

TEST_F(StoreUploadTermsCheckTest, NoPromptLeavesTheNextRefusalFreeToAskAgain)
{
    // When the status needs nothing, and when the status request fails, no prompt is shown. Each
    // of the two refusals then makes its own check, and nothing is logged or posted.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the status request fails" : "nothing to accept");
        statusFails = fails;
        const int before = termsChecks;
        refuse();
        refuse();
        EXPECT_EQ(termsChecks - before, 2);
    }
    EXPECT_TRUE(logger.events().isEmpty());
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(StoreUploadTermsCheckTest, RefusalsAtTheSameTimeMakeOneStatusRequest)
{
    termsStatus.requiresAcceptance = true;
    termsStatus.requiredVersion = QStringLiteral("v7");
    heldStatus.emplace();   // the first check waits for its answer while the others come
    const auto error = std::make_exception_ptr(BrvHttpClientError(Kind::unacceptableStatusCode, 403));
    StoreUploadTermsCheck& terms = services->terms();
    // Three refusals arrive before any check returns. The second and third finish without posting,
    // because they share the pending check, and the prompt comes only once the held answer is
    // released.
    auto first = terms.handleTermsRequiredIfNeeded(error, scope("RUN-T"), std::nullopt);
    auto second = terms.handleTermsRequiredIfNeeded(error, scope("RUN-T"), std::nullopt);
    auto third = terms.handleTermsRequiredIfNeeded(error, scope("RUN-T"), std::nullopt);
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    EXPECT_TRUE(posted.isEmpty());
    heldStatus->release();
    awaitTask(std::move(first));
    EXPECT_EQ(termsChecks, 1);
    EXPECT_EQ(posted.size(), 2);
}

TEST_F(StoreUploadTermsCheckTest, OtherFailuresAskNothing)
{
    // A 503 is not a status that may be about the terms, so no status request is made.
    refuse(std::make_exception_ptr(BrvHttpClientError(Kind::unacceptableStatusCode, 503)));
    EXPECT_EQ(termsChecks, 0);
}

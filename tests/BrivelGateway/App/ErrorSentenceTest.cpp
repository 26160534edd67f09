// Every failure a window shows is a sentence: each kind of cloud failure in plain words, with the
// reply's status and the server's message where it had them; never empty, never a type name.
#include "BrivelGateway/App/ErrorSentence.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"
#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"
#include "BrivelGateway/Preferences/GatewayAccountSettingsViewModel.h"
#include "BrivelGateway/Preferences/GatewayBugReportViewModel.h"
#include "BrivelGateway/Preferences/GatewayChangePasswordViewModel.h"
#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/RecordingLogger.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Registers CloudTestEnvironment with gtest for the whole program; the pointer is kept only so
// that the call runs during static initialization.
const auto* const errorSentenceTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

// Builds an error body with a fixed error code and an optional message and status, so each case
// can leave out either one.
BrvErrorResponse errorBody(std::optional<QString> message, std::optional<int> status)
{
    BrvErrorResponse body(BrvErrorCodes::userBlocked, std::move(message));
    body.setStatusCode(status);
    return body;
}

// Builds a refused-status error that carries a reply body, to show that a message in the body wins
// over the status.
BrvHttpClientError refusedWithBody(int status, const QByteArray& body)
{
    BrvHttpClientError error(Kind::unacceptableStatusCode, status);
    error.setReplyBody(body);
    return error;
}

// The account of user 42 signed in, and a loopback cloud that answers every request with `failure`.
class ErrorSentenceTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    // The reply the scripted server gives to every request; the second test replaces it before
    // each round of windows.
    ScriptedReply failure = ScriptedReply::json(500, "{}");

    void SetUp() override
    {
        ScriptedCloudFixture::SetUp();
        signInAs(QStringLiteral("Clinic"));
        // The handler reads the member on each request, so assigning a new reply changes later
        // answers without registering a new handler.
        server().setHandler([this](const RecordedRequest&) { return failure; });
    }
};

} // namespace

TEST_F(ErrorSentenceTest, EachKindOfFailureIsAPlainSentence)
{
    // The window's own words for what failed; the cases show which kinds of failure put it in
    // front of their sentence, which are replaced by it, and which ignore it.
    const QString fallback = QStringLiteral("Fallback.");
    struct Case {
        Case(const char* caseName, std::function<void()> throwing, QString shown, QString shownWithFallback = {})
            : name(caseName), thrower(std::move(throwing)), sentence(std::move(shown)),
              withFallback(std::move(shownWithFallback))
        {
        }
        const char* name;
        std::function<void()> thrower;
        QString sentence;
        QString withFallback;   // empty: the same sentence
    };
    // Rules the table holds: a trimmed, non-blank server message stands alone even when a fallback
    // is given. A blank message, or a body with no message, gives a status or code sentence that a
    // fallback replaces outright. Refused statuses, unreachable hosts, bad gateway, a dropped
    // reply and an unknown error with a status put the fallback in front. Offline, time-out,
    // trust, redirect, cancel, 401, 403 and keyring errors ignore it. Exception text is trimmed,
    // and blank text, "(null)" or a non-exception gives the generic sentence, which a fallback
    // replaces.
    const Case cases[] = {
        {"server message, trimmed", [] { throw errorBody(QStringLiteral(" Blocked.\n"), 400); }, QStringLiteral("Blocked.")},
        {"blank server message with a status", [] { throw errorBody(QStringLiteral("  "), 500); },
         QStringLiteral("Brivel Cloud answered with an error (500)."), fallback},
        {"error body alone", [] { throw errorBody(std::nullopt, std::nullopt); },
         QStringLiteral("Brivel Cloud answered with an error (code 901)."), fallback},
        {"refused status", [] { throw BrvHttpClientError(Kind::unacceptableStatusCode, 503); },
         QStringLiteral("Brivel Cloud answered with an error (503)."),
         QStringLiteral("Fallback. Brivel Cloud answered with an error (503).")},
        {"refused status with an error body",
         [] { throw refusedWithBody(409, R"({"errorCode":3001,"message":"No such user."})"); },
         QStringLiteral("No such user.")},
        {"unreachable", [] { throw BrvHttpClientError(Kind::sessionTaskFailed, {}, TransportFailure::cannotConnectToHost); },
         QStringLiteral("Brivel Cloud could not be reached."), QStringLiteral("Fallback. Brivel Cloud could not be reached.")},
        {"host not found", [] { throw BrvHttpClientError(Kind::sessionTaskFailed, {}, TransportFailure::cannotFindHost); },
         QStringLiteral("Brivel Cloud could not be reached."), QStringLiteral("Fallback. Brivel Cloud could not be reached.")},
        {"no reply, after the mapping", [] { throw BrvUnknownError(std::nullopt, true); },
         QStringLiteral("Brivel Cloud could not be reached."), QStringLiteral("Fallback. Brivel Cloud could not be reached.")},
        {"offline", [] { throw BrvNoInternetConnectionError(); },
         QStringLiteral("This computer is not connected to the internet.")},
        {"offline transport",
         [] { throw BrvHttpClientError(Kind::sessionTaskFailed, {}, TransportFailure::notConnectedToInternet); },
         QStringLiteral("This computer is not connected to the internet.")},
        {"time-out", [] { throw BrvTimeOutError(); }, QStringLiteral("Brivel Cloud did not answer in time.")},
        {"secure connection",
         [] { throw BrvHttpClientError(Kind::sessionTaskFailed, {}, TransportFailure::secureConnectionFailed); },
         QStringLiteral("A secure connection to Brivel Cloud could not be made.")},
        {"bad gateway", [] { throw BrvBadGatewayError(502); }, QStringLiteral("Brivel Cloud answered with an error (502)."),
         QStringLiteral("Fallback. Brivel Cloud answered with an error (502).")},
        {"untrusted server", [] { throw BrvHttpClientError(Kind::serverTrustFailed); },
         QStringLiteral("Brivel Cloud's certificate could not be trusted, so nothing was sent.")},
        {"unreadable reply", [] { throw BrvHttpClientError(Kind::responseSerializationFailed, 200); },
         QStringLiteral("Brivel Cloud sent a reply that could not be read.")},
        {"redirect", [] { throw BrvHttpClientError(Kind::redirectRefused, 302); },
         QStringLiteral("Brivel Cloud redirected the request to another server, which was refused.")},
        {"cancelled", [] { throw BrvHttpClientError(Kind::explicitlyCancelled); },
         QStringLiteral("The request was cancelled.")},
        {"unknown with a status", [] { throw BrvUnknownError(404); },
         QStringLiteral("Brivel Cloud answered with an error (404)."),
         QStringLiteral("Fallback. Brivel Cloud answered with an error (404).")},
        {"unknown", [] { throw BrvUnknownError(); }, QStringLiteral("Brivel Cloud could not complete the request."),
         fallback},
        {"login required", [] { throw BrvHttpError(BrvHttpError::Kind::loginRequired); },
         QStringLiteral("Brivel Cloud asked to sign in again (401).")},
        {"forbidden", [] { throw BrvHttpError(BrvHttpError::Kind::forbidden); },
         QStringLiteral("Brivel Cloud refused access (403).")},
        {"keyring", [] { throw BrvKeychainError(QStringLiteral("no daemon")); },
         QStringLiteral("The credentials could not be saved in the system keyring.")},
        {"a text of its own", [] { throw std::runtime_error(" The disk is full. "); }, QStringLiteral("The disk is full.")},
        {"no text", [] { throw std::runtime_error(" \n"); }, QStringLiteral("An unexpected error occurred."), fallback},
        {"(null)", [] { throw std::runtime_error(" (null) "); }, QStringLiteral("An unexpected error occurred."), fallback},
        {"no exception at all", [] { throw 7; }, QStringLiteral("An unexpected error occurred."), fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // errorSentence takes an exception_ptr, so each thrower is run and whatever it throws,
        // including the int, is captured here.
        std::exception_ptr thrown;
        try {
            c.thrower();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Stops the case when a thrower failed to throw, since there would be nothing to pass to
        // errorSentence.
        ASSERT_TRUE(thrown);
        EXPECT_EQ(errorSentence(thrown), c.sentence);
        // An empty withFallback means the fallback changes nothing for this kind of failure.
        EXPECT_EQ(errorSentence(thrown, fallback), c.withFallback.isEmpty() ? c.sentence : c.withFallback);
    }
}

TEST_F(ErrorSentenceTest, EveryWindowShowsTheSameSentenceForEachReply)
{
    // How a window's own words for what failed join the sentence of the reply.
    enum class Joins { after, instead, never };
    // Status 200, but the server closes the connection without replying, which must read as the
    // cloud not being reached.
    ScriptedReply dropped = ScriptedReply::json(200, "{}");
    dropped.fault = ScriptedReply::Fault::closeWithoutReply;
    const struct {
        const char* name;
        ScriptedReply reply;
        QString sentence;
        Joins context;
    } replies[] = {
        {"500 with {}", ScriptedReply::json(500, "{}"), QStringLiteral("Brivel Cloud answered with an error (500)."),
         Joins::after},
        {"empty 500", ScriptedReply::json(500, ""), QStringLiteral("Brivel Cloud answered with an error (500)."),
         Joins::after},
        {"404", ScriptedReply::json(404, "{}"), QStringLiteral("Brivel Cloud answered with an error (404)."), Joins::after},
        {"503", ScriptedReply::json(503, ""), QStringLiteral("Brivel Cloud answered with an error (503)."), Joins::after},
        {"an error body with a message", ScriptedReply::json(400, R"({"errorCode":3001,"message":" No such user. "})"),
         QStringLiteral("No such user."), Joins::never},
        {"an error body without a message", ScriptedReply::json(409, R"({"errorCode":3001})"),
         QStringLiteral("Brivel Cloud answered with an error (409)."), Joins::instead},
        {"a dropped connection", dropped, QStringLiteral("Brivel Cloud could not be reached."), Joins::after},
    };
    // Logger handed to the cloud study table model in its window case.
    RecordingLogger logger;
    // Each window builds a fresh model, runs the action that reaches the scripted server, and
    // returns the text it shows; windows with empty context must show the bare sentence for every
    // reply.
    const struct {
        const char* name;
        QString context;   // the window's own words for what failed; empty: none
        std::function<std::optional<QString>()> shown;
    } windows[] = {
        {"cloud status line", {},
         [] {
             // The status line shows the failure in its last-checked text, not in a separate error
             // field.
             BrivelCloudStatusViewModel model;
             awaitTask(model.refresh());
             return model.lastCheckedText();
         }},
        {"account pane", {},
         [this] {
             GatewayAccountSettingsViewModel model(auth);
             awaitTask(model.load(true));
             return model.errorMessage();
         }},
        {"bug report", QStringLiteral("The bug report could not be sent."),
         [this] {
             GatewayBugReportViewModel model(std::make_shared<BrvBugReportAPI>(), settings);
             model.setDescriptionText(QStringLiteral("It broke"));
             awaitTask(model.send());
             return model.errorMessage();
         }},
        {"password change", GatewayChangePasswordViewModel::fallbackMessage,
         [] {
             GatewayChangePasswordViewModel model;
             model.setCurrentPassword(QStringLiteral("old"));
             model.setNewPassword(QStringLiteral("new"));
             model.setConfirmPassword(QStringLiteral("new"));
             // submit() must report failure as false for every scripted reply.
             EXPECT_FALSE(awaitTask(model.submit()));
             return model.errorMessage();
         }},
        {"cloud studies", {},
         [&logger] {
             BrivelCloudQidoStudyTableViewModel model(logger);
             awaitTask(model.runQuery(QStringLiteral("manual_query_button")));
             return model.lastError();
         }},
    };
    // The failure reply is set before the windows run, so every window meets the same reply in a
    // round.
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.name);
        failure = reply.reply;
        for (const auto& window : windows) {
            SCOPED_TRACE(window.name);
            QString expected = reply.sentence;
            // Example: the 503 reply in the bug report window expects "The bug report could not be
            // sent. Brivel Cloud answered with an error (503).", and the body without a message
            // expects only the window's sentence.
            if (!window.context.isEmpty() && reply.context == Joins::after)
                expected = window.context + QLatin1Char(' ') + reply.sentence;
            else if (!window.context.isEmpty() && reply.context == Joins::instead)
                expected = window.context;
            EXPECT_EQ(window.shown(), expected);
        }
    }
}

TEST_F(ErrorSentenceTest, ABugReportWhoseAttachmentWasMovedNamesTheFile)
{
    // The file is created empty and then removed after it has been attached, so send() finds the
    // chosen path gone.
    TestHome files;
    const QString attachment = files.filePath(QStringLiteral("scan.dcm"));
    QFile written(attachment);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    GatewayBugReportViewModel model(std::make_shared<BrvBugReportAPI>(), settings);
    model.setDescriptionText(QStringLiteral("It broke"));
    model.setHappenedDuringImport(true);
    model.addAttachments({attachment});
    ASSERT_TRUE(QFile::remove(attachment));   // moved after it was chosen
    awaitTask(model.send());
    // The message names the file by its name alone, not by its full path in the test home.
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("The attached file \"scan.dcm\" could not be read. It may have been moved or deleted."));
}

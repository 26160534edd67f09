/*
 * Drives AccountSettingsPane against a scripted cloud that answers request targets from the
 * replies map. The fixture signs in, then builds the pane in a window with a terms coordinator
 * whose device and clock are fixed. It records the URLs the pane asks to open and finds visible
 * buttons and labels by their text. Tests follow the signed-out and signed-in views, the terms
 * check that runs once the account (user42) has loaded, the terms sheet with its accept and
 * decline paths, the terms-required notification and where a failed check's text is laid out.
 * Request order is checked against the recorded targets.
 */
#include "BrivelGateway/Preferences/AccountSettingsPane.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"
#include "BrivelGateway/Preferences/GatewayChangePasswordSheet.h"
#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Registers the cloud test environment with gtest, which takes ownership of it. Keeping the result
// in a constant makes the call run during static initialisation, before any test.
const auto* const accountSettingsPaneTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class AccountSettingsPaneTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    // Targets of the terms endpoints, used both as keys for scripted replies and to match recorded
    // requests.
    inline static const QByteArray termsStatus = "/cloud/api/brivelCloud/terms/status";
    inline static const QByteArray termsText = "/cloud/api/brivelCloud/terms";
    inline static const QByteArray termsAccept = "/cloud/api/brivelCloud/terms/accept";
    inline static const QByteArray termsDecline = "/cloud/api/brivelCloud/terms/decline";

    std::unique_ptr<QWidget> window;
    AccountSettingsPane* pane = nullptr;
    QList<QUrl> opened;

    // The cloud's answer on the terms: whether version "7" waits for acceptance, its text a line.
    void scriptTerms(bool requiresAcceptance)
    {
        const QByteArray required = requiresAcceptance ? "true" : "false";
        // With true this gives {"requiresAcceptance":true,"requiredVersion":"7"}.
        replies.insert(termsStatus, ScriptedReply::json(200, R"({"requiresAcceptance":)" + required
                                                                 + R"(,"requiredVersion":"7"})"));
        replies.insert(termsText, ScriptedReply::json(200, R"({"version":"7","publishedAt":"2025-01-01T00:00:00Z",)"
                                                           R"("text":"Short terms.","isActive":true})"));
    }
    // Signed in before the pane is shown: the test's requests are the pane's from here on.
    void signIn()
    {
        signInAgain();
        firstRequest = server().requests().size();
    }
    void signInAgain()
    {
        signInAs(QStringLiteral("Clinic"));
        awaitTask(auth.refresh(true));
        ASSERT_TRUE(auth.isSignedIn());
    }
    // The account and terms requests this test made, in order.
    QList<QByteArray> accountTargets() const
    {
        QList<QByteArray> found;
        for (const QByteArray& target : targets())
            if (target == user42 || target.startsWith("/cloud/api/brivelCloud/terms"))
                found << target;
        return found;
    }
    QList<QByteArray> termsTargets() const
    {
        QList<QByteArray> found;
        for (const QByteArray& target : accountTargets())
            if (target != user42)
                found << target;
        return found;
    }
    // The sheet may not exist before the first check, hence the null test before visibility.
    bool sheetIsUp() const { return pane->termsSheet() && pane->termsSheet()->isVisible(); }
    // This many terms requests were made and the last check has ended.
    bool termsChecked(qsizetype requests) const
    {
        // The count alone can match while the last reply is still being handled, so the
        // coordinator must also be idle.
        return termsTargets().size() == requests && !pane->model().termsCoordinator().isLoading();
    }
    QString termsLine() const { return pane->model().brivelCloudTermsErrorText(); }

    void show()
    {
        window = std::make_unique<QWidget>();
        // The pane calls this factory for its coordinator; the fixed device and clock keep request
        // bodies the same on every run.
        const auto makeTerms = [] {
            return std::make_unique<GatewayBrivelCloudTermsCoordinator>(
                std::make_shared<BrvBrivelCloudTermsAPI>(),
                [] {
                    return GatewayBrivelCloudTermsCoordinator::Device{
                        QStringLiteral("DEVICE-1"), QStringLiteral("host-1"), QStringLiteral("Debian 13"),
                        QStringLiteral("2.3.4")};
                },
                [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC); });
        };
        // The opener lambda records URLs instead of opening them. The pane is parented to window,
        // so resetting window deletes the pane and leaves the raw pointer dangling.
        pane = new AccountSettingsPane(auth, notifications, [this](const QUrl& url) { opened << url; }, makeTerms,
                                       window.get());
        window->resize(650, 640);
        pane->resize(650, 640);
        window->show();
    }
    void TearDown() override
    {
        // The window, and the pane it owns, go before the base fixture's teardown runs.
        window.reset();
        ScriptedCloudFixture::TearDown();
    }
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* found : pane->findChildren<QPushButton*>()) {
            // isVisibleTo skips buttons hidden in the pane's other state, such as Sign In while
            // signed in.
            if (found->text() == text && found->isVisibleTo(pane))
                return found;
        }
        return nullptr;
    }
    bool shows(const QString& text) const
    {
        for (QLabel* label : pane->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(pane))
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(AccountSettingsPaneTest, SignedOutTheSignInBlockShowsAndTheStoreLinkOpensTheViewersPage)
{
    show();
    EXPECT_TRUE(shows(AccountSettingsPaneViewModel::signedOutSubtitle));
    EXPECT_TRUE(shows(QStringLiteral("Signed out")));
    EXPECT_FALSE(button(QStringLiteral("Sign out")));
    ASSERT_TRUE(button(QStringLiteral("Sign In")));
    EXPECT_FALSE(button(QStringLiteral("Sign In"))->isEnabled());
    button(QStringLiteral("Open Brivel MD"))->click();
    EXPECT_EQ(opened, QList<QUrl>{AccountSettingsPaneViewModel::brivelMDAppStoreURL()});
}

TEST_F(AccountSettingsPaneTest, SignedInTheSessionAndProfileShowAndChangePasswordOpensTheSheet)
{
    signInAs(QStringLiteral("Clinic"));
    awaitTask(auth.refresh(true));
    show();
    EXPECT_TRUE(shows(QStringLiteral("Signed in as Clinic")));
    // The profile loads only after the pane is shown, so the Edit Profile button appears later.
    EXPECT_TRUE(eventually([this] { return button(QStringLiteral("Edit Profile")) != nullptr; }))
        << "the profile loads when the pane comes on screen";
    // An error set before the sheet opens must be gone once Change Password opens it.
    pane->model().account().setErrorMessage(QStringLiteral("Earlier failure"));
    button(QStringLiteral("Change Password…"))->click();
    EXPECT_FALSE(shows(QStringLiteral("Earlier failure"))) << "cleared as the sheet opens";
    auto* sheet = window->findChild<GatewayChangePasswordSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());

    replies.insert(logout, ScriptedReply::json(200, "{}"));
    awaitTask(auth.signOut());
    EXPECT_TRUE(eventually([this] { return window->findChild<GatewayChangePasswordSheet*>() == nullptr; }))
        << "signed out: the sheet goes";
    EXPECT_TRUE(shows(QStringLiteral("Signed out")));
}

TEST_F(AccountSettingsPaneTest, OpeningSignedInLoadsTheAccountThenAsksForTheTermsInTheSheet)
{
    scriptTerms(true);
    signIn();
    show();
    ASSERT_TRUE(eventually([this] { return sheetIsUp(); }));
    // The profile request comes first; the status and text requests follow only after it.
    EXPECT_EQ(accountTargets(), (QList<QByteArray>{user42, termsStatus, termsText}))
        << "the terms are checked once the account has loaded";
    GatewayBrivelCloudTermsView& sheet = *pane->termsSheet();
    // The sheet must be at least 640 by 520 and modal to its window only.
    EXPECT_GE(sheet.minimumSize().width(), 640);
    EXPECT_GE(sheet.minimumSize().height(), 520);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.model().termsText(), QStringLiteral("Short terms."));
    EXPECT_TRUE(termsLine().isEmpty());
    EXPECT_TRUE(button(QStringLiteral("Edit Profile"))) << "the sheet is over the signed-in pane";
}

TEST_F(AccountSettingsPaneTest, TheCloudAskingForTheTermsChecksThemOnlyWhileSignedIn)
{
    scriptTerms(true);
    signIn();
    show();
    ASSERT_TRUE(eventually([this] { return sheetIsUp(); }));

    // Signed out, the terms of the earlier account are forgotten and the sheet goes.
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    awaitTask(auth.signOut());
    EXPECT_TRUE(eventually([this] { return !sheetIsUp(); }));
    GatewayBrivelCloudTermsCoordinator& terms = pane->model().termsCoordinator();
    EXPECT_FALSE(terms.showTerms());
    EXPECT_TRUE(terms.termsText().isEmpty());

    const qsizetype before = accountTargets().size();
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    QCoreApplication::processEvents();
    // The notification alone must not start a check while nobody is signed in.
    EXPECT_EQ(accountTargets().size(), before) << "nobody signed in: nothing to ask";
    EXPECT_FALSE(sheetIsUp());
    EXPECT_TRUE(termsLine().isEmpty());

    // Signed in again, the pane checks; then each request of the cloud checks anew.
    signInAgain();
    // Four terms requests: status and text from the first check and again from the check after
    // signing in again.
    ASSERT_TRUE(eventually([this] { return termsChecked(4) && sheetIsUp(); }));
    EXPECT_EQ(termsTargets(), (QList<QByteArray>{termsStatus, termsText, termsStatus, termsText}));
    // Each notification runs a full check, adding a status and a text request.
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    ASSERT_TRUE(eventually([this] { return termsChecked(6); }));
    EXPECT_EQ(termsTargets().mid(4), (QList<QByteArray>{termsStatus, termsText}));
    EXPECT_TRUE(sheetIsUp());
}

TEST_F(AccountSettingsPaneTest, AcceptingClosesTheSheetAndLoadsNothingMore)
{
    scriptTerms(true);
    signIn();
    show();
    ASSERT_TRUE(eventually([this] { return sheetIsUp(); }));
    const qsizetype before = targets().size();

    // With acceptance recorded, the sheet closes, and only the accept request may follow.
    replies.insert(termsAccept, ScriptedReply::json(200, R"({"success":true,"acceptedVersion":"7",)"
                                                         R"("acceptedAt":"2026-03-04T05:06:07Z"})"));
    awaitTask(pane->termsSheet()->model().accept());
    EXPECT_TRUE(eventually([this] { return !sheetIsUp(); }));
    EXPECT_TRUE(termsLine().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(targets().mid(before), QList<QByteArray>{termsAccept}) << "no reload and no new check";
    EXPECT_TRUE(auth.isSignedIn());
}

TEST_F(AccountSettingsPaneTest, DecliningSignsOutAndTheNoticeStaysUntilTheNextSignIn)
{
    scriptTerms(true);
    signIn();
    show();
    ASSERT_TRUE(eventually([this] { return sheetIsUp(); }));

    replies.insert(termsDecline, ScriptedReply::json(200, R"({"success":true,"action":"Decline"})"));
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    // Declining both sends the decline request and signs out; the notice is kept in the terms
    // line.
    awaitTask(pane->termsSheet()->model().decline());
    ASSERT_TRUE(eventually([this] { return !auth.isSignedIn() && !termsLine().isEmpty(); }));
    EXPECT_FALSE(sheetIsUp());
    EXPECT_TRUE(shows(QStringLiteral("Signed out")));
    EXPECT_TRUE(button(QStringLiteral("Sign In")));
    const QString notice = QStringLiteral("Brivel Cloud Terms & Conditions were declined. You have been signed out.");
    EXPECT_TRUE(shows(notice));
    EXPECT_TRUE(targets().contains(logout));

    // The pane coming on screen again, and the cloud asking again, find the user still signed out.
    pane->hide();
    pane->show();
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(notice));

    // A new sign-in puts the refusal behind the user; a later sign-out does not bring it back.
    scriptTerms(false);
    signInAgain();
    EXPECT_FALSE(shows(notice));
    // Status, text and decline from before, plus the new status request, make four.
    ASSERT_TRUE(eventually([this] { return termsChecked(4); }));
    awaitTask(auth.signOut());
    EXPECT_TRUE(shows(QStringLiteral("Signed out")));
    // The notice was cleared by the sign-in and does not return after the sign-out.
    EXPECT_TRUE(termsLine().isEmpty());
}

TEST_F(AccountSettingsPaneTest, AFailedTermsCheckShowsItsTextBetweenTheSuccessAndErrorLines)
{
    // Both failures must fill the terms line; a 404 without a message gets some text, which is not
    // pinned here.
    const struct {
        const char* name;
        ScriptedReply reply;
        QString line;
    } cases[] = {
        {"the server's message", ScriptedReply::json(400, R"({"errorCode":3001,"message":"Terms service is down"})"),
         QStringLiteral("Terms service is down")},
        {"a refusal without a message", ScriptedReply::json(404, "{}"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptTerms(true);
        // Replaces the scripted status reply from scriptTerms with this case's failure.
        replies.insert(termsStatus, c.reply);
        signIn();
        show();
        ASSERT_TRUE(eventually([this] { return !termsLine().isEmpty(); }));
        EXPECT_EQ(termsLine(), pane->model().termsCoordinator().errorMessageText());
        if (!c.line.isEmpty()) {
            EXPECT_EQ(termsLine(), c.line);
        }
        EXPECT_FALSE(sheetIsUp());
        // A failed status check stops there: no text is fetched and no sheet opens.
        EXPECT_EQ(accountTargets(), (QList<QByteArray>{user42, termsStatus})) << "no terms fetched";

        pane->model().account().setSuccessMessage(QStringLiteral("Saved."));
        pane->model().account().setErrorMessage(QStringLiteral("Account failure"));
        QCoreApplication::processEvents();
        // Top edge of the visible label with this text in pane coordinates, or -1 if none; the
        // first check below makes sure the labels were found.
        const auto top = [this](const QString& text) {
            for (QLabel* label : pane->findChildren<QLabel*>())
                if (label->text() == text && label->isVisibleTo(pane))
                    return label->mapTo(pane, QPoint(0, 0)).y();
            return -1;
        };
        EXPECT_GE(top(QStringLiteral("Saved.")), 0);
        // Expected top-to-bottom order: success message, terms line, account error.
        EXPECT_LT(top(QStringLiteral("Saved.")), top(termsLine()));
        EXPECT_LT(top(termsLine()), top(QStringLiteral("Account failure")));
        // Deletes this case's pane so the next case shows a new one.
        window.reset();
    }
}

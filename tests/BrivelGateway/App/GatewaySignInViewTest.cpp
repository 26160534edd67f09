/*
 * Puts the sign-in sheet up over a shown dashboard widget and works it with real widgets and key
 * events. The tests look at its modality, its fields and its button state. They cover the
 * plain-text error line, signing in with Return and the success alert's Continue button, and every
 * way the sheet closes. Widgets are found by placeholder or text. Closing is checked through a
 * guarded pointer that goes null once Qt deletes the sheet.
 */
#include "BrivelGateway/App/GatewaySignInView.h"

#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/Eventually.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Registers the loopback cloud environment with gtest before any test runs. The pointer is kept
// only so the call can run at namespace scope.
const auto* const gatewaySignInViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The sheet as the dashboard puts it up: over a window of its own, while the prompts ask for it.
class GatewaySignInViewTest : public SignInFixture {
protected:
    // The sheet is a child of this widget, so resetting it in TearDown also deletes any sheet
    // still open.
    std::unique_ptr<QWidget> dashboard;
    // A QPointer goes null when the sheet is deleted; sheetClosed and the deletion checks rely on
    // that.
    QPointer<GatewaySignInView> sheet;

    void SetUp() override
    {
        SignInFixture::SetUp();
        dashboard = std::make_unique<QWidget>();
        dashboard->resize(1180, 860);
        dashboard->show();
        prompts.setShowSignInSheet(true);
        // The presenter is a callable that puts the sheet up over the given widget. The sheet is
        // then found as one of the dashboard's children.
        GatewaySignInView::presenter(auth, prompts)(*dashboard);
        sheet = dashboard->findChild<GatewaySignInView*>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->isVisible());
    }
    void TearDown() override
    {
        dashboard.reset();
        SignInFixture::TearDown();
    }

    // Returns the first line edit whose placeholder matches, or null.
    QLineEdit* field(const QString& placeholder) const
    {
        for (QLineEdit* found : sheet->findChildren<QLineEdit*>()) {
            if (found->placeholderText() == placeholder)
                return found;
        }
        return nullptr;
    }
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* found : sheet->findChildren<QPushButton*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }
    // Only visible labels count, so an error label hidden with stale text reads as absent.
    QLabel* shownLabel(const QString& text) const
    {
        for (QLabel* found : sheet->findChildren<QLabel*>()) {
            if (found->text() == text && found->isVisible())
                return found;
        }
        return nullptr;
    }
    // keyClicks types at the cursor, here appending. Typing "j" after "   " leaves "   j", a
    // non-blank e-mail.
    void type(const QString& placeholder, const QString& text) const { QTest::keyClicks(field(placeholder), text); }
    // Closed means deleted or merely hidden, since deletion may come later through the event loop.
    bool sheetClosed() const { return !sheet || !sheet->isVisible(); }
};

} // namespace

TEST_F(GatewaySignInViewTest, TheSheetIsAWindowModalDialogOverTheDashboard)
{
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), dashboard.get());
    EXPECT_TRUE(shownLabel(QStringLiteral("Sign In")));
    EXPECT_EQ(field(QStringLiteral("Password"))->echoMode(), QLineEdit::Password);
    // The button stays disabled until the trimmed e-mail and the password are both non-empty.
    EXPECT_FALSE(button(QStringLiteral("Sign in"))->isEnabled());
    type(QStringLiteral("Email"), QStringLiteral("   "));
    type(QStringLiteral("Password"), QStringLiteral("secret"));
    EXPECT_FALSE(button(QStringLiteral("Sign in"))->isEnabled()) << "a blank e-mail";
    type(QStringLiteral("Email"), QStringLiteral("j"));
    EXPECT_TRUE(button(QStringLiteral("Sign in"))->isEnabled());
}

TEST_F(GatewaySignInViewTest, AFailureShowsInTheErrorLineUntilTheNextKeystroke)
{
    // Markup in the refusal checks that the cloud's message is shown as plain text.
    refuseSignIn("Wrong <b>password</b>");
    type(QStringLiteral("Email"), QStringLiteral("jane@example.org"));
    type(QStringLiteral("Password"), QStringLiteral("wrong"));
    button(QStringLiteral("Sign in"))->click();
    // The refusal arrives through the event loop, so the test polls until the error label shows.
    ASSERT_TRUE(eventually([this] { return shownLabel(QStringLiteral("Wrong <b>password</b>")) != nullptr; }));
    QLabel* error = shownLabel(QStringLiteral("Wrong <b>password</b>"));
    EXPECT_EQ(error->textFormat(), Qt::PlainText) << "the cloud's words, never markup";
    // The error colour is checked through its alpha, which should be about 0.9.
    EXPECT_NEAR(error->palette().color(QPalette::WindowText).alphaF(), 0.9, 0.01) << "red at 90 %";
    // One keystroke in either field clears the error but leaves the sheet open.
    type(QStringLiteral("Email"), QStringLiteral("x"));
    EXPECT_EQ(shownLabel(QStringLiteral("Wrong <b>password</b>")), nullptr);
    EXPECT_FALSE(sheetClosed());
}

TEST_F(GatewaySignInViewTest, ReturnInThePasswordFieldSignsInAndContinueOnTheAlertCloses)
{
    acceptSignIn(QStringLiteral("Clinic"));
    type(QStringLiteral("Email"), QStringLiteral(" jane@example.org"));
    type(QStringLiteral("Password"), QStringLiteral("secret"));
    QTest::keyClick(field(QStringLiteral("Password")), Qt::Key_Return);
    // The model is already checking right after Return, before the reply arrives.
    EXPECT_TRUE(sheet->model().isChecking());
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(eventually([&] {
        alert = sheet->findChild<QMessageBox*>();
        return alert && alert->isVisible();
    }));
    // Return in the password field could also trigger the default button; exactly one login
    // request proves it signed in once.
    EXPECT_EQ(targets().count(login), 1) << "the field and the default button sign in once";
    EXPECT_EQ(loginBody().value(QStringLiteral("login")).toString(), QStringLiteral("jane@example.org"));
    EXPECT_EQ(alert->text(), QStringLiteral("Sign In Successful"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("You are now signed in as Clinic."));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheetClosed()) << "open until the alert is confirmed";
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), QStringLiteral("Continue"));
    alert->buttons().first()->click();
    EXPECT_FALSE(prompts.showSignInSheet());
    EXPECT_TRUE(sheetClosed());
    // Deletion is deferred to the event loop, so the test polls until the guarded pointer is null.
    EXPECT_TRUE(eventually([this] { return sheet.isNull(); })) << "deleted once closed";
}

// Each way of closing must clear the prompts' flag and close the sheet, whichever side starts it.
// Clearing the flag elsewhere must also close the sheet.
TEST_F(GatewaySignInViewTest, CancelEscapeOrAnyoneClearingTheFlagClosesTheSheet)
{
    const struct {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"Cancel", [this] { button(QStringLiteral("Cancel"))->click(); }},
        {"Escape", [this] { QTest::keyClick(sheet, Qt::Key_Escape); }},
        {"the window's close button", [this] { sheet->close(); }},
        {"the flag cleared elsewhere", [this] { prompts.setShowSignInSheet(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case deleted the sheet, so a new one is presented. The first case uses the
        // sheet from SetUp.
        if (!sheet) {
            prompts.setShowSignInSheet(true);
            GatewaySignInView::presenter(auth, prompts)(*dashboard);
            sheet = dashboard->findChild<GatewaySignInView*>();
            ASSERT_TRUE(sheet);
        }
        c.close();
        EXPECT_FALSE(prompts.showSignInSheet());
        EXPECT_TRUE(sheetClosed());
        EXPECT_TRUE(eventually([this] { return sheet.isNull(); }));
    }
}

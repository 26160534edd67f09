/*
 * Tests the change password sheet as a widget. Its entries are found by placeholder and its
 * buttons by text, and they are driven with QTest and clicks. SetUp signs in and opens the sheet
 * with delete-on-close over a shown 860×640 parent window. The success callback only counts calls,
 * and the sheet is held through a QPointer so a test can see it deleted. shownAlert waits for a
 * visible QMessageBox child, and errorLineShows looks for a visible label with the given text.
 */
#include "BrivelGateway/Preferences/GatewayChangePasswordSheet.h"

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

const auto* const gatewayChangePasswordSheetTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The sheet over a window of its own, as the account pane puts it up.
class GatewayChangePasswordSheetTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    inline static const QByteArray changePassword = "/cloud/api/users/42/change-password";
    // The parent owns the sheet through Qt parenting, so resetting it in TearDown also deletes a
    // sheet that is still alive.
    std::unique_ptr<QWidget> preferences;
    // A QPointer becomes null once the sheet deletes itself on close, which the success test waits
    // for.
    QPointer<GatewayChangePasswordSheet> sheet;
    int successes = 0;

    void SetUp() override
    {
        ScriptedCloudFixture::SetUp();
        signInAs(QStringLiteral("Clinic"));
        preferences = std::make_unique<QWidget>();
        preferences->resize(860, 640);
        preferences->show();
        sheet = new GatewayChangePasswordSheet([this] { ++successes; }, preferences.get());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    }
    void TearDown() override
    {
        preferences.reset();
        ScriptedCloudFixture::TearDown();
    }

    // Returns the first line edit with this placeholder, or null when there is none.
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
    void typeAll(const QString& current, const QString& entered, const QString& confirmation)
    {
        QTest::keyClicks(field(GatewayChangePasswordViewModel::currentPasswordTitle), current);
        QTest::keyClicks(field(GatewayChangePasswordViewModel::newPasswordTitle), entered);
        QTest::keyClicks(field(GatewayChangePasswordViewModel::confirmPasswordTitle), confirmation);
    }
    QMessageBox* shownAlert() const
    {
        QMessageBox* alert = nullptr;
        // The result of eventually is ignored here. The helper returns whatever alert was last
        // found, or null, and the caller asserts on it.
        eventually([&] {
            // The sheet may already have deleted itself, so it is checked before being searched.
            alert = sheet ? sheet->findChild<QMessageBox*>() : nullptr;
            return alert && alert->isVisible();
        });
        return alert;
    }
    // Only a visible label counts, so a hidden error line that still holds the text does not pass.
    bool errorLineShows(const QString& text) const
    {
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisible())
                return true;
        }
        return false;
    }
};

} // namespace

// Saving with nothing typed shows currentRequiredMessage both in an alert titled "Unable to Change
// Password" and as the form's error line. OK on that alert leaves the sheet open with no success
// reported, and typing into the current password entry hides the line.
TEST_F(GatewayChangePasswordSheetTest, TheEntriesAreMaskedAndAFailureShowsInTheFormAndInAnAlert)
{
    for (const QString& placeholder : {GatewayChangePasswordViewModel::currentPasswordTitle,
                                       GatewayChangePasswordViewModel::newPasswordTitle,
                                       GatewayChangePasswordViewModel::confirmPasswordTitle}) {
        ASSERT_TRUE(field(placeholder)) << placeholder.toStdString();
        EXPECT_EQ(field(placeholder)->echoMode(), QLineEdit::Password);
    }
    button(QStringLiteral("Save"))->click();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Unable to Change Password"));
    EXPECT_EQ(alert->informativeText(), GatewayChangePasswordViewModel::currentRequiredMessage);
    EXPECT_TRUE(errorLineShows(GatewayChangePasswordViewModel::currentRequiredMessage));
    alert->buttons().first()->click();
    EXPECT_TRUE(sheet && sheet->isVisible()) << "OK on a failure closes the alert only";
    EXPECT_EQ(successes, 0);
    QTest::keyClicks(field(GatewayChangePasswordViewModel::currentPasswordTitle), QStringLiteral("o"));
    EXPECT_FALSE(errorLineShows(GatewayChangePasswordViewModel::currentRequiredMessage)) << "typing clears it";
}

// A successful change shows "Password Updated", with Cancel disabled while saving. The callback
// runs once, and only when OK is pressed. The sheet then hides with its entries and the model's
// passwords emptied, and it is later deleted.
TEST_F(GatewayChangePasswordSheetTest, OkOnTheSuccessReportsOnceAndClosesWithNothingTypedLeft)
{
    replies.insert(changePassword, ScriptedReply::json(200, "{}"));
    typeAll(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    button(QStringLiteral("Save"))->click();
    EXPECT_FALSE(button(QStringLiteral("Cancel"))->isEnabled()) << "disabled while saving";
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Password Updated"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Your password has been changed successfully."));
    EXPECT_EQ(successes, 0) << "reported on OK";
    // The entry is fetched before OK closes the sheet, so its text can be checked afterwards.
    QLineEdit* current = field(GatewayChangePasswordViewModel::currentPasswordTitle);
    alert->buttons().first()->click();
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(sheet->isHidden());
    EXPECT_TRUE(current->text().isEmpty()) << "the password leaves the sheet as it closes";
    EXPECT_TRUE(sheet->model().currentPassword().isEmpty());
    EXPECT_TRUE(eventually([this] { return sheet.isNull(); }));
}

// Cancel closes without calling the callback, empties the entries and sends no request.
TEST_F(GatewayChangePasswordSheetTest, CancelClosesWithoutReportingAndEmptiesTheEntries)
{
    typeAll(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    QLineEdit* current = field(GatewayChangePasswordViewModel::currentPasswordTitle);
    button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(successes, 0);
    EXPECT_TRUE(sheet->isHidden());
    EXPECT_TRUE(current->text().isEmpty());
    EXPECT_TRUE(server().restTargets(firstRequest).isEmpty()) << "nothing sent";
}

// The reply is held back 300 ms, so the change is still being saved when Escape and close() are
// tried. Neither closes the sheet, and the success alert still appears and reports once.
TEST_F(GatewayChangePasswordSheetTest, AChangeInFlightCannotBeDismissedUnseen)
{
    ScriptedReply slow = ScriptedReply::json(200, "{}");
    slow.delay = std::chrono::milliseconds(300);
    replies.insert(changePassword, slow);
    typeAll(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    button(QStringLiteral("Save"))->click();
    ASSERT_TRUE(sheet->model().isSaving());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet && sheet->isVisible()) << "Escape waits for the answer";
    sheet->close();
    EXPECT_TRUE(sheet && sheet->isVisible()) << "so does the window's close button";
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Password Updated")) << "the change is announced";
    alert->buttons().first()->click();
    EXPECT_EQ(successes, 1);
}

#include "BrivelGateway/Preferences/AccountSettingsPane.h"

#include "BrivelGateway/Preferences/GatewayChangePasswordSheet.h"
#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class AccountSettingsPaneTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    std::unique_ptr<QWidget> window;
    AccountSettingsPane* pane = nullptr;
    QList<QUrl> opened;

    void show()
    {
        window = std::make_unique<QWidget>();
        pane = new AccountSettingsPane(auth, [this](const QUrl& url) { opened << url; }, window.get());
        window->resize(650, 640);
        pane->resize(650, 640);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        ScriptedCloudFixture::TearDown();
    }
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* found : pane->findChildren<QPushButton*>()) {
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
    EXPECT_TRUE(eventually([this] { return button(QStringLiteral("Edit Profile")) != nullptr; }))
        << "the profile loads when the pane comes on screen";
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

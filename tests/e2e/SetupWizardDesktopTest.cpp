// A new user's first start of the gateway's own executable, on a desktop of this test's own: the
// blocking setup wizard, its pages gone through with the footer's primary button, Finish Setup; then
// the listener runs with the wizard's settings, a study that storescu sends is stored, and the
// dashboard is open.
#include "tests/e2e/DesktopGatewayFixture.h"

#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "tests/support/Eventually.h"

#include <QImage>

namespace {

class SetupWizardDesktopTest : public DesktopGatewayFixture {
protected:
    inline static const QString aeTitle = QStringLiteral("WIZARD_SCP");

    // The listener's settings as an earlier installation left them, setup not yet done: the wizard's
    // draft starts from them, so its pages need no typing.
    void leaveListenerSettings(quint16 port) const
    {
        UserDefaults defaults(settingsPath());
        DCMListenerSettings listener = DCMListenerSettings::defaults();
        listener.aeTitle = aeTitle;
        listener.port = port;
        listener.isEnabled = true;
        listener.advertiseWithBonjour = false;
        Settings::saveListenerSettings(listener, defaults);
    }

    // The window's page header (title and subtitle), as the screen shows it now.
    QImage header(const Window& wizard) const
    {
        const QString path = folder.filePath(QStringLiteral("screen.png"));
        desktop.screenshot(path);
        // Inside the window's padding, right of the rail and its divider, above the header's divider.
        const QRect area(wizard.geometry.left() + 20 + 280 + 1 + 24, wizard.geometry.top() + 20 + 18, 300, 60);
        return QImage(path).copy(area);
    }

    // The footer's primary button ("Continue", then "Finish Setup"): its trailing part, which both
    // titles cover, inside the window's and the footer's padding.
    static QPoint primaryButton(const Window& wizard)
    {
        return {wizard.geometry.right() - 20 - 24 - 16, wizard.geometry.bottom() - 20 - 16 - 16};
    }
};

TEST_F(SetupWizardDesktopTest, FirstStartGoesThroughTheWizardThenReceivesAndShowsTheDashboard)
{
    const quint16 port = freePort();
    leaveListenerSettings(port);
    const std::unique_ptr<DesktopProcess> gateway = desktop.start(program);
    const std::optional<Window> wizard = desktop.waitForVisibleWindow(wizardTitle, timeout);
    ASSERT_TRUE(wizard) << gateway->output().toStdString();
    EXPECT_TRUE(desktop.visibleWindows(dashboardTitle).isEmpty()) << "the wizard blocks the dashboard";

    // Welcome, listener, local files and account: each "Continue" shows the next page's header.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const QImage before = header(*wizard);
        desktop.click(primaryButton(*wizard));
        ASSERT_TRUE(eventually([&] { return header(*wizard) != before; }, timeout))
            << "the page did not change\n" << gateway->output().toStdString();
    }
    // The summary's "Finish Setup": the wizard goes and the dashboard comes.
    desktop.click(primaryButton(*wizard));
    const std::optional<Window> dashboard = desktop.waitForVisibleWindow(dashboardTitle, timeout);
    ASSERT_TRUE(dashboard) << gateway->output().toStdString();
    EXPECT_TRUE(eventually([&] { return desktop.visibleWindows(wizardTitle).isEmpty(); }, timeout));

    send(port, makeStudy(), aeTitle);
    EXPECT_TRUE(eventually([&] { return recordedImages() == studySize; }, timeout))
        << recordedImages() << " images recorded\n" << gateway->output().toStdString();

    EXPECT_EQ(gateway->terminate(timeout), clean) << gateway->output().toStdString();
    UserDefaults defaults(settingsPath());
    Settings settings(defaults);
    EXPECT_TRUE(settings.gatewaySetupCompleted.value());
}

} // namespace

/*
 * Tests DimseListenerViewModel against a fixture store: the switch that starts and stops the
 * store's listener, the status and endpoint texts, and the storage path it shows. SetUp saves
 * listener settings on port 0, switched off, and counts openSetupWizard notifications, so a test
 * can tell when the model asked for setup instead of starting. TearDown stops the listener so that
 * no port stays bound after a test. savedEnabled() reads back from defaults what the model
 * persisted.
 */
#include "BrivelGateway/App/DimseListenerViewModel.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"

namespace {

class DimseListenerViewModelTest : public StoreFixture {
protected:
    // Context object that the wizard observer is registered with in SetUp.
    QObject observing;
    // Counts openSetupWizard notifications; the first test expects one, from the only attempt to
    // switch on while setup was incomplete.
    int wizardRequests = 0;

    void SetUp() override
    {
        StoreFixture::SetUp();
        // Saved as switched off, so each test starts stopped and savedEnabled() reads false until
        // a model saves otherwise.
        saveListenerForTests(defaults, 0, false);   // a port of the system's choosing
        notifications.addObserver(NotificationNames::openSetupWizard, &observing,
                                  [this](const QVariantMap&) { ++wizardRequests; });
    }
    // Stops whatever a test left running so that the bound port is released before the next test.
    void TearDown() override { store->listenerService().stopListening(); }

    // Sets both the completed flag and the version, so the model sees setup as done or required as
    // a pair.
    void completeSetup(bool completed)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = completed ? 1 : 0;
    }
    std::optional<bool> savedEnabled() { return Settings::loadListenerSettings(defaults).isEnabled; }
    StoreListenerService& listener() { return store->listenerService(); }
};

} // namespace

TEST_F(DimseListenerViewModelTest, TheSwitchRunsTheListenerOnceSetupIsDone)
{
    DimseListenerViewModel model(*store, settings, notifications);
    EXPECT_EQ(model.statusText(), QStringLiteral("Stopped"));

    // With setup incomplete, switching on must request the wizard once, leave the listener stopped
    // and save nothing.
    completeSetup(false);
    model.toggleListener(true);
    EXPECT_EQ(wizardRequests, 1);
    EXPECT_FALSE(listener().isListening());
    EXPECT_EQ(savedEnabled(), false) << "nothing saved while setup is required";

    // Once setup is done, the same call starts the listener, saves true and raises no second
    // wizard request.
    completeSetup(true);
    model.toggleListener(true);
    ASSERT_TRUE(listener().isListening());
    EXPECT_EQ(wizardRequests, 1);
    EXPECT_EQ(savedEnabled(), true);
    EXPECT_TRUE(model.isListening());
    EXPECT_EQ(model.statusText(), QStringLiteral("Listening on Port %1").arg(listener().boundPort()));
    // Either form of the endpoint text is accepted; when an address is shown, it must end in the
    // port the listener actually bound.
    EXPECT_TRUE(model.endpointText() == QStringLiteral("Unavailable")
                || model.endpointText().endsWith(QStringLiteral(":%1").arg(listener().boundPort())));

    completeSetup(false);   // switching off needs no setup
    model.toggleListener(false);
    EXPECT_FALSE(listener().isListening());
    EXPECT_EQ(savedEnabled(), false);
    EXPECT_EQ(model.statusText(), QStringLiteral("Stopped"));
    EXPECT_EQ(wizardRequests, 1);
}

TEST_F(DimseListenerViewModelTest, ItFollowsTheListenerStartedAndStoppedElsewhere)
{
    // Saved as enabled, and started on the service directly rather than through a model, so both
    // models must learn of the state from the service itself.
    saveListenerForTests(defaults, 0, true);
    DimseListenerViewModel first(*store, settings, notifications);
    DimseListenerViewModel second(*store, settings, notifications);
    listener().startListening();
    ASSERT_TRUE(listener().isListening());
    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(second.isListening());
    // Switching off through one model must reach the other model as well.
    second.toggleListener(false);
    EXPECT_FALSE(first.isListening()) << "the other view's switch";
}

TEST_F(DimseListenerViewModelTest, TheStoragePathIsTheFolderSetElseTheDefault)
{
    const struct {
        const char* name;
        std::optional<QString> folder;
        QString expected;
    } cases[] = {
        {"none set", std::nullopt, DimseListenerViewModel::defaultStoragePath()},
        {"blank", QStringLiteral(" \t\n"), DimseListenerViewModel::defaultStoragePath()},
        {"set, trimmed", QStringLiteral("  /srv/incoming \n"), QStringLiteral("/srv/incoming")},
    };
    // A fresh model is built for each case, after the folder is set: unset and whitespace-only
    // both give the default, and a padded path is trimmed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.listenerDestinationFolder = c.folder;
        DimseListenerViewModel model(*store, settings, notifications);
        EXPECT_EQ(model.storagePath(), c.expected);
    }
    // The default path's last component is Import.
    EXPECT_TRUE(DimseListenerViewModel::defaultStoragePath().endsWith(QStringLiteral("/Import")));
}

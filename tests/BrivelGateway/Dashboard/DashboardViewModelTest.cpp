/*
 * Tests DashboardViewModel over the dashboard services fixture. It covers moving between the
 * overview and logs screens with their subtitles and change signals, the preferences request sent
 * as a notification, and the manual import panel. It also covers the sign-in sheet flag shared
 * with the app state's prompts and which window events rerun the storage measurement. Each test
 * gets a model built from services() after the base SetUp, plus an observer that records four
 * notification names. TearDown destroys the model before waiting for the manual import service to
 * go idle and before the base stops the listener.
 */
#include "BrivelGateway/Dashboard/DashboardViewModel.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/Dashboard/DashboardServicesFixture.h"
#include "tests/support/AwaitTask.h"

#include <QSignalSpy>

#include <functional>
#include <numeric>

using Screen = DashboardViewModel::Screen;

namespace {

class DashboardViewModelTest : public DashboardServicesFixture {
protected:
    // Context object handed to every notification observer added in SetUp; it lives as long as the
    // fixture does.
    QObject observing;
    // Names of the observed notifications, in the order they arrived; tests that only press tabs
    // expect it to stay empty.
    QStringList posted;
    int panelsOpened = 0;
    // What the stubbed import panel returns; while empty it acts as a cancelled panel.
    QStringList chosen;
    std::unique_ptr<DashboardViewModel> model;

    DashboardViewModelTest()
    {
        // Installed in the constructor, before any SetUp runs. Each opening is counted and returns
        // chosen as it stands at that moment, so a test can change chosen between presses.
        chooseImportPaths = [this] {
            ++panelsOpened;
            return chosen;
        };
    }
    void SetUp() override
    {
        DashboardServicesFixture::SetUp();
        // Each lambda captures its own name, so posted records which of the four notifications was
        // sent.
        for (const QString& name : {NotificationNames::openPreferences, NotificationNames::openDashboard,
                                    NotificationNames::openSignIn, NotificationNames::openSetupWizard}) {
            notifications.addObserver(name, &observing, [this, name](const QVariantMap&) { posted << name; });
        }
        // Built only after the base SetUp has saved the listener and marked the setup complete, so
        // the model starts from a finished setup.
        model = std::make_unique<DashboardViewModel>(services());
    }
    void TearDown() override
    {
        // The model goes first, then the import service is drained, and only then does the base
        // stop the listener.
        model.reset();
        store->manualImportService().waitUntilIdle();
        DashboardServicesFixture::TearDown();
    }

    // Lets the reads started by the state's creation, and the storage measurement they lead to, finish.
    void settle()
    {
        // The counts and the chart series are awaited one after the other before the storage
        // measurement is started.
        awaitTask(appState.counters()->refreshCounts());
        awaitTask(appState.transferChart()->rebuildTransferSeries());
        QSignalSpy measured(appState.storageUsage(), &StorageUsage::storageUsageRefreshed);
        appState.storageUsage()->refreshStorageUsage();   // folded into one that runs
        // Waits up to ten seconds for the storage to report that it was measured.
        ASSERT_TRUE(measured.wait(10000));
    }
};

} // namespace

TEST_F(DashboardViewModelTest, TheTabsAndViewLogsMoveBetweenTheTwoScreens)
{
    EXPECT_EQ(model->selectedScreen(), Screen::overview) << "a new dashboard starts on the overview";
    EXPECT_EQ(model->subtitle(), QStringLiteral("Operational overview"));

    QSignalSpy changed(model.get(), &DashboardViewModel::changed);
    // Each row is one press, the screen and subtitle it should leave, and how many changed signals
    // it should emit. The rows share one model and run in order, so each row starts where the one
    // before it left off.
    const struct {
        const char* name;
        std::function<void(DashboardViewModel&)> press;
        Screen screen;
        QString subtitle;
        int changes;
    } cases[] = {
        {"View Logs", [](DashboardViewModel& m) { m.viewLogs(); }, Screen::logs, QStringLiteral("Transfer event logs"), 1},
        {"Logs tab on logs", [](DashboardViewModel& m) { m.selectScreen(Screen::logs); }, Screen::logs,
         QStringLiteral("Transfer event logs"), 0},
        {"Dashboard tab", [](DashboardViewModel& m) { m.selectScreen(Screen::overview); }, Screen::overview,
         QStringLiteral("Operational overview"), 1},
        {"Logs tab", [](DashboardViewModel& m) { m.selectScreen(Screen::logs); }, Screen::logs,
         QStringLiteral("Transfer event logs"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the spy so that each row counts only its own signals.
        changed.clear();
        c.press(*model);
        EXPECT_EQ(model->selectedScreen(), c.screen);
        EXPECT_EQ(model->subtitle(), c.subtitle);
        // Exactly one of the two screens reports itself as selected.
        EXPECT_EQ(model->isSelected(Screen::overview), c.screen == Screen::overview);
        EXPECT_EQ(model->isSelected(Screen::logs), c.screen == Screen::logs);
        EXPECT_EQ(changed.count(), c.changes);
    }
    // Switching screens never posts a window-opening notification.
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(DashboardViewModelTest, PreferencesOnlyAsksForItsWindow)
{
    model->openPreferences();
    EXPECT_EQ(posted, QStringList{QStringLiteral("BrivelGateway.openPreferences")});
    // Opening preferences leaves the screen where it was.
    EXPECT_EQ(model->selectedScreen(), Screen::overview);
}

TEST_F(DashboardViewModelTest, ManualUploadImportsWhatTheStoresPanelChose)
{
    // With chosen empty, the panel returns no paths.
    model->presentImportPanel();   // cancelled
    // Waits out the import service so that any import would already have been logged before the
    // check.
    store->manualImportService().waitUntilIdle();
    EXPECT_EQ(panelsOpened, 1);
    EXPECT_TRUE(logger.events().isEmpty());

    chosen = {writeSource(QStringLiteral("chosen.dcm"))};
    model->presentImportPanel();
    store->manualImportService().waitUntilIdle();
    EXPECT_EQ(panelsOpened, 2);
    // A panel that returns one file leads to an import attempt being the first logged action.
    EXPECT_EQ(logger.actions().value(0), QStringLiteral("import_attempted"));
}

TEST_F(DashboardViewModelTest, TheSignInSheetFollowsTheSharedFlag)
{
    QSignalSpy sheet(model.get(), &DashboardViewModel::signInSheetChanged);
    appState.prompts()->setShowSignInSheet(true);   // a card's "Sign in", or the application's request
    EXPECT_TRUE(model->showSignInSheet());
    // Changing a different prompt must not re-emit the sheet signal.
    appState.prompts()->setUpdateBannerMessage(QStringLiteral("An update is available."));
    EXPECT_EQ(sheet.count(), 1) << "the banner is not the sheet";

    // Closing the sheet through the model clears the flag on the shared prompts, and that is the
    // second signal.
    model->setShowSignInSheet(false);   // the sheet closed
    EXPECT_FALSE(appState.prompts()->showSignInSheet());
    EXPECT_FALSE(model->showSignInSheet());
    EXPECT_EQ(sheet.count(), 2);

    // A second model built over the same state also follows the shared flag.
    DashboardViewModel opened(services());
    appState.prompts()->setShowSignInSheet(true);
    EXPECT_TRUE(opened.showSignInSheet()) << "a dashboard made while the flag is up shows the sheet";
}

TEST_F(DashboardViewModelTest, ShowingTheContentReadsTheCountersAndRebuildsTheChart)
{
    // Lets the reads started when the state was created finish first, so they cannot overwrite the
    // counts this test checks.
    settle();
    storeFile(QStringLiteral("A"));
    // Stamps every image row, here the single stored one, with the current time so it falls inside
    // the chart's range.
    exec("UPDATE DicomImage SET createDate = " + std::to_string(QDateTime::currentSecsSinceEpoch()));   // received now
    // The returned task is awaited so that both the counter read and the chart rebuild have
    // finished before the checks.
    awaitTask(model->contentShown());
    EXPECT_EQ(appState.counters()->receivedImagesCount(), 1);
    const QList<qint64> received = appState.transferChart()->transferReceivedSeries();
    // Summing every bucket of the series gives 1, so the image was placed in exactly one bucket.
    EXPECT_EQ(std::accumulate(received.begin(), received.end(), qint64(0)), 1);
}

TEST_F(DashboardViewModelTest, OnlyTheDashboardWindowOrTheApplicationBecomingActiveMeasuresTheStorage)
{
    // Settles first so that no earlier measurement is still pending when a case starts.
    settle();
    // Only the window titled exactly "Brivel Gateway", or the application becoming active, should
    // start a measurement. A near title such as "Brivel Gateway Setup" must not.
    const struct {
        const char* name;
        std::function<void(DashboardViewModel&)> trigger;
        bool measures;
    } cases[] = {
        {"the Preferences window became key", [](DashboardViewModel& m) { m.windowBecameKey(QStringLiteral("Preferences")); },
         false},
        {"an untitled window became key", [](DashboardViewModel& m) { m.windowBecameKey(QString()); }, false},
        {"a window titled nearly so became key",
         [](DashboardViewModel& m) { m.windowBecameKey(QStringLiteral("Brivel Gateway Setup")); }, false},
        {"the dashboard window became key", [](DashboardViewModel& m) { m.windowBecameKey(QStringLiteral("Brivel Gateway")); },
         true},
        {"the application became active", [](DashboardViewModel& m) { m.applicationBecameActive(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy measurements(appState.storageUsage(), &StorageUsage::changed);
        QSignalSpy done(appState.storageUsage(), &StorageUsage::storageUsageRefreshed);
        c.trigger(*model);
        // A measurement of the test's own: it runs alone, or once more after the one the trigger started.
        appState.storageUsage()->refreshStorageUsage();
        ASSERT_TRUE(done.wait(10000));
        // Worked through: a trigger that measures gives its own change plus the test's change,
        // which is 2; a trigger that does not measure gives only the test's change, which is 1.
        EXPECT_EQ(measurements.count(), c.measures ? 2 : 1);
    }
}

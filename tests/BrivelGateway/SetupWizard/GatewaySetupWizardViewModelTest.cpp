/*
 * Drives the setup wizard's view model through its steps (welcome, listener, local files, account,
 * summary) against a real store, a loopback cloud and real loopback sockets. Each model is built
 * from the fixture's settings, store and shared sign-in model, with options that set the port
 * probe's delay and can replace the bind check or the folder probe. Port and folder checks finish
 * later than the call that starts them, so tests either force a port check with
 * checkPortAvailabilityNow or poll with eventually until the model stops checking. HeldFolderProbe
 * blocks the folder worker so a test can look at the model while a check is still running. A
 * QTcpServer listening on loopback makes a port busy for as long as it lives.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/App/LocalListenerAddress.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Receive/ListenerPortProbe.h"
#include "KorDCMCore/AETitleFormatter.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using Step = GatewaySetupStep;
using Fix = GatewaySetupIssueFixAction;

namespace {

// Registers the cloud environment at static initialisation; gtest owns the environment from then
// on, and the pointer is kept only so the call runs.
const auto* const gatewaySetupWizardViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// Key under which a test places the scripted reply for sign-in requests to the loopback cloud.
const QByteArray login = "/cloud/api/authentication/login";

// The model over a real store whose listener binds loopback, a sign-in model of its own and the
// loopback cloud. The saved listener is on a port of the system's choosing, free when the test starts.
class GatewaySetupWizardViewModelTest : public ScriptedCloudFixture<StoreFixture> {
protected:
    // One sign-in model shared by every model this fixture makes, so a test can start a sign-in on
    // it directly and see the wizard react.
    BrivelAuthViewModel auth{settings, notifications};
    // Chosen in SetUp and saved as the listener's port; tests compare the draft, the checked port
    // and the running listener against it.
    quint16 savedPort = 0;

    // The base SetUp runs first because settings and defaults come from it; the listener is saved
    // before any model exists, since a model reads its draft from the saved settings when it is
    // built.
    void SetUp() override
    {
        ScriptedCloudFixture<StoreFixture>::SetUp();
        savedPort = freePort();
        saveListenerForTests(defaults, savedPort);
    }
    void TearDown() override
    {
        // Some tests start the store's listener; it is stopped before the base TearDown runs so no
        // socket outlives the test.
        store->listenerService().stopListening();
        ScriptedCloudFixture<StoreFixture>::TearDown();
    }

    // A model whose delayed port probe waits the given time; the loopback address as the listener's.
    std::unique_ptr<GatewaySetupWizardViewModel> makeModel(std::chrono::milliseconds probeDelay = 1h,
                                                           GatewaySetupWizardViewModel::PortBindCheck canBind = {},
                                                           GatewaySetupFolderCheck::Probe checkFolder = {})
    {
        // Empty bind checks and folder probes are passed on unchanged. With the default delay of
        // an hour the delayed port probe does not fire during a test, so a port result appears
        // only through an explicit check.
        return std::make_unique<GatewaySetupWizardViewModel>(
            GatewaySetupWizardViewModel::Services{settings, *store, auth},
            GatewaySetupWizardViewModel::Options{probeDelay, std::move(canBind), std::move(checkFolder)});
    }
    // Listening on port 0 lets the system pick a free port; the server closes when it goes out of
    // scope, so the port is free on return but is not reserved.
    static quint16 freePort()
    {
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        return server.serverPort();
    }
    // Issue ids in the model's order, so a comparison checks both which issues there are and which
    // comes first.
    static QStringList ids(const QList<GatewaySetupIssue>& issues)
    {
        QStringList found;
        for (const GatewaySetupIssue& issue : issues)
            found << issue.id;
        return found;
    }
    // True once no port check is pending; false if eventually's wait runs out first.
    static bool waitForPortCheck(GatewaySetupWizardViewModel& model)
    {
        return eventually([&model] { return !model.isCheckingPortAvailability(); });
    }
    static bool waitForFolderCheck(GatewaySetupWizardViewModel& model)
    {
        return eventually([&model] { return !model.isCheckingFolderAccess(); });
    }
    // A model on the listener step, the draft port the one given and checked.
    std::unique_ptr<GatewaySetupWizardViewModel> modelOnListenerStep(quint16 port)
    {
        // The default hour-long delay keeps the scheduled probe out of the way, so only the
        // explicit check below decides the port.
        auto model = makeModel();
        model->updatePortText(QString::number(port));
        model->setStep(Step::listener);
        // Checks the port at once, so the listener issues built by refreshValidation reflect the
        // real state of the port rather than listener.port.checking.
        model->checkPortAvailabilityNow();
        model->refreshValidation(false, false);
        return model;
    }
};

// A folder probe that answers only once the test lets it, and notes where it ran.
class HeldFolderProbe {
public:
    ~HeldFolderProbe() { release(); }   // a worker still waiting would hold up the model's end
    GatewaySetupFolderCheck::Probe probe()
    {
        // Counts the call and notes whether it runs on the GUI thread, then blocks until the gate
        // is open and only then runs the real folder check, so the model stays mid-check for as
        // long as the test holds it.
        return [this](const QString& folder) {
            ++m_calls;
            // Only the last call's thread is kept; tests that read it expect a single call.
            m_ranOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wakeups and lets a probe that arrives after release
            // pass without waiting.
            m_released.wait(lock, [this] { return m_open; });
            return GatewaySetupFolderProbe::check(folder);
        };
    }
    // The flag is set under the mutex so a probe cannot check it, miss the change and then wait
    // for ever; the wakeup is sent after the lock is dropped.
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
    // Closes the gate for later probes only; a probe already past its wait runs on.
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    int calls() const { return m_calls; }
    bool ranOnGuiThread() const { return m_ranOnGuiThread; }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    // Atomic because the probe writes these on the worker while the test reads them on its own
    // thread.
    std::atomic<int> m_calls{0};
    std::atomic<bool> m_ranOnGuiThread{false};
};

} // namespace

TEST_F(GatewaySetupWizardViewModelTest, TheDraftStartsFromTheSavedSettings)
{
    // Edits the saved record before the model is made, since the draft is read from it at
    // construction.
    DCMListenerSettings listener = Settings::loadListenerSettings(defaults);
    // Leaves the advertising choice unset, to show that unset reads as on.
    listener.advertiseWithBonjour = std::nullopt;
    Settings::saveListenerSettings(listener, defaults);
    settings.listenerDestinationFolder = home.filePath(QStringLiteral("incoming"));
    settings.gatewayAutoDeleteMode = GatewayAutoDeleteMode::days;
    settings.gatewayAutoDeleteValue = 30;

    HeldFolderProbe held;   // a quick answer could otherwise come before the first look
    auto model = makeModel(1h, {}, held.probe());
    const GatewaySetupDraft& draft = model->draft();
    EXPECT_EQ(draft.aeTitle, QStringLiteral("GATEWAY"));
    EXPECT_EQ(draft.portText, QString::number(savedPort));
    EXPECT_TRUE(draft.advertiseWithBonjour) << "unset counts as on";
    EXPECT_EQ(draft.destinationFolder, home.filePath(QStringLiteral("incoming")));
    EXPECT_EQ(draft.autoDeleteMode, GatewayAutoDeleteMode::days);
    EXPECT_EQ(draft.autoDeleteValueText, QStringLiteral("30"));
    EXPECT_TRUE(draft.accountEmail.isEmpty());
    EXPECT_EQ(draft.listenerAddress, localListenerEndpointText(savedPort));
    EXPECT_EQ(model->step(), Step::welcome);
    // Right after construction both checks are pending: the port probe waits out its hour and the
    // folder probe is held.
    EXPECT_TRUE(model->isCheckingPortAvailability()) << "a probe is scheduled";
    EXPECT_TRUE(model->isCheckingFolderAccess()) << "the folder is being checked";
    held.release();
    // Once released, the folder check ends; the port probe is still waiting, so
    // listener.port.checking stays and comes before the folder issue.
    ASSERT_TRUE(waitForFolderCheck(*model));
    EXPECT_EQ(ids(model->validationIssues()),
              (QStringList{QStringLiteral("listener.port.checking"), QStringLiteral("local.folder.bookmark")}))
        << "the folder does not exist";

    settings.gatewayAutoDeleteValue = 5000;   // a stored rule out of range counts as never
    // Each makeModel call reads the settings anew; a day count of 5000 falls back to never with an
    // empty value text.
    EXPECT_EQ(makeModel()->draft().autoDeleteMode, GatewayAutoDeleteMode::never);
    EXPECT_TRUE(makeModel()->draft().autoDeleteValueText.isEmpty());
}

TEST_F(GatewaySetupWizardViewModelTest, ContinuingChecksTheStepAndMovesOneStepAtATime)
{
    auto model = makeModel();
    // On the first step there is nowhere to go back to, and goBack leaves the step as it is.
    EXPECT_FALSE(model->canGoBack());
    model->goBack();
    EXPECT_EQ(model->step(), Step::welcome);

    model->continueFromCurrentStep();
    EXPECT_EQ(model->step(), Step::listener) << "the welcome page never blocks";
    EXPECT_TRUE(model->isCheckingPortAvailability());
    // Entering the listener step starts a port check, and the step cannot continue until it ends.
    EXPECT_FALSE(model->canContinue()) << "not while the port is being checked";

    model->continueFromCurrentStep();   // the port is checked at once, the probe dropped: it is free
    EXPECT_EQ(model->step(), Step::localFiles);
    EXPECT_FALSE(model->isCheckingPortAvailability());
    EXPECT_EQ(model->checkedPort(), savedPort);

    // With no folder chosen the local files step lets the wizard through at once.
    model->continueFromCurrentStep();
    EXPECT_EQ(model->step(), Step::brivelAccount);
    model->continueFromCurrentStep();
    EXPECT_EQ(model->step(), Step::summary) << "signed out: the account is optional";
    EXPECT_TRUE(model->canFinish());
    // The only summary issue is the account status, and it does not stop finishing.
    EXPECT_EQ(ids(model->issues(Step::summary)), QStringList{QStringLiteral("summary.account_status")});
    model->continueFromCurrentStep();
    EXPECT_EQ(model->step(), Step::summary) << "finishing is apply()";

    // Back from the summary goes one step, to the account step.
    model->goBack();
    EXPECT_EQ(model->step(), Step::brivelAccount);
}

TEST_F(GatewaySetupWizardViewModelTest, AStepWithABlockingIssueStaysAndSaysWhy)
{
    // Held for the whole test so the port stays busy.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    auto model = makeModel();
    model->setStep(Step::listener);
    model->updatePortText(QString::number(holder.serverPort()));
    // Continue checks the port now, finds it taken, stays on the step and names the port in the
    // message.
    model->continueFromCurrentStep();
    EXPECT_EQ(model->step(), Step::listener);
    EXPECT_EQ(model->validationMessage(),
              QStringLiteral("Port %1 is already in use by another process.").arg(holder.serverPort()));
    // Revalidation keeps the message because the step still has a blocking issue.
    model->refreshValidation(false, false);
    EXPECT_TRUE(model->validationMessage()) << "kept while the step still has a blocking issue";

    model->setAETitle(QStringLiteral("  "));
    // With the AE title blank as well, the message follows the first blocking issue, which is now
    // the AE title's.
    model->revalidateCurrentStep();
    EXPECT_EQ(model->validationMessage(), QStringLiteral("AE Title is required.")) << "the first blocking issue";

    model->goBack();
    // Leaving the step clears its message.
    EXPECT_EQ(model->validationMessage(), std::nullopt);

    // Not a blocking issue but the sign-in model at work: the generic message.
    model->setStep(Step::brivelAccount);
    // The sign-in is left running so the wizard sees the shared model busy while continuing.
    QCoro::Task<bool> signingIn = auth.signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    ASSERT_TRUE(auth.isChecking());
    model->continueFromCurrentStep();
    EXPECT_EQ(model->step(), Step::brivelAccount);
    EXPECT_EQ(model->validationMessage(), QStringLiteral("Resolve highlighted issues before continuing."));
    // The sign-in is finished before the test ends, so no task outlives the fixture.
    awaitTask(std::move(signingIn));
}

TEST_F(GatewaySetupWizardViewModelTest, EditsKeepNumbersOnlyAndRevalidate)
{
    auto model = makeModel();
    // Non-digits are dropped: "ab" leaves an empty port text, nothing to probe, and an invalid
    // port.
    model->updatePortText(QStringLiteral("ab"));
    EXPECT_TRUE(model->draft().portText.isEmpty());
    EXPECT_FALSE(model->isCheckingPortAvailability()) << "nothing to probe";
    EXPECT_EQ(ids(model->issues(Step::listener)), QStringList{QStringLiteral("listener.port.invalid")});
    // With no port the address text is built from the address alone.
    EXPECT_EQ(model->draft().listenerAddress, localListenerEndpointText(std::nullopt)) << "the address alone";

    model->setAutoDeleteMode(GatewayAutoDeleteMode::days);
    // Only the digits of "4x0" are kept, in order, giving "40", which is in range.
    model->updateAutoDeleteValueText(QStringLiteral("4x0"));
    EXPECT_EQ(model->draft().autoDeleteValueText, QStringLiteral("40"));
    EXPECT_TRUE(model->issues(Step::localFiles).isEmpty());
    // 4000 days is out of range and raises the day-count issue.
    model->updateAutoDeleteValueText(QStringLiteral("4000"));
    EXPECT_EQ(ids(model->issues(Step::localFiles)), QStringList{QStringLiteral("local.auto_delete.days.invalid")});
    // Switching to never clears the value text and with it the issue.
    model->setAutoDeleteMode(GatewayAutoDeleteMode::never);
    EXPECT_TRUE(model->draft().autoDeleteValueText.isEmpty());
    EXPECT_TRUE(model->issues(Step::localFiles).isEmpty());

    // The hint shows the formatted form of the trimmed title; applying it writes that form into
    // the draft, and the hint goes away since nothing is left to format.
    model->setAETitle(QStringLiteral("  Gateway\\Two "));
    EXPECT_EQ(model->aeTitleHint(), QStringLiteral("Will be formatted as: ") + AETitleFormatter::format(QStringLiteral("Gateway\\Two")));
    model->applyFormattedAETitle();
    EXPECT_EQ(model->draft().aeTitle, AETitleFormatter::format(QStringLiteral("Gateway\\Two")));
    EXPECT_EQ(model->aeTitleHint(), std::nullopt);
}

TEST_F(GatewaySetupWizardViewModelTest, RapidPortEditsMakeOneProbeForTheLastPort)
{
    std::mutex mutex;
    QList<qint64> probed;
    // Records every probed port; the mutex guards the list, which the check writes and the test
    // reads.
    auto model = makeModel(50ms, [&](qint64 port, const QString& address) {
        std::lock_guard lock(mutex);
        probed << port;
        return ListenerPortProbe::canBind(port, address);
    });
    // Typed one character at a time, faster than the pause.
    const QString typed = QString::number(savedPort);
    // Each edit comes within the 50 ms pause and restarts it; for a saved port 54321 the texts
    // "5", "54", "543", "5432" and "54321" are set in turn and only the last is probed.
    for (qsizetype length = 1; length <= typed.size(); ++length)
        model->updatePortText(typed.left(length));
    // Until the pause ends the listener's only issue is the pending check.
    EXPECT_EQ(ids(model->issues(Step::listener)), QStringList{QStringLiteral("listener.port.checking")});
    ASSERT_TRUE(waitForPortCheck(*model));
    std::lock_guard lock(mutex);
    // Exactly one probe ran, for the full port.
    EXPECT_EQ(probed, QList<qint64>{savedPort});
    EXPECT_EQ(model->checkedPort(), savedPort);
    EXPECT_EQ(model->checkedPortAvailable(), true);
    EXPECT_TRUE(model->issues(Step::listener).isEmpty());
}

TEST_F(GatewaySetupWizardViewModelTest, AProbeThatEndsAfterThePortChangedChangesNothing)
{
    const quint16 first = freePort();
    const quint16 second = savedPort;
    std::atomic<bool> firstUnderWay = false;
    std::atomic<bool> released = false;
    // Its destructor opens the gate when the test's scope ends, also after an ASSERT returns
    // early.
    struct Release {
        std::atomic<bool>& released;
        ~Release()
        {
            released = true;
            released.notify_all();
        }
    } release{released};   // also when the test fails early: the worker must not wait for ever
    // No delay, so each edit probes at once; the probe for the first port blocks until released
    // and answers false.
    auto model = makeModel(0ms, [&](qint64 port, const QString& address) {
        if (port == first) {
            firstUnderWay = true;
            released.wait(false);
            return false;   // an answer that must never be seen
        }
        return ListenerPortProbe::canBind(port, address);
    });
    QList<std::optional<qint64>> checked;
    // Records the checked port at every change, to show whether the first probe's answer was ever
    // published.
    QObject::connect(model.get(), &GatewaySetupWizardViewModel::changed, model.get(),
                     [&] { checked << model->checkedPort(); });
    model->updatePortText(QString::number(first));
    ASSERT_TRUE(eventually([&] { return firstUnderWay.load(); }));
    model->updatePortText(QString::number(second));   // its probe queues behind the first one
    // The first probe is freed only after the port changed, so its late answer meets a newer draft
    // and must be dropped.
    released = true;
    released.notify_all();
    ASSERT_TRUE(waitForPortCheck(*model));
    // The stale answer never reached the model, and the second port's answer is the one kept.
    EXPECT_FALSE(checked.contains(std::optional<qint64>(first)));
    EXPECT_EQ(model->checkedPort(), second);
    EXPECT_EQ(model->checkedPortAvailable(), true);
}

TEST_F(GatewaySetupWizardViewModelTest, TheGatewaysOwnListenerOnThePortCountsAsFree)
{
    // The store's listener now holds the saved port, so a plain bind on it fails.
    store->listenerService().startListening();
    ASSERT_TRUE(store->listenerService().isListening());
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));

    auto model = makeModel(0ms);
    EXPECT_FALSE(ListenerPortProbe::canBind(savedPort, QStringLiteral("127.0.0.1")));
    // The model counts its own listener's port as free, while another socket's port stays in use.
    EXPECT_TRUE(model->isPortAvailable(savedPort));
    EXPECT_FALSE(model->isPortAvailable(other.serverPort()));
    ASSERT_TRUE(waitForPortCheck(*model)) << "the delayed probe says the same";
    EXPECT_EQ(model->checkedPortAvailable(), true);
    EXPECT_TRUE(model->issues(Step::listener).isEmpty());
}

TEST_F(GatewaySetupWizardViewModelTest, TheNextAvailablePortFixesAPortInUse)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // A port busy in another socket gives a single unavailable issue, whose fix finds another
    // port.
    auto model = modelOnListenerStep(holder.serverPort());
    const QList<GatewaySetupIssue> issues = model->issues(Step::listener);
    ASSERT_EQ(ids(issues), QStringList{QStringLiteral("listener.port.unavailable")});
    // The fix is applied from the summary to show that it moves the wizard back to the listener
    // step.
    model->setStep(Step::summary);
    model->applyFixAction(*issues.first().fixAction);
    EXPECT_EQ(model->step(), Step::listener);
    const std::optional<qint64> port = model->parsedPort();
    ASSERT_TRUE(port);
    // The new port differs from the busy one, binds, and is already checked, so no probe is left
    // pending and the address follows it.
    EXPECT_NE(*port, holder.serverPort());
    EXPECT_TRUE(ListenerPortProbe::canBind(*port, QStringLiteral("127.0.0.1")));
    EXPECT_EQ(model->checkedPort(), port);
    EXPECT_TRUE(model->issues(Step::listener).isEmpty());
    EXPECT_EQ(model->draft().listenerAddress, localListenerEndpointText(*port));
    EXPECT_FALSE(model->isCheckingPortAvailability());

    // A bind check that always says no: no port can be found, the draft keeps the saved port and
    // the message says why.
    auto crowded = makeModel(1h, [](qint64, const QString&) { return false; });
    crowded->suggestAvailablePort();
    EXPECT_EQ(crowded->validationMessage(),
              QStringLiteral("Could not find a free port. Close other apps using DICOM ports and try again."));
    EXPECT_EQ(crowded->draft().portText, QString::number(savedPort));
    crowded->setStep(Step::summary);
    // The fix from the summary still moves to the listener step and reports the same failure.
    crowded->applyFixAction(Fix::suggestAvailablePort);
    EXPECT_EQ(crowded->step(), Step::listener);
    EXPECT_EQ(crowded->validationMessage(),
              QStringLiteral("Could not find a free port. Close other apps using DICOM ports and try again."))
        << "a fix that cannot be made says so";
}

TEST_F(GatewaySetupWizardViewModelTest, FixActionsMoveToTheirStepAndRepair)
{
    // Each fix action and the step it must open.
    const struct {
        Fix action;
        Step step;
    } cases[] = {
        {Fix::openListenerStep, Step::listener},
        {Fix::openLocalFilesStep, Step::localFiles},
        {Fix::openAccountStep, Step::brivelAccount},
        {Fix::restoreRecommendedListenerDefaults, Step::listener},
        {Fix::restoreRecommendedAETitle, Step::listener},
        {Fix::restoreRecommendedPort, Step::listener},
        {Fix::restoreRecommendedLocalDefaults, Step::localFiles},
        {Fix::useDefaultFolder, Step::localFiles},
        {Fix::rerunFolderProbe, Step::localFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.rawValue().toStdString());
        auto model = makeModel();
        model->setStep(Step::summary);
        // A blank AE title and a shown blocking message give each fix a message to clear.
        model->setAETitle(QString());
        model->showBlockingMessage(Step::summary);
        model->applyFixAction(c.action);
        EXPECT_EQ(model->step(), c.step);
        EXPECT_EQ(model->validationMessage(), std::nullopt);
    }

    auto model = makeModel();
    model->setAETitle(QString());
    model->setAutoDeleteMode(GatewayAutoDeleteMode::months);
    model->setDestinationFolder(home.filePath(QStringLiteral("gone")));
    // Restoring the listener defaults resets the AE title and the port, and the port is checked at
    // once.
    model->applyFixAction(Fix::restoreRecommendedListenerDefaults);
    EXPECT_EQ(model->draft().aeTitle, DCMListenerSettings::defaults().aeTitle);
    EXPECT_EQ(model->draft().portText, QStringLiteral("1115"));
    EXPECT_FALSE(model->isCheckingPortAvailability()) << "the closing revalidation checks the port at once";
    // Restoring the local defaults clears the folder and sets retention to never, leaving no local
    // files issue.
    model->applyFixAction(Fix::restoreRecommendedLocalDefaults);
    EXPECT_EQ(model->draft().destinationFolder, std::nullopt);
    EXPECT_EQ(model->draft().autoDeleteMode, GatewayAutoDeleteMode::never);
    EXPECT_TRUE(model->issues(Step::localFiles).isEmpty());
}

// The Fix of a bad AE title changes the AE title alone, and the Fix of a bad port the port alone.
TEST_F(GatewaySetupWizardViewModelTest, AFixChangesOnlyWhatItFixes)
{
    auto model = makeModel();
    model->setAETitle(QStringLiteral("  "));
    model->updatePortText(QStringLiteral("22222"));
    // Advertising is turned off so the test can see that neither fix touches it.
    model->setAdvertiseWithBonjour(false);
    model->refreshValidation(false, false);
    // The AE title issue comes first among the listener issues.
    const GatewaySetupIssue aeIssue = model->issues(Step::listener).first();
    ASSERT_TRUE(aeIssue.id.startsWith(QStringLiteral("listener.ae")));
    ASSERT_TRUE(aeIssue.fixAction);
    model->applyFixAction(*aeIssue.fixAction);
    EXPECT_EQ(model->draft().aeTitle, DCMListenerSettings::defaults().aeTitle);
    EXPECT_EQ(model->draft().portText, QStringLiteral("22222")) << "the port the user typed stays";
    EXPECT_FALSE(model->draft().advertiseWithBonjour);

    model->setAETitle(QStringLiteral("MYGATEWAY"));
    // Port 0 is invalid; its fix restores the recommended port and nothing else.
    model->updatePortText(QStringLiteral("0"));
    model->refreshValidation(false, false);
    const GatewaySetupIssue portIssue = model->issues(Step::listener).first();
    ASSERT_EQ(portIssue.id, QStringLiteral("listener.port.invalid"));
    model->applyFixAction(*portIssue.fixAction);
    EXPECT_EQ(model->draft().portText, QStringLiteral("1115"));
    EXPECT_EQ(model->draft().aeTitle, QStringLiteral("MYGATEWAY")) << "the AE title the user typed stays";
    EXPECT_FALSE(model->draft().advertiseWithBonjour);
}

// A failing check is never shown as ready: the summary's group says so, and the rail does not tick
// the step where it is fixed.
TEST_F(GatewaySetupWizardViewModelTest, AFailingCheckIsNeverReady)
{
    auto model = makeModel();
    // With the defaults and no folder chosen, the summary is ready and local files needs no
    // attention.
    model->refreshValidation(true, true);
    model->setStep(Step::summary);
    EXPECT_EQ(model->summaryReadinessTitle(), QStringLiteral("Ready to Apply"));
    EXPECT_FALSE(model->stepNeedsAttention(Step::localFiles));

    model->setDestinationFolder(home.filePath(QStringLiteral("gone")));
    // A missing folder is checked; the test waits for the check before reading the gates.
    model->refreshValidation(false, true);
    ASSERT_TRUE(waitForFolderCheck(*model));
    ASSERT_FALSE(model->canFinish());
    EXPECT_EQ(model->summaryReadinessTitle(), QStringLiteral("Not Ready to Apply"));
    EXPECT_TRUE(model->stepNeedsAttention(Step::localFiles));
    EXPECT_FALSE(model->stepNeedsAttention(Step::listener));
    EXPECT_FALSE(model->stepNeedsAttention(Step::brivelAccount)) << "signing in later is no failure";
}

TEST_F(GatewaySetupWizardViewModelTest, OnlyAnEncryptedConnectionIsSecure)
{
    // Only the https URL counts as encrypted; http on loopback and an empty URL do not.
    EXPECT_TRUE(GatewaySetupWizardViewModel::isEncryptedConnection(QUrl(QStringLiteral("https://cloud.example/api"))));
    EXPECT_FALSE(GatewaySetupWizardViewModel::isEncryptedConnection(QUrl(QStringLiteral("http://127.0.0.1:8080/api"))));
    EXPECT_FALSE(GatewaySetupWizardViewModel::isEncryptedConnection(QUrl()));
}

// Credentials typed and then left by Return in the password field are not used, and the summary says so.
TEST_F(GatewaySetupWizardViewModelTest, TheSummarySaysWhenTypedCredentialsWereNotUsed)
{
    auto model = makeModel();
    EXPECT_EQ(model->accountSummaryText(), QStringLiteral("Not signed in"));
    // Typing credentials without signing in changes the account text, and the summary's last row
    // carries the same text.
    model->setAccountEmail(QStringLiteral("ann@example.org"));
    model->setAccountPassword(QStringLiteral("secret"));
    const QString unused =
        QStringLiteral("Not signed in (the email and password entered were not used; sign in on the Brivel Account step)");
    EXPECT_EQ(model->accountSummaryText(), unused);
    EXPECT_EQ(model->summaryRows().last().value, unused);
    // Clearing both fields gives the plain text again.
    model->setAccountEmail({});
    model->setAccountPassword({});
    EXPECT_EQ(model->accountSummaryText(), QStringLiteral("Not signed in")) << "as after Skip for now";
}

TEST_F(GatewaySetupWizardViewModelTest, TheFolderCheckIsCachedUntilItIsAskedForAgain)
{
    const QString folder = home.filePath(QStringLiteral("chosen"));
    auto model = makeModel();
    model->setDestinationFolder(folder);
    // The folder does not exist yet, so the check reports local.folder.bookmark.
    model->refreshValidation(false, true);
    ASSERT_TRUE(waitForFolderCheck(*model));
    EXPECT_EQ(ids(model->issues(Step::localFiles)), QStringList{QStringLiteral("local.folder.bookmark")});
    ASSERT_TRUE(QDir().mkpath(folder));
    // With false as its second argument refreshValidation does not ask the folder again, so the
    // stale cached answer stays though the folder now exists.
    model->refreshValidation(false, false);
    EXPECT_FALSE(model->isCheckingFolderAccess());
    EXPECT_EQ(ids(model->issues(Step::localFiles)), QStringList{QStringLiteral("local.folder.bookmark")})
        << "the same folder, not asked again";
    // The fix asks the folder again and the issue goes.
    model->applyFixAction(Fix::rerunFolderProbe);
    ASSERT_TRUE(waitForFolderCheck(*model));
    EXPECT_TRUE(model->issues(Step::localFiles).isEmpty());
    // The third preflight check holds the folder's open result.
    EXPECT_EQ(model->summaryPreflightChecks()[2].detail, QStringLiteral("%1 can be opened.").arg(folder));
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the write probe left nothing";

    // useDefaultFolder clears the chosen folder; the fourth summary row then shows the default
    // storage path.
    model->applyFixAction(Fix::useDefaultFolder);
    EXPECT_EQ(model->draft().destinationFolder, std::nullopt);
    EXPECT_EQ(model->summaryRows()[3].value, DimseListenerViewModel::defaultStoragePath());
}

// A folder on a slow mount: the probe runs on a worker, the window stays responsive, and while it runs
// the gates see the check and hold.
TEST_F(GatewaySetupWizardViewModelTest, TheFolderIsCheckedOffTheGuiThreadAndTheGatesWaitForIt)
{
    const QString folder = home.filePath(QStringLiteral("slow"));
    ASSERT_TRUE(QDir().mkpath(folder));
    HeldFolderProbe held;
    auto model = makeModel(1h, {}, held.probe());
    // The port is checked now, so the folder is the only check left pending.
    model->checkPortAvailabilityNow();
    model->setStep(Step::localFiles);
    model->setDestinationFolder(folder);
    model->refreshValidation(false, true);   // returns while the probe is held

    // The held probe keeps the check running, so the local files step cannot continue.
    EXPECT_TRUE(model->isCheckingFolderAccess());
    EXPECT_FALSE(model->canContinue()) << "the local files step waits for the folder";
    model->setStep(Step::summary);
    // On the summary, finishing waits too, and the third and fourth preflight checks both show
    // checking.
    model->refreshValidation(false, false);
    EXPECT_FALSE(model->canFinish());
    EXPECT_EQ(model->summaryPreflightChecks()[2].status, GatewaySetupPreflightCheckStatus::checking);
    EXPECT_EQ(model->summaryPreflightChecks()[3].status, GatewaySetupPreflightCheckStatus::checking);

    held.release();
    ASSERT_TRUE(waitForFolderCheck(*model));
    // The probe ran on a worker, not on the GUI thread.
    EXPECT_FALSE(held.ranOnGuiThread());
    EXPECT_EQ(held.calls(), 1) << "asking again while it runs starts no second probe";
    EXPECT_TRUE(model->canFinish());
    EXPECT_EQ(model->summaryPreflightChecks()[3].detail, QStringLiteral("Selected folder is writable."));
}

// Continue on the local files step asks the folder again, and moves on with its answer.
TEST_F(GatewaySetupWizardViewModelTest, ContinueOnTheLocalFilesStepWaitsForTheFolderCheck)
{
    const QString folder = home.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    HeldFolderProbe held;
    // The gate is open for the first check.
    held.release();
    auto model = makeModel(1h, {}, held.probe());
    model->setDestinationFolder(folder);
    model->setStep(Step::localFiles);
    model->refreshValidation(false, true);
    ASSERT_TRUE(waitForFolderCheck(*model));

    ASSERT_TRUE(QDir(folder).removeRecursively());   // gone since it was last looked at
    held.hold();   // a quick answer could otherwise come before the first look
    // Continue asks the folder again instead of using the cached good answer, and gives no verdict
    // until the answer comes.
    model->continueFromCurrentStep();
    EXPECT_TRUE(model->isCheckingFolderAccess());
    EXPECT_EQ(model->validationMessage(), std::nullopt) << "no verdict before the answer";
    held.release();
    ASSERT_TRUE(waitForFolderCheck(*model));
    EXPECT_EQ(model->step(), Step::localFiles);
    // The new answer finds the folder gone: the step stays and the probe's unavailable message is
    // shown.
    EXPECT_EQ(model->validationMessage(), GatewaySetupFolderProbe::folderUnavailableMessage);

    ASSERT_TRUE(QDir().mkpath(folder));
    // With the folder back, continue waits for the check and then moves on; the move happens after
    // the call returns, so the test polls.
    model->continueFromCurrentStep();
    ASSERT_TRUE(eventually([&] { return model->step() == Step::brivelAccount; }));
}

TEST_F(GatewaySetupWizardViewModelTest, ApplySavesTheDraftStartsTheListenerAndCompletesSetup)
{
    const quint16 port = freePort();
    const QString folder = home.filePath(QStringLiteral("incoming"));
    ASSERT_TRUE(QDir().mkpath(folder));
    store->listenerService().startListening();   // the running listener is restarted on the new port
    ASSERT_TRUE(store->listenerService().isListening());

    auto model = makeModel();
    // A padded title: the saved one is formatted, the draft keeps what was typed.
    model->setAETitle(QStringLiteral("  Site One "));
    model->updatePortText(QString::number(port));
    model->setAdvertiseWithBonjour(false);
    model->setDestinationFolder(folder);
    model->setAutoDeleteMode(GatewayAutoDeleteMode::months);
    model->updateAutoDeleteValueText(QStringLiteral("6"));
    model->setStep(Step::summary);
    // Lower bound for the completion time saved by apply.
    const QDateTime before = QDateTime::currentDateTimeUtc();

    // apply saves the draft, restarts the listener on the new port and marks setup complete.
    EXPECT_TRUE(awaitTask(model->apply()));
    EXPECT_FALSE(model->isApplying());
    EXPECT_EQ(model->validationMessage(), std::nullopt);

    const DCMListenerSettings saved = Settings::loadListenerSettings(defaults);
    EXPECT_EQ(saved.aeTitle, AETitleFormatter::format(QStringLiteral("Site One")));
    EXPECT_EQ(saved.port, port);
    EXPECT_EQ(saved.isEnabled, true);
    EXPECT_EQ(saved.advertiseWithBonjour, false);
    EXPECT_EQ(saved.timeout, DCMListenerSettings::defaults().timeout) << "kept from the saved record";
    EXPECT_EQ(model->draft().aeTitle, QStringLiteral("  Site One ")) << "the draft keeps its typed form";
    EXPECT_EQ(settings.listenerDestinationFolder.value(), folder);
    EXPECT_EQ(settings.listenerDestinationFolderBookmark.value(), std::nullopt);
    EXPECT_EQ(settings.gatewayAutoDeleteMode.value(), GatewayAutoDeleteMode::months);
    EXPECT_EQ(settings.gatewayAutoDeleteValue.value(), 6);
    EXPECT_TRUE(settings.gatewaySetupCompleted.value());
    EXPECT_EQ(settings.gatewaySetupVersion.value(), 1);
    ASSERT_TRUE(settings.gatewaySetupCompletedAt.value());
    // One second of slack below the start time.
    EXPECT_GE(*settings.gatewaySetupCompletedAt.value(), before.addSecs(-1));
    EXPECT_TRUE(store->listenerService().isListening());
    EXPECT_EQ(store->listenerService().boundPort(), port);
    EXPECT_TRUE(model->issues(Step::listener).isEmpty()) << "the listener's own port counts as free";

    // Retention "never" saves no count, whatever the field held; no folder saves none.
    model->setDestinationFolder(std::nullopt);
    model->setAutoDeleteMode(GatewayAutoDeleteMode::never);
    model->updateAutoDeleteValueText(QStringLiteral("12"));
    EXPECT_TRUE(awaitTask(model->apply()));
    EXPECT_EQ(settings.gatewayAutoDeleteValue.value(), std::nullopt);
    EXPECT_EQ(settings.listenerDestinationFolder.value(), std::nullopt);
}

TEST_F(GatewaySetupWizardViewModelTest, APortTakenAtApplyTimeStopsBeforeAnythingIsSaved)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    auto model = makeModel();
    model->updatePortText(QString::number(holder.serverPort()));
    model->setStep(Step::summary);
    // Raw bytes of the saved listener record, compared after the failed apply to show nothing was
    // written.
    const QByteArray savedListener = *defaults.data(Settings::listenerSettingsKey);
    // apply checks the port first and stops before saving anything.
    EXPECT_FALSE(awaitTask(model->apply()));
    EXPECT_EQ(model->validationMessage(),
              QStringLiteral("Port %1 is already in use by another process.").arg(holder.serverPort()));
    EXPECT_EQ(*defaults.data(Settings::listenerSettingsKey), savedListener);
    EXPECT_FALSE(settings.gatewaySetupCompleted.value());
    EXPECT_FALSE(store->listenerService().isListening());
}

TEST_F(GatewaySetupWizardViewModelTest, AListenerThatFailsToStartKeepsSetupRequiredWithItsMessage)
{
    // Taken after the wizard found it free, as by another program starting meanwhile.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // A bind check that always says yes lets apply pass its port check, so the listener itself
    // fails to bind.
    auto model = makeModel(1h, [](qint64, const QString&) { return true; });
    model->updatePortText(QString::number(holder.serverPort()));
    model->setStep(Step::summary);
    EXPECT_FALSE(awaitTask(model->apply()));
    const QString failure = StoreListenerService::startFailedMessage.arg(holder.serverPort());
    EXPECT_EQ(model->validationMessage(), failure);
    // The start failure is kept apart from the validation message, so it can also be shown on the
    // summary.
    EXPECT_EQ(model->listenerStartupFailureMessage(), failure);
    EXPECT_FALSE(settings.gatewaySetupCompleted.value());
    EXPECT_EQ(settings.gatewaySetupVersion.value(), 0);
    EXPECT_EQ(Settings::loadListenerSettings(defaults).port, holder.serverPort()) << "saved all the same";
    EXPECT_FALSE(store->listenerService().isListening());
    EXPECT_FALSE(model->canFinish());
    // The fifth preflight check carries the failure, with a fix that opens the listener step.
    EXPECT_EQ(model->summaryPreflightChecks()[4].detail, failure);
    EXPECT_EQ(model->summaryPreflightChecks()[4].fixAction, Fix::openListenerStep);

    model->updatePortText(QString::number(holder.serverPort()));   // a listener edit clears the failure
    EXPECT_EQ(model->listenerStartupFailureMessage(), std::nullopt);
}

TEST_F(GatewaySetupWizardViewModelTest, SigningInUsesTheSharedModelAndClearsThePassword)
{
    auto model = makeModel();
    // A blank email with a password sends no request and shows an error.
    model->setAccountEmail(QStringLiteral("   "));
    model->setAccountPassword(QStringLiteral("secret"));
    awaitTask(model->signIn());
    EXPECT_EQ(model->accountMessage(), QStringLiteral("Enter both email and password to sign in."));
    EXPECT_TRUE(model->accountMessageIsError());
    EXPECT_TRUE(targets().isEmpty());

    // A 400 reply's message is shown, and the password is kept for another try.
    replies.insert(login, ScriptedReply::json(400, R"({"errorCode":900,"message":"Wrong password"})"));
    model->setAccountEmail(QStringLiteral(" jane@example.org "));
    awaitTask(model->signIn());
    EXPECT_EQ(model->accountMessage(), QStringLiteral("Wrong password"));
    EXPECT_TRUE(model->accountMessageIsError());
    EXPECT_EQ(model->draft().accountPassword, QStringLiteral("secret")) << "kept for another try";

    // A good login reply plus the user-42 script; the token is cleared first so the sign-in sets
    // it afresh.
    replies.insert(login, ScriptedReply::json(200, R"({"bearer":"token-B","userId":42})"));
    signInAsUser42(replies, QStringLiteral("Clinic"));
    NetworkSettings::setToken(std::nullopt);
    awaitTask(model->signIn());
    EXPECT_EQ(model->accountMessage(), std::nullopt);
    EXPECT_FALSE(model->accountMessageIsError());
    // Success clears the password and the message but keeps the email as typed.
    EXPECT_TRUE(model->draft().accountPassword.isEmpty());
    EXPECT_EQ(model->draft().accountEmail, QStringLiteral(" jane@example.org "));
    EXPECT_EQ(model->summaryPreflightChecks().last().detail, QStringLiteral("Account is connected."));
    EXPECT_EQ(model->accountSummaryText(), QStringLiteral("Clinic"));
    // The login request's body shows the email was sent trimmed.
    const QJsonObject body = QJsonDocument::fromJson(server().requests().at(firstRequest + 1).body).object();
    EXPECT_EQ(body.value(QStringLiteral("login")).toString(), QStringLiteral("jane@example.org")) << "sent trimmed";

    // Sign-out gets a 500 with an empty body, yet the credentials are cleared and the shared model
    // is signed out.
    replies.insert(logout, ScriptedReply::json(500, ""));
    awaitTask(model->signOut());
    EXPECT_TRUE(model->draft().accountEmail.isEmpty());
    EXPECT_TRUE(model->draft().accountPassword.isEmpty());
    // The error message ends with the status code.
    EXPECT_EQ(model->accountMessage(),
              BrivelAuthViewModel::signOutFailedMessage + QStringLiteral(" Brivel Cloud answered with an error (500)."));
    EXPECT_TRUE(model->accountMessageIsError());
    EXPECT_FALSE(auth.isSignedIn());
    // Signed out, the account preflight check drops to a warning rather than a failure.
    EXPECT_EQ(model->summaryPreflightChecks().last().status, GatewaySetupPreflightCheckStatus::warning);
}

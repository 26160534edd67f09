// The dashboard window with its content in the states a user meets: a new installation, a day of
// traffic with the chart's read-out shown, failures with the cloud out of reach, the listener
// stopped, and signed out. The menus are those of a desktop without a tray icon.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"
#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"
#include "BrivelGateway/Dashboard/ChartPointHoverLayer.h"
#include "BrivelGateway/Dashboard/DashboardView.h"
#include "BrivelGateway/Dashboard/HoverValueCallout.h"
#include "BrivelGateway/Dashboard/SentItemsCard.h"
#include "BrivelGateway/Dashboard/SentItemsCardViewModel.h"
#include "BrivelGateway/Dashboard/StatusCard.h"
#include "BrivelGateway/Dashboard/StatusCardViewModel.h"
#include "BrivelGateway/Dashboard/StorageUsageRing.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Shell/AppDelegate.h"
#include "BrivelGateway/Shell/GatewayApplicationMenu.h"
#include "BrivelGateway/Shell/WindowServices.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTcpServer>

#include <numeric>

using namespace std::chrono_literals;

namespace {

// Each screen changes only the fields it needs through designated initializers, which must follow
// the declaration order here. The defaults give the "empty" screen: signed in, listening, cloud
// online and no traffic.
struct DashboardState {
    // Passed as it is to fixture.signIn. When it is empty, the settled check wants the account
    // signed out and skips waiting for the storage figures.
    std::optional<QString> workplace = QStringLiteral("Northside Imaging");   // none: signed out
    bool listening = true;
    bool cloudOnline = true;
    bool traffic = false;       // a day of it; otherwise nothing was ever received
    bool showReadOut = false;   // the chart's read-out over the busiest hour
    std::optional<QString> receivedFilesWaiting = std::nullopt;   // the notice of images not yet stored
    std::optional<QString> cloudMessage = std::nullopt;   // what the cloud says of its failure, when out of reach
};

// A failure that the cloud explains at length, as a service in maintenance does.
const QString longCloudMessage = QStringLiteral(
    "The service is down for scheduled maintenance from 02:00 to 04:00 UTC while the storage cluster is upgraded "
    "(https://status.example.invalid/incidents/2026-12-14-storage). Uploads wait on this computer meanwhile.");

// What the window holds on to while its picture is taken.
struct ShownDashboard {
    // The dashboard's two browse callbacks show these windows. Keeping them here makes the
    // callbacks' pointer stay valid as long as the screen is kept alive.
    LocalStudiesWindowController localStudies;
    BrivelCloudStudiesWindowController cloudStudies;
    // Declared last, so it is destroyed first, before the two study windows its content refers to.
    std::unique_ptr<DashboardWindowController> controller;
};

// Starts from qint64(0) so the sum is taken in 64 bits; an empty series gives 0.
qint64 total(const QList<qint64>& series)
{
    return std::accumulate(series.begin(), series.end(), qint64(0));
}

// Moves the pointer down the chart over the busiest hour until its read-out shows.
void showReadOut(QMainWindow& window)
{
    // Only the first hover layer found is used; the process stops when the window has none.
    auto* layer = window.findChild<ChartPointHoverLayer*>();
    if (!layer)
        qFatal("The dashboard has no chart");
    // The pointer stays at 9/23 of the layer's width, the ninth of 23 equal steps from the left
    // edge; a 460-pixel layer gives x = 180.
    const qreal x = layer->width() * 9 / 23.0;
    // The height of the point under that column is not known here, so the pointer moves down in
    // 2-pixel steps and stops at the first step where the read-out is visible.
    for (int y = 0; y < layer->height(); y += 2) {
        // No button is held, so the layer receives a plain hover move; the global position is
        // derived from the same local point.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), layer->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers the move at once, so anything the layer does in direct response is in
        // place before the callout check.
        QApplication::sendEvent(layer, &move);
        // The callout is looked up again on every step, because it may only be created or shown
        // once the pointer reaches a point.
        const auto* callout = window.findChild<HoverValueCallout*>();
        if (callout && callout->isVisible())
            return;
    }
    // The whole height was swept and no read-out appeared.
    qFatal("The chart's read-out did not show");
}

// Brings the shared fixture into the wanted state, builds the dashboard window, waits until every
// figure its content requests has arrived, and then returns the window. The returned keep-alive
// owns the window.
ShownScreen showDashboard(ScreenFixture& fixture, const DashboardState& wanted)
{
    GatewayApplication& application = fixture.application();
    // A check the previous screen started would otherwise finish with the previous account.
    if (!eventually([&application] { return !application.authViewModel().refreshInFlight(); }))
        qFatal("The account check of the previous screen did not end");
    // The sign-in comes before the scripted replies below, so the refresh that follows checks the
    // wanted account.
    fixture.signIn(wanted.workplace);
    // Blocks until the forced refresh has finished, so the account state is settled before the
    // window is built.
    awaitTask(application.authViewModel().refresh(true));   // as the launch's check does
    // Only the explained-failure screen gives a message. It becomes a compact JSON body with an
    // error code and that message. Every other screen gets an empty body.
    const QByteArray failureBody =
        wanted.cloudMessage ? QJsonDocument(QJsonObject{{QStringLiteral("errorCode"), 10302},
                                                        {QStringLiteral("message"), *wanted.cloudMessage}})
                                  .toJson(QJsonDocument::Compact)
                            : QByteArray();
    // The cloud ping has three replies. Online gives 200 with an empty object. Offline with a
    // message gives 500 with the body above. Offline without a message gives 503 with no body,
    // which the failures-unreachable screen expects to see as "(503)".
    fixture.replies().insert(ScreenFixture::ping, wanted.cloudOnline    ? ScriptedReply::json(200, "{}")
                                                  : wanted.cloudMessage ? ScriptedReply::json(500, failureBody)
                                                                        : ScriptedReply::json(503, ""));
    // The used space is 27262976 of 104857600 KB, a share of exactly 0.26. This non-zero share is
    // what the storage check in cloudSettled waits for.
    fixture.replies().insert("/cloud/api/user/42/brivelcloud/storage",
                             ScriptedReply::json(200, R"({"allowanceInKb": 104857600, "usedBrivelCloudDataInKb": 27262976})"));
    // Records are restored before the traffic branch, so each screen starts from the same records
    // whatever the screen before it removed or changed.
    fixture.restoreRecords();
    if (wanted.traffic)
        fixture.spreadTrafficOverTheDay(QDateTime::currentDateTime());
    else
        fixture.forgetRecords();
    fixture.completeSetup();
    // This is set on every screen, including to nullopt, so a notice left by an earlier screen is
    // cleared.
    application.appState().prompts()->setReceivedFilesWaitingMessage(wanted.receivedFilesWaiting);
    if (wanted.listening) {
        // The listener is saved as enabled before it is started, so the start and the settings the
        // window reads agree.
        DCMListenerSettings listener = Settings::loadListenerSettings(application.defaults());
        listener.isEnabled = true;
        Settings::saveListenerSettings(listener, application.defaults());
        // The settled check later waits for isDimseListening to match this.
        application.store().listenerService().startListening();
    } else {
        // The listener is stopped before its saved port changes, so the port shown is a stored
        // setting and not one in use.
        application.store().listenerService().stopListening();
        // A stopped listener shows the port it is set to: one the system gives, as a user's would be set.
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The probe stops listening when it leaves
        // scope at the end of this block.
        probe.listen(QHostAddress::LocalHost, 0);
        DCMListenerSettings listener = Settings::loadListenerSettings(application.defaults());
        listener.port = probe.serverPort();
        Settings::saveListenerSettings(listener, application.defaults());
    }

    // Shared ownership lets the caller's ShownScreen keep the controller and both study windows
    // alive while the picture is taken.
    auto shown = std::make_shared<ShownDashboard>();
    // The content factory captures a plain pointer, not the shared pointer. The controller is
    // owned by shown, so holding the shared pointer here would form a cycle and never be released.
    shown->controller = std::make_unique<DashboardWindowController>(
        [&application, shown = shown.get()] {
            // The two callbacks passed to WindowServices::dashboard open the local and cloud study
            // windows held in shown.
            return std::make_unique<DashboardView>(
                WindowServices::dashboard(
                    application, [shown] { shown->localStudies.show(); }, [shown] { shown->cloudStudies.show(); }));
        },
        [&application](QMenuBar& bar) {
            // The menu bar is filled from the application's own services and the standard alerts.
            GatewayApplicationMenu::fill(bar,
                                         {.notifications = application.notifications(),
                                          .store = application.store(),
                                          .settings = application.settings(),
                                          .auth = application.authViewModel(),
                                          .alerts = GatewayAlerts::standard()},
                                         true);
        });
    // The window only exists after show; the content starts its requests at this point.
    shown->controller->show();
    QMainWindow& window = *shown->controller->window();

    // The picture waits for the figures the content asked for when it was shown: the counts, the
    // chart, the listener, the account, the cloud's ping and its storage figures.
    GatewayAppState& state = application.appState();
    // Both cards are needed: the status card holds the cloud ping, and the sent-items card holds
    // the storage share.
    auto* statusCard = window.findChild<StatusCard*>();
    auto* sentItems = window.findChild<SentItemsCard*>();
    if (!statusCard || !sentItems)
        qFatal("The dashboard lacks its cards");
    // The ping must have finished at least once and report the wanted online state. When signed
    // in, the storage share must also be above zero, meaning the scripted storage reply has
    // arrived. When signed out, no storage is requested, so none is awaited.
    const auto cloudSettled = [&] {
        const BrivelCloudStatusViewModel& ping = statusCard->model().cloudStatus();
        const bool storageKnown = !wanted.workplace || sentItems->model().usedFraction() > 0;
        return !ping.isChecking() && ping.lastCheckedAt().has_value() && ping.isOnline() == wanted.cloudOnline && storageKnown;
    };
    // Every asynchronous figure must match the wanted state: the image count (the fixture's
    // recorded total with traffic, otherwise 0), a non-empty chart when there is traffic, the
    // cloud, the listener, the sign-in state, and no account check still running.
    const auto settled = [&] {
        const bool counted = state.counters()->receivedImagesCount() == (wanted.traffic ? ScreenFixture::recordedImages : 0);
        const bool charted = !wanted.traffic || total(state.transferChart()->transferReceivedSeries()) > 0;
        return counted && charted && cloudSettled() && state.listener()->isDimseListening() == wanted.listening
            && application.authViewModel().isSignedIn() == wanted.workplace.has_value()
            && !application.authViewModel().isChecking() && !application.authViewModel().refreshInFlight();
    };
    // On timeout, the wanted and actual values are printed side by side so the figure that did not
    // settle can be seen.
    if (!eventually(settled))
        qFatal("The dashboard's figures did not settle (wanted listening %d, signed in %d): %lld images, %lld charted, listening %d, signed in %d, checking %d",
               int(wanted.listening), int(wanted.workplace.has_value()), state.counters()->receivedImagesCount(), total(state.transferChart()->transferReceivedSeries()),
               int(state.listener()->isDimseListening()), int(application.authViewModel().isSignedIn()),
               int(application.authViewModel().isChecking()));
    // The storage rings sweep to their shares: the picture shows them at rest, as a user sees them.
    const auto ringsAtRest = [&window] {
        // A ring is at rest when its drawn fraction equals its target clamped to the ring's range.
        // Exact equality means the sweep reached its final value rather than just coming close.
        for (const StorageUsageRing* ring : window.findChildren<StorageUsageRing*>()) {
            if (ring->drawnFraction() != StorageUsageRing::clampedFraction(ring->usedFraction()))
                return false;
        }
        return true;
    };
    if (!eventually(ringsAtRest))
        qFatal("The dashboard's storage rings did not come to rest");
    // Pending layout and paint events are run so the picture shows the settled figures.
    QApplication::processEvents();
    // The read-out is shown last, after the chart's data is known, because the hover sweep needs
    // the drawn points.
    if (wanted.showReadOut)
        showReadOut(window);
    // The keep-alive is the shared ShownDashboard. Releasing it destroys the controller and then
    // the study windows.
    return {shown, &window};
}

const QSize dashboard{1180, 860 + 19};
// These texts appear on every dashboard screen; each entry below adds its own with operator+.
const QStringList always = {QStringLiteral("Brivel Gateway"),      QStringLiteral("Operational overview"),
                            QStringLiteral("Dashboard"),           QStringLiteral("Logs"),
                            QStringLiteral("DIMSE Listener"),      QStringLiteral("Brivel Cloud Status"),
                            QStringLiteral("Received Items"),      QStringLiteral("Sent Items"),
                            QStringLiteral("Transfer Activity"),   QStringLiteral("View Logs"),
                            QStringLiteral("Preferences"),         QStringLiteral("Manual Upload"),
                            QStringLiteral("Studies"),             QStringLiteral("Images")};

// Each entry gives a group, a name, a window size, the texts expected on screen, and a builder
// that receives the shared fixture.
const ScreenRegistration dashboardScreens{{
    {QStringLiteral("dashboard"), QStringLiteral("keeps-running-alert"), QSize(257, 186),
     {QStringLiteral("Brivel Gateway Keeps Running"), QStringLiteral("OK")},
     [](ScreenFixture&) { return showAlert(AppDelegate::keepsRunningAlert()); }},
    {QStringLiteral("dashboard"), QStringLiteral("listener-error-alert"), QSize(276, 186),
     {QStringLiteral("DIMSE Listener Error"), QStringLiteral("OK"), QStringLiteral("Open Listener Settings")},
     [](ScreenFixture&) {
         // The alert is built directly from the delegate with a fixed error text; no listener is
         // started.
         return showAlert(AppDelegate::dimseErrorAlert(
             QStringLiteral("Failed to start DIMSE listener. Port 104 is below 1024, and this user may not open ports "
                            "below 1024. Choose port 1024 or above, or give Brivel Gateway the right to open low ports "
                            "(CAP_NET_BIND_SERVICE).")));
     }},
    {QStringLiteral("dashboard"), QStringLiteral("empty"), dashboard,
     always + QStringList{QStringLiteral("RUNNING"), QStringLiteral("READY"), QStringLiteral("Stop"),
                          QStringLiteral("Sign out")},
     [](ScreenFixture& fixture) { return showDashboard(fixture, {}); }},
    {QStringLiteral("dashboard"), QStringLiteral("day-of-traffic"), dashboard,
     always + QStringList{QStringLiteral("RUNNING"), QStringLiteral("READY")},
     [](ScreenFixture& fixture) { return showDashboard(fixture, {.traffic = true, .showReadOut = true}); }},
    {QStringLiteral("dashboard"), QStringLiteral("failures-unreachable"), dashboard,
     always + QStringList{QStringLiteral("UNREACHABLE"), QStringLiteral("Brivel Cloud Unreachable"),
                          QStringLiteral("Brivel Cloud answered with an error (503).")},
     [](ScreenFixture& fixture) { return showDashboard(fixture, {.cloudOnline = false, .traffic = true}); }},
    {QStringLiteral("dashboard"), QStringLiteral("cloud-failure-explained"), dashboard,
     always + QStringList{QStringLiteral("UNREACHABLE"), QStringLiteral("Brivel Cloud Unreachable"), longCloudMessage},
     [](ScreenFixture& fixture) {
         return showDashboard(fixture, {.cloudOnline = false, .traffic = true, .cloudMessage = longCloudMessage});
     }},
    {QStringLiteral("dashboard"), QStringLiteral("counts-not-refreshed"), dashboard,
     always + QStringList{QStringLiteral("The counts could not be refreshed. The last values are shown.")},
     [](ScreenFixture& fixture) {
         // The figures settle first with readable records; only then do the reads start to fail,
         // so the last good counts stay on screen.
         ShownScreen shown = showDashboard(fixture, {.traffic = true});
         fixture.setRecordReadsFail(true);
         // This waits for a refresh attempt made while reads fail, so that the failure flag is set
         // before the check below.
         awaitTask(fixture.application().appState().counters()->refreshCounts());
         if (!fixture.application().appState().counters()->refreshFailed())
             qFatal("The counts were read from a database that cannot be read");
         // Runs pending events so the refresh-failed notice is painted before the picture.
         QApplication::processEvents();
         // The images come back once the picture is taken, for the screens after this one.
         std::shared_ptr<void> restore(nullptr, [&fixture](void*) { fixture.setRecordReadsFail(false); });
         // A std::pair destroys its second member first, so the reads are restored before the
         // dashboard's keep-alive is released.
         return ShownScreen{std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(shown.keepAlive, restore),
                            shown.window};
     }},
    {QStringLiteral("dashboard"), QStringLiteral("listener-stopped"), dashboard,
     always + QStringList{QStringLiteral("STOPPED"), QStringLiteral("Start")},
     [](ScreenFixture& fixture) { return showDashboard(fixture, {.listening = false, .traffic = true}); }},
    {QStringLiteral("dashboard"), QStringLiteral("received-waiting"), dashboard,
     always + QStringList{QStringLiteral("21 received images could not be stored: the disk is full")},
     [](ScreenFixture& fixture) {
         // The notice is passed in through the prompts rather than caused by a full disk; the
         // expected text is the same string.
         return showDashboard(fixture, {.traffic = true,
                                        .receivedFilesWaiting = QStringLiteral(
                                            "21 received images could not be stored: the disk is full")});
     }},
    {QStringLiteral("dashboard"), QStringLiteral("signed-out"), dashboard,
     always + QStringList{QStringLiteral("SIGNED OUT"), QStringLiteral("Not signed in"), QStringLiteral("Sign in required"),
                          QStringLiteral("Sign in")},
     [](ScreenFixture& fixture) { return showDashboard(fixture, {.workplace = std::nullopt, .traffic = true}); }},
}};

} // namespace

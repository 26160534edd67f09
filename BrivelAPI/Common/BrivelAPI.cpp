/*
 * Holds the process-wide account state behind one mutex and starts the library's background
 * services. Every getter and setter locks the shared AccountState and copies values in or out. The
 * lazily made QObjects, the user stream and the push channel, live on the GUI thread and are
 * deleted there through deleteLater. start() configures logging and settles the signed-in user,
 * either at once or through a background load. It then starts the push channel and hands
 * reachability monitoring to the GUI thread, whose monitor reports through reachabilityReported().
 */
#include "BrivelAPI/Common/BrivelAPI.h"

#include "BrivelAPI/Common/BrvNetworkActivityLogger.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"

#include "KorUtils/Bundle/BundleInfo.h"
#include "KorUtils/Log.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QThread>

#include <QCoro/QCoroTask>

#include <exception>
#include <mutex>

namespace {

// One AccountState per process; mutex guards every other field, and each BrivelAPI accessor
// touches them only while holding it.
struct AccountState {
    std::mutex mutex;
    std::optional<BrvUser> loggedInUser;
    bool isInitialized = false;
    std::shared_ptr<BrvLoggedInUserSubject> loggedInUserChanged;
    std::optional<BrvConnectionType> currentConnectionType;
    QList<BrvFeature> featurePermissions;
    std::shared_ptr<BrvWebSocketManager> webSocketManager;
};

AccountState& state()
{
    // A function-local static is constructed on the first call, and that construction is
    // thread-safe in C++11 and later.
    static AccountState shared;
    return shared;
}

// A QObject of the library's own, made on the GUI thread's side whoever asks first, and released
// there later.
template <typename T>
std::shared_ptr<T> makeOnGuiThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    Q_ASSERT(application);
    auto* object = new T();   // owned by the shared pointer below
    // The object starts on the calling thread, so one made on a worker is moved to the
    // application's thread to receive its events there.
    if (object->thread() != application->thread())
        object->moveToThread(application->thread());
    // deleteLater defers deletion to the event loop of the object's thread, so the last owner may
    // drop it from any thread.
    return std::shared_ptr<T>(object, [](T* released) { released->deleteLater(); });
}

// Runs fn on the GUI thread: at once when called there, else queued.
template <typename Fn>
void onGuiThread(Fn fn)
{
    QCoreApplication* application = QCoreApplication::instance();
    Q_ASSERT(application);
    // A direct call on the GUI thread runs fn before this returns; from another thread it waits in
    // the application's event queue.
    QMetaObject::invokeMethod(application, std::move(fn),
                              QThread::currentThread() == application->thread() ? Qt::DirectConnection
                                                                                 : Qt::QueuedConnection);
}

BrvReachabilityStatus statusOf(QNetworkInformation::Reachability reachability,
                               QNetworkInformation::TransportMedium medium)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return BrvReachabilityStatus::unknown;
    case QNetworkInformation::Reachability::Disconnected:
    // Local means only the local network is reachable, which counts as no route to the internet.
    case QNetworkInformation::Reachability::Local:
        return BrvReachabilityStatus::notReachable;
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        // Site and Online both count as reachable; only a cellular medium is reported as cellular,
        // and any other medium, unknown included, as Ethernet or Wi-Fi.
        return medium == QNetworkInformation::TransportMedium::Cellular
            ? BrvReachabilityStatus::reachableOnCellular
            : BrvReachabilityStatus::reachableOnEthernetOrWiFi;
    }
    // Reached only for a reachability value outside the cases above.
    return BrvReachabilityStatus::unknown;
}

// GUI thread only. The system's monitor, loaded on the first call; none where the system has no
// backend for it, and then nothing is ever reported.
QNetworkInformation* reachabilityMonitor()
{
    // Evaluated once: a backend the host already loaded is reused, and a failed load stays nullptr
    // for every later call.
    static QNetworkInformation* const monitor = []() -> QNetworkInformation* {
        if (QNetworkInformation* loaded = QNetworkInformation::instance())
            return loaded;
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return nullptr;
        return QNetworkInformation::instance();
    }();
    return monitor;
}

// GUI thread only. Listens for the monitor's reports in place of an earlier listener, and reports
// the current status at once.
void startReachabilityMonitoring()
{
    QNetworkInformation* monitor = reachabilityMonitor();
    if (!monitor)
        return;
    static QMetaObject::Connection reachabilityChanged;
    static QMetaObject::Connection mediumChanged;
    // Disconnecting the previous connections first keeps repeated start() calls from stacking
    // duplicate reports; disconnecting a default connection does nothing.
    QObject::disconnect(reachabilityChanged);
    QObject::disconnect(mediumChanged);
    const auto report = [monitor] {
        BrivelAPI::reachabilityReported(statusOf(monitor->reachability(), monitor->transportMedium()));
    };
    // With monitor as the context object, report runs on the monitor's thread.
    reachabilityChanged = QObject::connect(monitor, &QNetworkInformation::reachabilityChanged, monitor, report);
    mediumChanged = QObject::connect(monitor, &QNetworkInformation::transportMediumChanged, monitor, report);
    report();
}

// The background load of the signed-in user: a failure of any kind is no user, and the host learns
// of it only so.
QCoro::Task<> loadLoggedInUser()
{
    std::optional<BrvUser> user;
    try {
        user = co_await BrvUserAPI::getUser();
    } catch (const std::exception&) {
        user.reset();
    }
    // The user is stored before it is sent, so a listener that reads loggedInUser() sees the new
    // value; isInitialized() turns true only after the send.
    BrivelAPI::setLoggedInUser(user);
    BrivelAPI::loggedInUserChanged()->send(BrivelAPI::loggedInUser());
    BrivelAPI::setIsInitialized(true);
}

} // namespace

bool BrivelAPI::isEnabled()
{
    return BundleInfo::main().string(QStringLiteral("BRIVEL_CLOUD")) == QStringLiteral("YES");
}

void BrivelAPI::start(BrvLogLevel logLevel)
{
    BrvNetworkActivityLogger::setLevel(logLevel);
    BrvNetworkActivityLogger::startLogging();

    // The token decides the path; the user load runs on its own, and the rest of start() does not
    // wait for it.
    if (NetworkSettings::token()) {
        loadLoggedInUser();   // runs on by itself; it catches everything
    } else {
        loggedInUserChanged()->send(std::nullopt);
        setIsInitialized(true);
    }

    webSocketManager()->start();
    // The monitor may only be touched on the GUI thread, so its start is routed there.
    onGuiThread([] { startReachabilityMonitoring(); });
}

std::optional<BrvUser> BrivelAPI::loggedInUser()
{
    std::lock_guard lock(state().mutex);
    return state().loggedInUser;
}

void BrivelAPI::setLoggedInUser(std::optional<BrvUser> user)
{
    std::lock_guard lock(state().mutex);
    state().loggedInUser = std::move(user);
}

bool BrivelAPI::isInitialized()
{
    std::lock_guard lock(state().mutex);
    return state().isInitialized;
}

void BrivelAPI::setIsInitialized(bool initialized)
{
    std::lock_guard lock(state().mutex);
    state().isInitialized = initialized;
}

std::shared_ptr<BrvLoggedInUserSubject> BrivelAPI::loggedInUserChanged()
{
    std::lock_guard lock(state().mutex);
    if (!state().loggedInUserChanged)
        state().loggedInUserChanged = makeOnGuiThread<BrvLoggedInUserSubject>();
    return state().loggedInUserChanged;
}

void BrivelAPI::setLoggedInUserChanged(std::shared_ptr<BrvLoggedInUserSubject> subject)
{
    std::shared_ptr<BrvLoggedInUserSubject> previous;   // released outside the lock
    std::lock_guard lock(state().mutex);
    // previous is declared before the lock, so the lock is released first and the old subject is
    // dropped afterwards.
    previous = std::exchange(state().loggedInUserChanged, std::move(subject));
}

std::optional<BrvConnectionType> BrivelAPI::currentConnectionType()
{
    std::lock_guard lock(state().mutex);
    return state().currentConnectionType;
}

void BrivelAPI::reachabilityReported(BrvReachabilityStatus status)
{
    std::optional<BrvConnectionType> connection;
    QString message = QStringLiteral("BrivelAPI Reachability: Not reachable or unknown");
    // unknown and notReachable both clear the connection kind.
    if (status == BrvReachabilityStatus::reachableOnEthernetOrWiFi) {
        connection = BrvConnectionType::ethernetOrWiFi;
        message = QStringLiteral("BrivelAPI Reachability: Now on Wi-Fi/Ethernet");
    } else if (status == BrvReachabilityStatus::reachableOnCellular) {
        connection = BrvConnectionType::cellular;
        message = QStringLiteral("BrivelAPI Reachability: Now on Cellular");
    }
    {
        std::lock_guard lock(state().mutex);
        state().currentConnectionType = connection;
    }
    // The line is written after the lock is released.
    Log::d(message, LogSite(QStringLiteral("startReachabilityMonitoring()"), QStringLiteral(__FILE__), __LINE__));
}

QList<BrvFeature> BrivelAPI::featurePermissions()
{
    std::lock_guard lock(state().mutex);
    return state().featurePermissions;
}

void BrivelAPI::setFeaturePermissions(QList<BrvFeature> features)
{
    std::lock_guard lock(state().mutex);
    state().featurePermissions = std::move(features);
}

bool BrivelAPI::hasAccess(BrvFeatureType to, BrvFeaturePermissionType permission,
                          std::optional<BrvFeaturePermissionType> excludedPermission)
{
    // featurePermissions() returns a copy, so the loop runs without holding the lock. With an
    // entry granting read and write, asking for read while excluding write skips that entry and
    // goes on to the next.
    for (const BrvFeature& entry : featurePermissions()) {
        if (entry.feature != to || !entry.permissions.contains(permission))
            continue;
        if (!excludedPermission || !entry.permissions.contains(*excludedPermission))
            return true;
    }
    return false;
}

std::shared_ptr<BrvWebSocketManager> BrivelAPI::webSocketManager()
{
    std::lock_guard lock(state().mutex);
    // Made lazily under the mutex, as the user stream is, so concurrent first calls share one
    // manager.
    if (!state().webSocketManager)
        state().webSocketManager = makeOnGuiThread<BrvWebSocketManager>();
    return state().webSocketManager;
}

void BrivelAPI::setWebSocketManager(std::shared_ptr<BrvWebSocketManager> manager)
{
    std::shared_ptr<BrvWebSocketManager> previous;   // released outside the lock
    std::lock_guard lock(state().mutex);
    // As with the user stream, the old manager is dropped only after the lock is released.
    previous = std::exchange(state().webSocketManager, std::move(manager));
}

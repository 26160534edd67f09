/*
 * Turns the application's sign-in, cloud, listener, counter and prompt state into what the tray
 * popover shows, and its buttons into requests to the application. The constructor routes every
 * source's change signal into the one changed signal, so a view rereads all the getters at once.
 * Each getter works its value out from those sources when it is called, and holds no copy of its
 * own. appear() refreshes the sources in a fixed order and starts their polls. Most actions emit
 * dismissRequested and then post a notification.
 */
#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"

#include "BrivelGateway/App/AboutPanel.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"
#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/App/FeedbackMail.h"
#include "BrivelGateway/App/FormattedCount.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorUtils/Log.h"

#include <QCoreApplication>
#include <QPointer>

// Uses the shared application services, AboutPanel::show for the About box, and the default
// Intervals: 30 seconds for the cloud poll and 60 for the sign-in poll.
BrivelGatewayMenuViewModel::BrivelGatewayMenuViewModel(QObject* parent)
    : BrivelGatewayMenuViewModel(Parts{GatewayAppState::shared(), BrivelAuthViewModel::shared(), Store::shared(),
                                       Settings::shared(), NotificationCenter::shared(), &AboutPanel::show, {}},
                                 parent)
{
}

// m_parts is declared before the two child pointers, so it has been moved in by the time the
// listener's initializer reads m_parts.store, m_parts.settings and m_parts.notifications. Both
// children have this object as parent and are deleted with it.
BrivelGatewayMenuViewModel::BrivelGatewayMenuViewModel(Parts parts, QObject* parent)
    : QObject(parent),
      m_parts(std::move(parts)),
      m_cloudStatus(new BrivelCloudStatusViewModel({}, this)),
      m_listener(new DimseListenerViewModel(m_parts.store, m_parts.settings, m_parts.notifications, this))
{
    connect(m_cloudStatus, &BrivelCloudStatusViewModel::changed, this, &BrivelGatewayMenuViewModel::changed);
    // Once the listener runs again, the failure flag is cleared, so the tooltip stops reporting a
    // failed start.
    connect(m_listener, &DimseListenerViewModel::changed, this, [this] {
        if (m_listener->isListening())
            m_listenerFailed = false;
        emit changed();
    });
    QPointer<BrivelGatewayMenuViewModel> self(this);
    // The callback captures a QPointer instead of this, so it holds no bare pointer to this
    // object.
    m_parts.notifications.addObserver(NotificationNames::storeListenerError, this, [self](const QVariantMap&) {
        onGuiThread(self, [](BrivelGatewayMenuViewModel& model) {
            // An error while a listener is running leaves the flag false. The flag is set only
            // when nothing is listening.
            model.m_listenerFailed = !model.m_listener->isListening();
            emit model.changed();
        });
    });
    connect(&m_parts.auth, &BrivelAuthViewModel::changed, this, &BrivelGatewayMenuViewModel::changed);
    connect(m_parts.appState.counters(), &RecordCounters::changed, this, &BrivelGatewayMenuViewModel::changed);
    connect(m_parts.appState.prompts(), &GatewayPrompts::changed, this, &BrivelGatewayMenuViewModel::changed);
}

BrivelGatewayMenuViewModel::~BrivelGatewayMenuViewModel() = default;

QCoro::Task<> BrivelGatewayMenuViewModel::appear()
{
    QPointer<BrivelGatewayMenuViewModel> self(this);
    // Set before any await, so signInForm() returns checking from the first paint, even before the
    // auth view model starts its own check.
    setAuthStatusLoading(true);

    // Each poll starts on the next turn of the event loop, so that the refresh awaited here is the
    // one that asks the cloud, and the poll's first round finds it under way and only schedules the next.
    BrivelCloudStatusViewModel* cloud = m_cloudStatus;
    const auto cloudInterval = m_parts.intervals.cloudPoll;
    QMetaObject::invokeMethod(cloud, [cloud, cloudInterval] { cloud->startPolling(cloudInterval); }, Qt::QueuedConnection);
    co_await cloud->refresh();
    if (!self)
        co_return;

    // These run only after the cloud refresh has finished. If the object was destroyed during that
    // wait, the return above skips them.
    m_listener->refresh();
    m_parts.appState.counters()->refreshCounts();   // the counters follow when the read is done

    BrivelAuthViewModel* auth = &m_parts.auth;
    const auto signInInterval = m_parts.intervals.signInPoll;
    QMetaObject::invokeMethod(auth, [auth, signInInterval] { auth->startPolling(signInInterval); }, Qt::QueuedConnection);
    try {
        co_await auth->refresh(false);
    } catch (const std::exception& error) {
        Log::error(error);
    }
    if (!self)
        co_return;
    setAuthStatusLoading(false);
}

void BrivelGatewayMenuViewModel::setAuthStatusLoading(bool loading)
{
    m_isAuthStatusLoading = loading;
    emit changed();
}

BrivelGatewayMenuViewModel::SignInForm BrivelGatewayMenuViewModel::signInForm() const
{
    // The loading flag comes before the auth state. For example, with loading false, auth not
    // checking and signedIn true, the result is signedIn.
    if (m_isAuthStatusLoading || m_parts.auth.isChecking())
        return SignInForm::checking;
    return m_parts.auth.state().signedIn ? SignInForm::signedIn : SignInForm::signedOut;
}

QString BrivelGatewayMenuViewModel::signInSymbol() const
{
    switch (signInForm()) {
    case SignInForm::checking:
        return {};
    case SignInForm::signedOut:
        return GatewaySymbols::lockFill;
    case SignInForm::signedIn:
        return GatewaySymbols::checkmarkCircleFill;
    }
    // Reached only by an enum value that no case covers.
    return {};
}

QColor BrivelGatewayMenuViewModel::signInSymbolColor() const
{
    switch (signInForm()) {
    case SignInForm::checking:
        return GatewayColors::white(0.7);
    case SignInForm::signedOut:
        return GatewayColors::yellow();
    case SignInForm::signedIn:
        return GatewayColors::green();
    }
    return {};
}

QString BrivelGatewayMenuViewModel::signInStatusText() const
{
    switch (signInForm()) {
    case SignInForm::checking:
        return checkingSignInText;
    case SignInForm::signedOut:
        return signInRequiredText;
    case SignInForm::signedIn: {
        // A displayName of "X" gives "Signed in as X". A missing or empty name gives "Signed in".
        const QString name = m_parts.auth.state().displayName.value_or(QString());
        return name.isEmpty() ? signedInText : signedInAsText + name;
    }
    }
    return {};
}

QString BrivelGatewayMenuViewModel::cloudSymbol() const
{
    // The checking state comes first, so a recheck shows the clockwise arrow even while the last
    // result was online.
    if (m_cloudStatus->isChecking())
        return GatewaySymbols::arrowClockwiseCircleFill;
    if (m_cloudStatus->isOnline())
        return GatewaySymbols::checkmarkCircleFill;
    return GatewaySymbols::exclamationmarkTriangleFill;
}

QColor BrivelGatewayMenuViewModel::cloudSymbolColor() const
{
    if (m_cloudStatus->isChecking())
        return GatewayColors::grey();
    if (m_cloudStatus->isOnline())
        return GatewayColors::green();
    return GatewayColors::red();
}

QString BrivelGatewayMenuViewModel::cloudStatusText() const
{
    return m_cloudStatus->statusText();
}

QString BrivelGatewayMenuViewModel::receivedImagesText() const
{
    return formattedCount(m_parts.appState.counters()->receivedImagesCount());
}

QString BrivelGatewayMenuViewModel::uploadedImagesText() const
{
    return formattedCount(m_parts.appState.counters()->syncedImagesCount());
}

QString BrivelGatewayMenuViewModel::uploadFailuresText() const
{
    return formattedCount(m_parts.appState.counters()->failedImagesCount());
}

bool BrivelGatewayMenuViewModel::isListening() const
{
    return m_listener->isListening();
}

QString BrivelGatewayMenuViewModel::listenerActionText() const
{
    return isListening() ? stopListenerText : startListenerText;
}

QString BrivelGatewayMenuViewModel::listenerStatusText() const
{
    return m_listener->statusText();
}

QString BrivelGatewayMenuViewModel::trayToolTip() const
{
    QString receiving;
    // With no listener and the flag false, the tooltip reads "Brivel Gateway", then "Not
    // receiving: the listener is stopped", then the waiting and failed counts, each on its own
    // line.
    if (m_listener->isListening())
        receiving = QStringLiteral("Receiving: listening on port %1").arg(m_listener->port());
    else if (m_listenerFailed)
        receiving = QStringLiteral("Not receiving: the listener failed to start");
    else
        receiving = QStringLiteral("Not receiving: the listener is stopped");
    // "Waiting" here means the not-synced count, which differs from the uploaded count shown in
    // the popover.
    const RecordCounters& counters = *m_parts.appState.counters();
    const QString uploads = QStringLiteral("%1 images waiting to upload, %2 failed")
                                .arg(formattedCount(counters.notSyncedImagesCount()), formattedCount(counters.failedImagesCount()));
    return QStringLiteral("Brivel Gateway\n") + receiving + QLatin1Char('\n') + uploads;
}

bool BrivelGatewayMenuViewModel::hasUpdateNotice() const
{
    return m_parts.appState.prompts()->updateBannerMessage().has_value();
}

QString BrivelGatewayMenuViewModel::updateMessage() const
{
    return m_parts.appState.prompts()->updateBannerText();
}

QString BrivelGatewayMenuViewModel::receivedFilesNotice() const
{
    return m_parts.appState.prompts()->receivedFilesWaitingText();
}

void BrivelGatewayMenuViewModel::setListening(bool wanted)
{
    // While setup is required, switching on brings the setup wizard instead.
    if (wanted && isGatewaySetupRequired(m_parts.settings))
        emit dismissRequested();
    m_listener->toggleListener(wanted);
}

void BrivelGatewayMenuViewModel::askForWindow(const QString& notification)
{
    // The popover goes before the notification is posted, so the window that answers it does not
    // open behind the popover's grab.
    emit dismissRequested();
    m_parts.notifications.post(notification);
}

void BrivelGatewayMenuViewModel::signIn()
{
    askForWindow(NotificationNames::openSignIn);
}

void BrivelGatewayMenuViewModel::manage()
{
    askForWindow(NotificationNames::openDashboard);
}

void BrivelGatewayMenuViewModel::signOut()
{
    // Starts the coroutine without awaiting it. The call returns at the first suspension, and
    // runSignOut handles its own errors.
    runSignOut();
}

QCoro::Task<> BrivelGatewayMenuViewModel::runSignOut()
{
    // A reference to the shared auth view model, which is used across the await and does not
    // depend on this object's members.
    BrivelAuthViewModel& auth = m_parts.auth;   // the application's: it outlives this object
    try {
        co_await auth.signOut();
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

void BrivelGatewayMenuViewModel::openDashboard()
{
    askForWindow(NotificationNames::openDashboard);
}

void BrivelGatewayMenuViewModel::checkForUpdates()
{
    askForWindow(NotificationNames::checkForUpdatesRequested);
}

void BrivelGatewayMenuViewModel::openPreferences()
{
    askForWindow(NotificationNames::openPreferences);
}

void BrivelGatewayMenuViewModel::openSetupWizard()
{
    askForWindow(NotificationNames::openSetupWizard);
}

void BrivelGatewayMenuViewModel::sendFeedback()
{
    // Unlike the window actions, this leaves the popover open and posts no notification.
    FeedbackMail::compose();
}

void BrivelGatewayMenuViewModel::reportBug()
{
    askForWindow(NotificationNames::openBugReport);
}

void BrivelGatewayMenuViewModel::showAbout()
{
    emit dismissRequested();
    // showAbout may be empty when a test supplies its own Parts, so it is checked before the call.
    if (m_parts.showAbout)
        m_parts.showAbout();
}

void BrivelGatewayMenuViewModel::quit()
{
    // Leaves the event loop. The polls and the open popover end with the application.
    QCoreApplication::quit();
}

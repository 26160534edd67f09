/*
 * Supplies the sent-items card's storage figures and the behaviour of its cloud action. A member
 * cloud-storage model provides the storage; it polls after appeared and also refreshes when the
 * application becomes active, when the dashboard window gains focus, and after each auth-state
 * notification. Opening the cloud while signed out sets m_pendingOpen and raises the sign-in
 * sheet. refreshAfterSignInChange then opens the cloud once a sign-in succeeds; signInSheetChanged
 * drops the open if the sheet closes while the user is still signed out. The static helpers turn
 * kilobytes and speeds into text, with noFigure standing for no meaningful value.
 */
#include "BrivelGateway/Dashboard/SentItemsCardViewModel.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Dashboard/GigabytesText.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Binary units: 5,242,880 KB is 5 GB before ::gigabytesText formats it.
constexpr double kilobytesPerGigabyte = 1024.0 * 1024.0;

} // namespace

SentItemsCardViewModel::SentItemsCardViewModel(GatewayPrompts& prompts, BrivelAuthViewModel& auth,
                                               NotificationCenter& notifications,
                                               std::function<void()> openCloudStudies,
                                               std::chrono::milliseconds pollInterval, QObject* parent)
    : QObject(parent),
      m_prompts(prompts),
      m_auth(auth),
      m_notifications(notifications),
      m_openCloudStudies(std::move(openCloudStudies)),
      m_pollInterval(pollInterval),
      m_sheetShown(prompts.showSignInSheet())
{
    connect(&m_cloudStorage, &BrivelCloudStorageLimitViewModel::changed, this, &SentItemsCardViewModel::changed);
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &SentItemsCardViewModel::changed);
    connect(&m_prompts, &GatewayPrompts::changed, this, &SentItemsCardViewModel::signInSheetChanged);
    // The observer captures a QPointer rather than this, so the callback can detect a model that
    // has already been deleted. The destructor removes the observer.
    QPointer<SentItemsCardViewModel> self(this);
    m_authObserver = m_notifications.addObserver(NotificationNames::authStateChanged, this, [self](const QVariantMap&) {
        onGuiThread(self, [](SentItemsCardViewModel& model) { model.refreshAfterSignInChange(); });
    });
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only a change to the active state refreshes; other state changes are ignored.
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // A null window, when focus leaves the application, is skipped; windowBecameActive
            // then compares the title against the dashboard's.
            if (window)
                windowBecameActive(window->title());
        });
    }
}

SentItemsCardViewModel::~SentItemsCardViewModel()
{
    m_notifications.removeObserver(m_authObserver);
}

bool SentItemsCardViewModel::isSignedIn() const
{
    return m_auth.isSignedIn();
}

void SentItemsCardViewModel::appeared()
{
    m_cloudStorage.startPolling(m_pollInterval);
    // Besides starting the polling, this fetches the figures at once.
    m_cloudStorage.refresh();
}

void SentItemsCardViewModel::applicationBecameActive()
{
    m_cloudStorage.refresh();
}

void SentItemsCardViewModel::windowBecameActive(const QString& title)
{
    if (title == DashboardWindowController::title)
        m_cloudStorage.refresh();
}

void SentItemsCardViewModel::openBrivelCloud()
{
    if (isSignedIn()) {
        // Clears any open still pending from an earlier press before opening.
        m_pendingOpen = false;
        emit changed();
        if (m_openCloudStudies)
            m_openCloudStudies();
        return;
    }
    m_pendingOpen = true;
    emit changed();
    m_prompts.setShowSignInSheet(true);
}

QCoro::Task<> SentItemsCardViewModel::refreshAfterSignInChange()
{
    // The coroutine can resume after the model has gone, so self is checked first, before any
    // member is read after the await.
    QPointer<SentItemsCardViewModel> self(this);
    co_await m_cloudStorage.refresh();
    // Stops when the model is gone, when no open is waiting, or when the refresh finds the user
    // still signed out.
    if (!self || !m_pendingOpen || !isSignedIn())
        co_return;
    m_pendingOpen = false;
    emit changed();
    if (m_openCloudStudies)
        m_openCloudStudies();
}

void SentItemsCardViewModel::signInSheetChanged()
{
    const bool shown = m_prompts.showSignInSheet();
    // Only a change from shown to hidden counts as a dismissal; a sheet that stays hidden does
    // not.
    const bool dismissed = m_sheetShown && !shown;
    m_sheetShown = shown;
    // Dismissed without signing in: a later sign-in by other means opens nothing.
    if (dismissed && !isSignedIn() && m_pendingOpen) {
        m_pendingOpen = false;
        emit changed();
    }
}

double SentItemsCardViewModel::usedFraction(const StorageUsage& usage)
{
    // Written as a negated comparison so that a NaN allowance also gives 0, as zero and negative
    // allowances do.
    if (!(usage.allowanceInKb > 0))
        return 0;
    // 3 GB used of 5 gives 0.6; 6 of 5 gives 1.2, which the clamp below makes 1.
    const double fraction = usage.usedInKb / usage.allowanceInKb;
    if (!(fraction > 0))
        return 0;
    return std::min(fraction, 1.0);
}

QString SentItemsCardViewModel::gigabytesText(double kilobytes)
{
    return ::gigabytesText(kilobytes / kilobytesPerGigabyte);
}

QString SentItemsCardViewModel::usedText(const StorageUsage& usage, bool signedIn)
{
    return signedIn ? gigabytesText(usage.usedInKb) : noFigure;
}

QString SentItemsCardViewModel::freeText(const StorageUsage& usage, bool signedIn)
{
    // The free figure is the allowance minus the used figure, passed on as it is, even when usage
    // exceeds the allowance.
    return signedIn ? gigabytesText(usage.allowanceInKb - usage.usedInKb) : noFigure;
}

QString SentItemsCardViewModel::storageTooltipText(const StorageUsage& usage, bool signedIn)
{
    if (!signedIn)
        return signedOutTooltip;
    return QStringLiteral("Used: %1\nFree: %2\nTotal: %3")
        .arg(gigabytesText(usage.usedInKb), gigabytesText(usage.allowanceInKb - usage.usedInKb),
             gigabytesText(usage.allowanceInKb));
}

QString SentItemsCardViewModel::uploadSpeedText(double speedMbps)
{
    // NaN is kept, while zero and negative speeds become 0. The next test then sends NaN and
    // anything under 0.1 to noFigure, because any comparison with NaN is false.
    const double speed = std::isnan(speedMbps) || speedMbps > 0 ? speedMbps : 0;
    if (!(speed >= 0.1))
        return noFigure;
    // Fewer decimals as the speed grows: 0.456 gives "0.46 Mbps", 12.34 gives "12.3 Mbps" and
    // 123.4 gives "123 Mbps".
    if (speed >= 100)
        return QString::asprintf("%.0f Mbps", speed);
    if (speed >= 10)
        return QString::asprintf("%.1f Mbps", speed);
    return QString::asprintf("%.2f Mbps", speed);
}

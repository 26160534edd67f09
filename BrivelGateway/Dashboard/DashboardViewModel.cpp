/*
 * Holds the dashboard's selected screen and carries out its commands. Tabs and View Logs change
 * the selection, which emits changed only when the screen actually changes. Preferences and Manual
 * Upload are handed to the notification center and the store. The sign-in flag is read and written
 * straight through the shared prompts, and a cached copy serves only to filter their changed
 * signal. Refreshes of counters, chart and storage are delegated to the shared state.
 */
#include "BrivelGateway/Dashboard/DashboardViewModel.h"

#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"

DashboardViewModel::DashboardViewModel(const DashboardServices& services, QObject* parent)
    : QObject(parent),
      m_state(services.state),
      m_store(services.store),
      m_notifications(services.notifications),
      m_showSignInSheet(services.state.prompts()->showSignInSheet())
{
    connect(m_state.prompts(), &GatewayPrompts::changed, this, [this] {
        const bool shown = m_state.prompts()->showSignInSheet();
        if (shown == m_showSignInSheet)
            return;   // the update banner changed
        m_showSignInSheet = shown;
        emit signInSheetChanged();
    });
}

QString DashboardViewModel::subtitle(Screen screen)
{
    switch (screen) {
    case Screen::overview:
        return overviewSubtitle;
    case Screen::logs:
        return logsSubtitle;
    }
    // Only a Screen value outside the enum's cases gets this empty subtitle.
    return {};
}

void DashboardViewModel::selectScreen(Screen screen)
{
    // Selecting the current screen again emits nothing.
    if (screen == m_selectedScreen)
        return;
    m_selectedScreen = screen;
    emit changed();
}

bool DashboardViewModel::showSignInSheet() const
{
    return m_state.prompts()->showSignInSheet();
}

void DashboardViewModel::setShowSignInSheet(bool show)
{
    // Emits nothing itself; signInSheetChanged follows through the prompts' changed connection
    // when the value actually differs.
    m_state.prompts()->setShowSignInSheet(show);
}

void DashboardViewModel::viewLogs()
{
    selectScreen(Screen::logs);
}

void DashboardViewModel::openPreferences()
{
    m_notifications.post(NotificationNames::openPreferences);
}

void DashboardViewModel::presentImportPanel()
{
    m_store.manualImportService().presentImportPanel();
}

QCoro::Task<> DashboardViewModel::contentShown()
{
    // Both start now, in this order, and read the database one after the other.
    QCoro::Task<> counts = m_state.counters()->refreshCounts();
    QCoro::Task<> series = m_state.transferChart()->rebuildTransferSeries();
    co_await std::move(counts);
    co_await std::move(series);
}

void DashboardViewModel::applicationBecameActive()
{
    m_state.storageUsage()->refreshStorageUsage();
}

void DashboardViewModel::windowBecameKey(const QString& windowTitle)
{
    // Any window with another title leaves the storage figures as they are.
    if (windowTitle == DashboardWindowController::title)
        m_state.storageUsage()->refreshStorageUsage();
}

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class GatewayAppState;
class NotificationCenter;
class Store;
struct DashboardServices;

// What the dashboard window's content shows and does beyond its cards: which of its two screens is
// selected (the overview at first), the subtitle and tabs that go with it, the buttons that ask for
// the Preferences window and the import panel, the sign-in sheet of the shared prompts, and the
// refreshes of the shared state when the content is shown, the application becomes active or the
// dashboard window becomes key. The header's title is the window's, DashboardWindowController::title.
// Lives on the GUI thread.
class DashboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Screen selectedScreen READ selectedScreen WRITE selectScreen NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool showSignInSheet READ showSignInSheet WRITE setShowSignInSheet NOTIFY signInSheetChanged)

public:
    enum class Screen { overview, logs };
    Q_ENUM(Screen)

    inline static const QString overviewSubtitle = QStringLiteral("Operational overview");
    inline static const QString logsSubtitle = QStringLiteral("Transfer event logs");
    inline static const QString viewLogsTitle = QStringLiteral("View Logs");
    inline static const QString preferencesTitle = QStringLiteral("Preferences");
    inline static const QString manualUploadTitle = QStringLiteral("Manual Upload");

    explicit DashboardViewModel(const DashboardServices& services, QObject* parent = nullptr);

    static QString subtitle(Screen screen);

    Screen selectedScreen() const { return m_selectedScreen; }
    void selectScreen(Screen screen);
    bool isSelected(Screen screen) const { return m_selectedScreen == screen; }
    QString subtitle() const { return subtitle(m_selectedScreen); }

    // Follows the shared prompts: any part of the application may raise it; closing the sheet clears it.
    bool showSignInSheet() const;
    void setShowSignInSheet(bool show);

    // "View Logs": the same as the Logs tab.
    Q_INVOKABLE void viewLogs();
    // "Preferences": posts "BrivelGateway.openPreferences".
    Q_INVOKABLE void openPreferences();
    // "Manual Upload": the store's import panel, whose choice is imported.
    Q_INVOKABLE void presentImportPanel();

    // The content was shown: the counters are read again and then the chart is rebuilt.
    QCoro::Task<> contentShown();
    // The storage figures are measured again.
    void applicationBecameActive();
    // The same, only when the window is the dashboard's, as its title tells; other windows change nothing.
    void windowBecameKey(const QString& windowTitle);

signals:
    void changed();
    void signInSheetChanged();

private:
    GatewayAppState& m_state;
    Store& m_store;
    NotificationCenter& m_notifications;
    Screen m_selectedScreen = Screen::overview;
    bool m_showSignInSheet = false;   // as last told, so that only its own changes are told
};

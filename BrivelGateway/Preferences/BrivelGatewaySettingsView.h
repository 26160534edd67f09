#pragma once

#include "BrivelGateway/Preferences/GatewaySettingsItem.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class BrivelAuthViewModel;
class NotificationCenter;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class Settings;
class Store;

// The content of the preferences window: a sidebar of settings categories beside the pane of the
// selected one, and a button that opens the setup wizard. A pane is built when its item becomes
// selected, so coming back to an item starts its pane over. Lives on the GUI thread.
class BrivelGatewaySettingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        BrivelAuthViewModel& auth;
        Store& store;
        Settings& settings;
        NotificationCenter& notifications;
    };

    static constexpr QSize minimumContentSize{860, 580};
    static constexpr int sidebarMinimumWidth = 210;
    static constexpr int sidebarIdealWidth = 220;
    static constexpr int sidebarMaximumWidth = 240;
    static constexpr int detailMinimumWidth = 540;
    static constexpr int detailMaximumWidth = 840;
    inline static const QString noSelectionText = QStringLiteral("Select a settings category.");
    inline static const QString setupWizardTitle = QStringLiteral("Setup Wizard…");

    // Starts on the account item.
    explicit BrivelGatewaySettingsView(Services services, QWidget* parent = nullptr);

    std::optional<GatewaySettingsItem> selection() const { return m_selection; }
    // Selecting the item already shown keeps its pane; none shows the hint instead of a pane.
    void setSelection(std::optional<GatewaySettingsItem> item);
    // Turns a preferences window that shows this view to the listener's settings.
    static void showListenerSettings(QWidget& window);
    // The pane the detail column shows; none while nothing is selected.
    QWidget* pane() const { return m_pane; }

private:
    QWidget* buildSidebar();
    QWidget* makePane(GatewaySettingsItem item);
    void showSelection();

    Services m_services;
    std::optional<GatewaySettingsItem> m_selection;
    QSplitter* m_split = nullptr;
    QListWidget* m_sidebar = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QLabel* m_noSelection = nullptr;
    QWidget* m_pane = nullptr;
};

#pragma once

#include <QString>

class BrivelAuthViewModel;
class GatewayAlerts;
class NotificationCenter;
class QMenuBar;
class Settings;
class Store;

// The application's menus in the dashboard's menu bar: "Brivel Gateway" with the About box and the
// preferences, and "Help" with feedback and the bug report. Where the desktop shows no tray icon the
// menus also carry what the tray's popover offers, so that nothing is out of reach. Used on the GUI thread.
class GatewayApplicationMenu {
public:
    GatewayApplicationMenu() = delete;

    struct Services {
        NotificationCenter& notifications;
        Store& store;
        Settings& settings;
        BrivelAuthViewModel& auth;
        GatewayAlerts& alerts;
    };

    inline static const QString applicationMenuTitle = QStringLiteral("Brivel Gateway");
    inline static const QString helpMenuTitle = QStringLiteral("Help");
    inline static const QString about = QStringLiteral("About Brivel Gateway");
    inline static const QString preferences = QStringLiteral("Preferences…");
    inline static const QString emailFeedback = QStringLiteral("Email feedback");
    inline static const QString reportBug = QStringLiteral("Report a bug");
    inline static const QString signIn = QStringLiteral("Sign in");
    inline static const QString signOut = QStringLiteral("Sign out");
    inline static const QString startListener = QStringLiteral("Start Listener");
    inline static const QString stopListener = QStringLiteral("Stop Listener");
    inline static const QString checkForUpdates = QStringLiteral("Check for Updates…");
    inline static const QString setupWizard = QStringLiteral("Setup Wizard…");
    inline static const QString quit = QStringLiteral("Quit Brivel Gateway");

    static void fill(QMenuBar& bar, const Services& services, bool withTrayActions);
};

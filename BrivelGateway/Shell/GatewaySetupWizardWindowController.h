#pragma once

#include "BrivelGateway/App/GatewayAlert.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class GatewayAlerts;
class NotificationCenter;
class QWidget;
class Settings;

// The setup wizard's window. A blocking wizard cannot be closed, neither by the window manager nor by
// the wizard's own dismiss action, while the first-time setup is still required. With a tray icon, whose
// menu quits the gateway, it has a title bar only; without one, its close button and the window
// manager's close ask whether to quit the gateway, since nothing else on screen can. Lives on the GUI thread.
class GatewaySetupWizardWindowController : public QObject {
    Q_OBJECT
public:
    // What the wizard's view is given. Both actions do nothing once the controller is gone.
    struct ContentContext {
        bool isBlockingPresentation = false;
        bool isTrayAvailable = true;                // the desktop shows tray icons
        std::function<void()> onCompleted;          // the wizard finished its apply step
        std::function<void()> onDismissRequested;   // the wizard's own close or cancel action
    };
    using ContentFactory = std::function<std::unique_ptr<QWidget>(const ContentContext&)>;

    inline static const QString title = QStringLiteral("Brivel Gateway Setup");
    // Title bar, close and minimise buttons; not resizable (its size is fixed).
    static constexpr Qt::WindowFlags closableFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
    // Title bar only.
    static constexpr Qt::WindowFlags blockingFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Title bar and close button, the one way to quit while setup is required on a desktop without a tray.
    static constexpr Qt::WindowFlags blockingFlagsWithoutTray = Qt::Window | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

    inline static const QString quitTitle = QStringLiteral("Quit Brivel Gateway?");
    inline static const QString quitMessage =
        QStringLiteral("Setup is not finished. It starts again the next time Brivel Gateway opens.");
    inline static const QString quitButton = QStringLiteral("Quit");
    // Asked when the user closes a blocking wizard on a desktop without a tray; Cancel is the default.
    static GatewayAlert quitAlert();

    // Uses Settings::shared(), NotificationCenter::shared(), message boxes and the desktop's own answer
    // about tray icons when none are given.
    explicit GatewaySetupWizardWindowController(ContentFactory content = {}, QObject* parent = nullptr);
    GatewaySetupWizardWindowController(ContentFactory content, Settings& settings, NotificationCenter& notifications,
                                       GatewayAlerts& alerts, std::function<bool()> isTrayAvailable,
                                       QObject* parent = nullptr);
    ~GatewaySetupWizardWindowController() override;

    // Shows the wizard. A blocking request replaces a closable wizard on screen with a blocking one; a
    // closable request leaves a blocking wizard on screen blocking. The window is placed anew each time.
    void present(bool blocking);
    // Whether a close request of the user may close the window.
    bool windowShouldClose() const;
    // A close request of the user (the close button, the window manager's close key): whether the
    // window closes. A blocking wizard without a tray asks whether to quit, and Quit ends the gateway.
    bool userRequestedClose();
    void onCompleted();
    void onDismissRequested();

    QWidget* window() const;
    bool isWindowVisible() const;
    bool isBlockingPresentation() const { return m_isBlockingPresentation; }

    // The wizard's size on a screen whose visible frame is given; a null frame stands for no screen,
    // measured as 1280 x 800.
    static QSize windowSize(const QRect& visibleFrame);

private:
    class Window;

    QRect referenceFrame() const;
    void recentre();
    Qt::WindowFlags blockingDecorations() const;
    void applyBlockingDecorations();
    void closeWindow();

    ContentFactory m_content;
    Settings& m_settings;
    NotificationCenter& m_notifications;
    GatewayAlerts& m_alerts;
    std::function<bool()> m_isTrayAvailable;
    std::unique_ptr<Window> m_window;
    bool m_isBlockingPresentation = false;
};

#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class NotificationCenter;
class QWidget;
class Settings;

// The setup wizard's window. A blocking wizard has a title bar only and cannot be closed, neither by
// the window manager nor by the wizard's own dismiss action, while the first-time setup is still
// required. Lives on the GUI thread.
class GatewaySetupWizardWindowController : public QObject {
    Q_OBJECT
public:
    // What the wizard's view is given. Both actions do nothing once the controller is gone.
    struct ContentContext {
        bool isBlockingPresentation = false;
        bool isTrayAvailable = true;                // the application shell says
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

    // Uses Settings::shared() and NotificationCenter::shared() when none are given.
    explicit GatewaySetupWizardWindowController(ContentFactory content = {}, QObject* parent = nullptr);
    GatewaySetupWizardWindowController(ContentFactory content, Settings& settings, NotificationCenter& notifications,
                                       QObject* parent = nullptr);
    ~GatewaySetupWizardWindowController() override;

    // Shows the wizard. A blocking request replaces a closable wizard on screen with a blocking one; a
    // closable request leaves a blocking wizard on screen blocking. The window is placed anew each time.
    void present(bool blocking);
    // Whether a close request of the user may close the window.
    bool windowShouldClose() const;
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
    void applyBlockingDecorations();
    void closeWindow();

    ContentFactory m_content;
    Settings& m_settings;
    NotificationCenter& m_notifications;
    std::unique_ptr<Window> m_window;
    bool m_isBlockingPresentation = false;
};

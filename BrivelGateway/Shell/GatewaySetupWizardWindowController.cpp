#include "BrivelGateway/Shell/GatewaySetupWizardWindowController.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/WindowKit/ReusableWindow.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

// Asks the controller before the user closes it through the window manager: not every window manager
// honours a window without a close button. The application's own closing, as when it quits, is not asked.
class GatewaySetupWizardWindowController::Window : public QWidget {
public:
    Window(Qt::WindowFlags flags, std::function<bool()> userRequestedClose)
        : QWidget(nullptr, flags), m_userRequestedClose(std::move(userRequestedClose))
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (event->spontaneous() && !m_userRequestedClose())
            event->ignore();
        else
            event->accept();
    }

private:
    std::function<bool()> m_userRequestedClose;
};

GatewaySetupWizardWindowController::GatewaySetupWizardWindowController(ContentFactory content, QObject* parent)
    : GatewaySetupWizardWindowController(std::move(content), Settings::shared(), NotificationCenter::shared(),
                                         GatewayAlerts::standard(), &QSystemTrayIcon::isSystemTrayAvailable, parent)
{
}

GatewaySetupWizardWindowController::GatewaySetupWizardWindowController(ContentFactory content, Settings& settings,
                                                                       NotificationCenter& notifications,
                                                                       GatewayAlerts& alerts,
                                                                       std::function<bool()> isTrayAvailable,
                                                                       QObject* parent)
    : QObject(parent),
      m_content(std::move(content)),
      m_settings(settings),
      m_notifications(notifications),
      m_alerts(alerts),
      m_isTrayAvailable(std::move(isTrayAvailable))
{
}

GatewayAlert GatewaySetupWizardWindowController::quitAlert()
{
    GatewayAlert alert = GatewayAlert::confirmation(quitTitle, quitMessage, quitButton);
    alert.defaultButton = 1;   // Return keeps the wizard open
    return alert;
}

GatewaySetupWizardWindowController::~GatewaySetupWizardWindowController() = default;

QSize GatewaySetupWizardWindowController::windowSize(const QRect& visibleFrame)
{
    const QSize frame = visibleFrame.isNull() ? QSize(1280, 800) : visibleFrame.size();
    return {std::min(std::max(frame.width() - 80, 720), 1040), std::min(std::max(frame.height() - 100, 520), 700)};
}

void GatewaySetupWizardWindowController::present(bool blocking)
{
    if (isWindowVisible()) {
        if (blocking && !m_isBlockingPresentation) {
            closeWindow();   // a closable wizard makes way for a blocking one
        } else {
            if (blocking)
                applyBlockingDecorations();
            recentre();
            ReusableWindow::bringForward(*m_window);
            return;
        }
    }
    ReusableWindow::dispose(std::move(m_window));
    m_isBlockingPresentation = blocking;

    QPointer<GatewaySetupWizardWindowController> self(this);
    const ContentContext context{.isBlockingPresentation = blocking,
                                 .isTrayAvailable = m_isTrayAvailable(),
                                 .onCompleted =
                                     [self] {
                                         if (self)
                                             self->onCompleted();
                                     },
                                 .onDismissRequested =
                                     [self] {
                                         if (self)
                                             self->onDismissRequested();
                                     }};
    // The new window is stored last, so its size comes from the active window's screen or the primary one.
    const QSize size = windowSize(ReusableWindow::visibleFrame(QApplication::activeWindow()));
    auto window = std::make_unique<Window>(blocking ? blockingDecorations() : closableFlags, [self] {
        return !self || self->userRequestedClose();
    });
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(title);
    window->setFixedSize(size);   // the minimum and the maximum
    WindowContentFactory content;
    if (m_content)
        content = [this, &context] { return m_content(context); };
    ReusableWindow::fillWith(*window, content);
    m_window = std::move(window);
    recentre();
    ReusableWindow::bringForward(*m_window);
}

bool GatewaySetupWizardWindowController::windowShouldClose() const
{
    return !m_isBlockingPresentation || !isGatewaySetupRequired(m_settings);
}

bool GatewaySetupWizardWindowController::userRequestedClose()
{
    if (windowShouldClose())
        return true;
    // With a tray icon its menu quits; without one nothing else on screen can while setup is required.
    // Quitting saves nothing: setup stays required and the wizard comes back at the next start.
    if (!m_isTrayAvailable() && m_alerts.runModal(quitAlert()) == 0)
        QCoreApplication::quit();
    return false;
}

void GatewaySetupWizardWindowController::onCompleted()
{
    m_isBlockingPresentation = false;
    closeWindow();
    m_notifications.post(NotificationNames::openDashboard);
}

void GatewaySetupWizardWindowController::onDismissRequested()
{
    if (m_isBlockingPresentation && isGatewaySetupRequired(m_settings))
        return;
    closeWindow();
}

QWidget* GatewaySetupWizardWindowController::window() const
{
    return m_window.get();
}

bool GatewaySetupWizardWindowController::isWindowVisible() const
{
    return m_window && m_window->isVisible();
}

QRect GatewaySetupWizardWindowController::referenceFrame() const
{
    if (isWindowVisible())
        return ReusableWindow::visibleFrame(m_window.get());
    return ReusableWindow::visibleFrame(QApplication::activeWindow());
}

void GatewaySetupWizardWindowController::recentre()
{
    const QRect frame = referenceFrame();
    const QSize size = windowSize(frame);
    m_window->setFixedSize(size);
    ReusableWindow::centre(*m_window, frame);
}

Qt::WindowFlags GatewaySetupWizardWindowController::blockingDecorations() const
{
    return m_isTrayAvailable() ? blockingFlags : blockingFlagsWithoutTray;
}

void GatewaySetupWizardWindowController::applyBlockingDecorations()
{
    // Changing the flags hides a window: only when they differ, and shown again by the caller.
    const Qt::WindowFlags flags = blockingDecorations();
    if (m_window->windowFlags() != flags)
        m_window->setWindowFlags(flags);
}

void GatewaySetupWizardWindowController::closeWindow()
{
    // The controller's own close: the window is not asked.
    if (m_window)
        m_window->hide();
}

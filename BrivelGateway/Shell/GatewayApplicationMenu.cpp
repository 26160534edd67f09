/*
 * Builds the application and Help menus on a menu bar. Most items only post a named notification,
 * leaving the work to whoever observes that name; About, Quit and the feedback mail act directly.
 * With tray actions the application menu also gains account, listener, update and setup-wizard
 * items, and the account and listener labels follow their view models' changed signals. The
 * lambdas keep references to the services' objects, so those objects must outlive the menu bar.
 */
#include "BrivelGateway/Shell/GatewayApplicationMenu.h"

#include "BrivelGateway/App/AboutPanel.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/App/FeedbackMail.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/PostGatewayNotification.h"
#include "BrivelGateway/Events/NotificationNames.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// The menu is the connection's context, so the posting stops with the menu; the action is returned
// so a caller can add a shortcut.
QAction* addPosting(QMenu& menu, const QString& text, const QString& name, NotificationCenter& notifications)
{
    return menu.addAction(text, &menu, [name, &notifications] { postGatewayNotification(name, notifications); });
}

// "Sign in" while signed out, "Sign out" while signed in.
void addAccountAction(QMenu& menu, const GatewayApplicationMenu::Services& services)
{
    QAction* account = menu.addAction(QString());
    BrivelAuthViewModel& auth = services.auth;
    // Run once now and again on every change, so the label is right before any signal arrives.
    const auto label = [account, &auth] {
        account->setText(auth.isSignedIn() ? GatewayApplicationMenu::signOut : GatewayApplicationMenu::signIn);
    };
    label();
    QObject::connect(&auth, &BrivelAuthViewModel::changed, account, label);
    NotificationCenter& notifications = services.notifications;
    // Signed-in state is read at click time, so the click acts on the current state, not on the
    // label's.
    QObject::connect(account, &QAction::triggered, &auth, [&auth, &notifications] {
        if (auth.isSignedIn())
            auth.signOut();   // reports its own failure in the view model
        else
            postGatewayNotification(NotificationNames::openSignIn, notifications);
    });
}

// "Start Listener" while stopped, "Stop Listener" while running.
void addListenerAction(QMenu& menu, const GatewayApplicationMenu::Services& services)
{
    // Parented to the menu, so it is deleted with it.
    auto* listener = new DimseListenerViewModel(services.store, services.settings, services.notifications, &menu);
    QAction* toggle = menu.addAction(QString());
    const auto label = [toggle, listener] {
        toggle->setText(listener->isListening() ? GatewayApplicationMenu::stopListener
                                                : GatewayApplicationMenu::startListener);
    };
    label();
    QObject::connect(listener, &DimseListenerViewModel::changed, toggle, label);
    // The listener's state is refreshed each time this menu is about to open, not only on the view
    // model's own changes.
    QObject::connect(&menu, &QMenu::aboutToShow, listener, &DimseListenerViewModel::refresh);
    // Asks for the opposite of the state at click time: a stopped listener starts and a running
    // one stops.
    QObject::connect(toggle, &QAction::triggered, listener,
                     [listener] { listener->toggleListener(!listener->isListening()); });
}

} // namespace

void GatewayApplicationMenu::fill(QMenuBar& bar, const Services& services, bool withTrayActions)
{
    NotificationCenter& notifications = services.notifications;
    QMenu* application = bar.addMenu(applicationMenuTitle);
    GatewayAlerts& alerts = services.alerts;
    application->addAction(about, application, [&alerts] { alerts.showAbout(AboutPanel::title, AboutPanel::text()); });
    application->addSeparator();
    // Ctrl+Comma is set on the returned action, so the shortcut works as the menu item does.
    addPosting(*application, preferences, NotificationNames::openPreferences, notifications)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // These items are added only when the caller asks, for a desktop with no tray to carry them.
    if (withTrayActions) {
        application->addSeparator();
        addAccountAction(*application, services);
        addListenerAction(*application, services);
        application->addSeparator();
        addPosting(*application, checkForUpdates, NotificationNames::checkForUpdatesRequested, notifications);
        addPosting(*application, setupWizard, NotificationNames::openSetupWizard, notifications);
        application->addSeparator();
        // Quit ends the event loop directly instead of posting a notification.
        application->addAction(quit, application, [] { QCoreApplication::quit(); });
    }

    // The Help menu is added whether or not tray actions are.
    QMenu* help = bar.addMenu(helpMenuTitle);
    help->addAction(emailFeedback, help, [] { FeedbackMail::compose(); });
    addPosting(*help, reportBug, NotificationNames::openBugReport, notifications);
}


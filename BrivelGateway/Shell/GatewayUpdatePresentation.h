#pragma once

#include "BrivelGateway/Shell/AppDelegate.h"
#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QObject>
#include <QString>

class GatewayAlerts;
class GatewayUpdaterService;
class GatewayVersionPolicyService;
class QWidget;

// What the user sees of the updates: starts the updater and then the version policy when the
// application shell starts its services, hands the user's checks to the updater, shows the version
// policy's alerts through the application's alerts, and shows the update dialog when a check the
// user asked for begins (one at a time: a later check brings the open one forward). Lives on the
// GUI thread.
class GatewayUpdatePresentation : public QObject {
    Q_OBJECT
public:
    GatewayUpdatePresentation(GatewayUpdaterService& updater, GatewayVersionPolicyService& versionPolicy,
                              GatewayAlerts& alerts, QObject* parent = nullptr);
    ~GatewayUpdatePresentation() override;

    // The application shell's options with its start of the update services and its update checks.
    AppDelegate::Options delegateOptions();

    void startUpdateServices();
    void checkForUpdates(const QString& reason);
    // The update dialog once a check has shown it.
    QWidget* dialog() const { return m_dialog.window(); }

private:
    void showDialog();

    GatewayUpdaterService& m_updater;
    GatewayVersionPolicyService& m_versionPolicy;
    ReusableWindow m_dialog;
};

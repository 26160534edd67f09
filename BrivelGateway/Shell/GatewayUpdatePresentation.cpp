/*
 * Connects the update services to the user interface: the constructor gives the version policy an
 * alert presenter and opens the dialog on the updater's updateCheckShown signal, while
 * delegateOptions gives the application shell callbacks into this object.
 */
#include "BrivelGateway/Shell/GatewayUpdatePresentation.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/Updates/GatewayUpdateCheckView.h"
#include "BrivelGateway/Updates/GatewayUpdaterService.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"

GatewayUpdatePresentation::GatewayUpdatePresentation(GatewayUpdaterService& updater,
                                                     GatewayVersionPolicyService& versionPolicy, GatewayAlerts& alerts,
                                                     QObject* parent)
    : QObject(parent), m_updater(updater), m_versionPolicy(versionPolicy)
{
    // The presenter keeps the alerts by reference and shows each policy alert as a warning,
    // whatever style the policy set; the destructor clears it for that reason.
    m_versionPolicy.setAlertPresenter([&alerts](GatewayAlert alert) -> QCoro::Task<qsizetype> {
        alert.style = QMessageBox::Warning;
        co_return alerts.runModal(alert);
    });
    connect(&m_updater, &GatewayUpdaterService::updateCheckShown, this, &GatewayUpdatePresentation::showDialog);
}

GatewayUpdatePresentation::~GatewayUpdatePresentation()
{
    m_versionPolicy.setAlertPresenter({});   // the alerts may go before the version policy
}

AppDelegate::Options GatewayUpdatePresentation::delegateOptions()
{
    AppDelegate::Options options;
    // Both callbacks capture this, so the options must not run after this object is destroyed.
    options.startUpdateServices = [this] { startUpdateServices(); };
    options.checkForUpdates = [this](const QString& reason) { checkForUpdates(reason); };
    return options;
}

void GatewayUpdatePresentation::startUpdateServices()
{
    m_updater.start();   // first: the version policy's critical prompt asks the updater for a check
    m_versionPolicy.start();
}

void GatewayUpdatePresentation::checkForUpdates(const QString& reason)
{
    m_updater.checkForUpdates(reason);
}

void GatewayUpdatePresentation::showDialog()
{
    // The factory reads the updater's current check, so a check must exist before the signal
    // arrives.
    m_dialog.show([this] { return GatewayUpdateCheckView::makeWindow(*m_updater.updateCheck()); });
}

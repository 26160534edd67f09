#include "BrivelGateway/App/BrivelMDStoreLink.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/GatewaySignInView.h"
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"
#include "BrivelGateway/Dashboard/DashboardView.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/GatewayError.h"
#include "BrivelGateway/Preferences/BrivelGatewaySettingsView.h"
#include "BrivelGateway/Preferences/BugReportView.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardView.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"
#include "BrivelGateway/Shell/AppDelegate.h"
#include "BrivelGateway/Shell/BundledDicomDictionary.h"
#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/Shell/GatewayStartFailure.h"
#include "BrivelGateway/Shell/GatewayUpdatePresentation.h"
#include "BrivelGateway/Shell/SingleInstanceChannel.h"
#include "BrivelGateway/Shell/SingleInstanceLock.h"
#include "BrivelGateway/Shell/TerminationSignals.h"
#include "BrivelGateway/Shell/WindowServices.h"
#include "BrivelGateway/WindowKit/GatewayLook.h"
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"
#include "KorDCMCore/DicomToolkitLog.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Log.h"
#include "KorUtils/Version.h"

#include <QApplication>
#include <QIcon>
#include <QScopeGuard>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Checked before Qt looks for a platform, which would end the process with a text about plugins.
bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasGraphicalSession()) {
        std::fputs("BrivelGateway needs a graphical session: no display was found.\n", stderr);
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    BundledDicomDictionary::use();   // before the first thread starts
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);   // the tray icon keeps the gateway running
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brivel-gateway.svg")));
    GatewayLook::apply(application);
    DicomToolkitLog::setUp();
    // A logout or a service stop ends the gateway as its own Quit does, also while it starts: the
    // signal waits for an event loop instead of ending the process where it stands. Until the start is
    // past its failures the gateway's own loop does not run, and the loop that does is a start failure's
    // alert waiting for the user: a stop ends it, and the gateway, as the alert's Quit does (exit code 1).
    bool pastStartFailures = false;
    const TerminationSignals termination([&pastStartFailures] {
        if (pastStartFailures)
            QCoreApplication::quit();
        else
            QCoreApplication::exit(1);
    });

    // Two instances would share one database and one storage folder: a second start shows the
    // running one's dashboard instead. A folder the lock cannot be made in is no second instance.
    std::unique_ptr<SingleInstanceLock> instanceLock;
    try {
        instanceLock = SingleInstanceLock::acquire();
    } catch (const SingleInstanceLock::FolderError& error) {
        return GatewayStartFailure::report(QString::fromStdString(error.what()), GatewayAlerts::standard());
    }
    if (!instanceLock) {
        if (SingleInstanceChannel::askToShowDashboard())
            return 0;
        Log::d(QStringLiteral("BrivelGateway is already running for this user, but it could not be reached."));
        return 1;
    }

    // Every service, in the order they depend on each other; gone in reverse when main() returns. A
    // database that cannot be opened or is damaged is left as it is, and nothing is received without it.
    std::unique_ptr<GatewayApplication> gateway;
    std::optional<QString> startFailure;
    try {
        gateway = std::make_unique<GatewayApplication>();
    } catch (const std::exception& error) {   // the database's, the storage folder's
        startFailure = QString::fromStdString(error.what());
    }
    if (startFailure)
        return GatewayStartFailure::report(*startFailure, GatewayAlerts::standard());
    pastStartFailures = true;
    // The database's whole check runs while the gateway starts: damage found then ends it as above,
    // the database untouched and what was received meanwhile left in the incoming folder. The windows
    // may be open by then: its alert waits until they, the tray icon and the single-instance channel,
    // all made below, are gone, so that it is alone on screen and nothing opens behind it.
    std::optional<QString> damage;
    const auto reportDamage = qScopeGuard([&damage, &pastStartFailures] {
        if (!damage)
            return;
        pastStartFailures = false;   // the gateway's loop is over: a stop ends the alert
        GatewayStartFailure::report(*damage, GatewayAlerts::standard());
    });
    gateway->notifications().addObserver(NotificationNames::localDatabaseDamaged, &application,
                                         [&damage](const QVariantMap& userInfo) {
                                             damage = userInfo.value(NotificationNames::messageKey).toString();
                                             QCoreApplication::exit(1);
                                         });
    if (const std::optional<qint64> recovered = gateway->database().recoveredFromStoredFiles(); recovered && *recovered > 0)
        Log::d(QStringLiteral("The local database was made again from %1 stored files.").arg(*recovered));
    Log::d(AppInfo::name() + QLatin1Char(' ') + Version::version());

    GatewayUpdatePresentation updates(gateway->updaterService(), gateway->versionPolicyService(),
                                      GatewayAlerts::standard());
    // The study windows the dashboard's cards open, gone after the dashboard that refers to them.
    LocalStudiesWindowController localStudies(LocalStudiesWindowController::screen(WindowServices::localBrowser(*gateway)));
    BrivelCloudStudiesWindowController cloudStudies(
        BrivelCloudStudiesWindowController::screen(WindowServices::cloudBrowser(*gateway)));
    AppDelegate::Options options = updates.delegateOptions();
    options.dashboardContent = [&gateway, &localStudies, &cloudStudies] {
        const DashboardServices services = WindowServices::dashboard(
            *gateway, [&localStudies] { localStudies.show(); }, [&cloudStudies] { cloudStudies.show(); });
        return std::make_unique<DashboardView>(services,
                                               GatewaySignInView::presenter(services.auth, *services.state.prompts()));
    };
    options.setupWizardContent = [&gateway](const GatewaySetupWizardWindowController::ContentContext& context) {
        GatewayApplication& application = *gateway;
        auto model = std::make_unique<GatewaySetupWizardViewModel>(
            GatewaySetupWizardViewModel::Services{application.settings(), application.store(), application.authViewModel()},
            GatewaySetupWizardViewModel::Options{});
        return std::make_unique<GatewaySetupWizardView>(
            std::move(model), application.authViewModel(), application.notifications(),
            GatewaySetupWizardView::Options{.brivelMDAppStoreURL = BrivelMDStoreLink::url(),
                                            .isBlockingPresentation = context.isBlockingPresentation,
                                            .isTrayAvailable = context.isTrayAvailable,
                                            .onCompleted = context.onCompleted,
                                            .onDismissRequested = context.onDismissRequested});
    };
    options.preferencesContent = [&gateway]() -> std::unique_ptr<QWidget> {
        GatewayApplication& application = *gateway;
        return std::make_unique<BrivelGatewaySettingsView>(BrivelGatewaySettingsView::Services{
            application.authViewModel(), application.store(), application.settings(), application.notifications()});
    };
    options.showListenerSettings = &BrivelGatewaySettingsView::showListenerSettings;
    options.bugReportContent = [](std::function<void()> onClose) -> std::unique_ptr<QWidget> {
        auto model = std::make_unique<GatewayBugReportViewModel>(std::make_shared<BrvBugReportAPI>());
        return std::make_unique<BugReportView>(std::move(model), std::move(onClose));
    };
    AppDelegate delegate(AppDelegate::Services::of(*gateway), std::move(options));
    delegate.applicationDidFinishLaunching();
    SingleInstanceChannel channel(gateway->notifications());
    if (!channel.listen())
        Log::d(QStringLiteral("Warning: a second start cannot reach this one: its socket cannot be made: ")
               + channel.errorString());
    return application.exec();
}

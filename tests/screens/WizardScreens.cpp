// The setup wizard's pages as a new user meets them, over the fixture's application, with their main
// errors: the listener's port held by another program, an incoming folder nothing can be written to,
// the summary with a failed check; the account page signed out and signed in while the cloud's terms
// are checked; and the first page of the exported summary as a PDF reader shows it. Each draws with a
// model of its own and without the wizard's movements.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/SetupWizard/GatewaySetupAccountPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPDF.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardView.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

namespace {

// Readable by all, writable by none, root included: the kernel's process folder.
const QString unwritableFolder = QStringLiteral("/proc");

struct ShownWizard {
    std::unique_ptr<QTcpServer> busyPort;
    std::unique_ptr<GatewaySetupWizardView> view;
};

struct WizardState {
    GatewaySetupStep step = GatewaySetupStep::welcome;
    std::optional<QString> workplace = std::nullopt;   // signed out
    bool holdPort = false;
    std::optional<QString> folder = std::nullopt;
    bool checkingTerms = false;
    bool isTrayAvailable = true;
    bool skipped = false;   // "Skip for now" pressed
};

void signIn(ScreenFixture& fixture, const std::optional<QString>& workplace)
{
    BrivelAuthViewModel& auth = fixture.application().authViewModel();
    // A check the previous screen started would otherwise finish with the previous account.
    if (!eventually([&auth] { return !auth.refreshInFlight(); }))
        qFatal("The account check of the previous screen did not end");
    fixture.signIn(workplace);
    awaitTask(auth.refresh(true));
}

std::unique_ptr<GatewaySetupWizardView> makeWizard(GatewayApplication& application, bool isTrayAvailable = true)
{
    auto model = std::make_unique<GatewaySetupWizardViewModel>(
        GatewaySetupWizardViewModel::Services{application.settings(), application.store(), application.authViewModel()},
        GatewaySetupWizardViewModel::Options{std::chrono::hours(1), {}});
    return std::make_unique<GatewaySetupWizardView>(
        std::move(model), application.authViewModel(), application.notifications(),
        GatewaySetupWizardView::Options{.brivelMDAppStoreURL = QUrl(QStringLiteral("https://brivel.cloud/brivel-md")),
                                        .isBlockingPresentation = true,
                                        .isTrayAvailable = isTrayAvailable,
                                        .onCompleted = {},
                                        .onDismissRequested = {},
                                        .chooseFolder = {},
                                        .chooseSaveLocation = {},
                                        .now = {},
                                        .animations = GatewaySetupWizardAnimations::none()});
}

ShownScreen showWizard(ScreenFixture& fixture, const WizardState& wanted)
{
    signIn(fixture, wanted.workplace);
    auto shown = std::make_shared<ShownWizard>();
    shown->view = makeWizard(fixture.application(), wanted.isTrayAvailable);
    GatewaySetupWizardViewModel& wizard = shown->view->viewModel();
    if (wanted.holdPort) {
        shown->busyPort = std::make_unique<QTcpServer>();
        shown->busyPort->listen(QHostAddress::Any, 0);
        wizard.updatePortText(QString::number(shown->busyPort->serverPort()));
    } else {
        QTcpServer probe;   // a port nothing listens on, as the system gives one
        probe.listen(QHostAddress::LocalHost, 0);
        wizard.updatePortText(QString::number(probe.serverPort()));
        probe.close();
    }
    if (wanted.folder)
        wizard.setDestinationFolder(wanted.folder);
    wizard.checkPortAvailabilityNow();
    wizard.refreshValidation(false, true);
    wizard.setStep(wanted.step);
    if (wanted.step == GatewaySetupStep::summary)
        wizard.refreshValidation(true, true);   // as arriving there does
    if (!eventually([&wizard] { return !wizard.isCheckingFolderAccess(); }))   // the folder's answer is shown
        qFatal("The folder check did not end");
    shown->view->setCheckingTerms(wanted.checkingTerms);
    if (wanted.skipped)
        shown->view->accountPage()->skipButton()->click();
    shown->view->resize(1040, 700);
    shown->view->show();
    // Rows made for this state are laid out once their own layout requests have been handled.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
    return {shown, shown->view.get()};
}

// The first page of the exported summary, as pdftoppm draws it at one pixel per point.
ShownScreen showSummaryPDF(ScreenFixture& fixture)
{
    signIn(fixture, std::nullopt);
    const std::unique_ptr<GatewaySetupWizardView> wizard = makeWizard(fixture.application());
    QTcpServer probe;   // a port nothing listens on, as the system gives one
    probe.listen(QHostAddress::LocalHost, 0);
    wizard->viewModel().updatePortText(QString::number(probe.serverPort()));
    probe.close();
    wizard->viewModel().setStep(GatewaySetupStep::summary);
    wizard->viewModel().refreshValidation(true, true);
    if (!eventually([&wizard] { return !wizard->viewModel().isCheckingFolderAccess(); }))
        qFatal("The folder check did not end");
    const QDateTime exportedAt(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    QString failure;
    const QByteArray pdf = GatewaySetupSummaryPDF::data(wizard->viewModel().summaryText(exportedAt), failure);
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("summary.pdf"));
    if (pdf.isEmpty() || GatewaySetupSummaryPDF::write(pdf, document))
        qFatal("The summary could not be exported: %s", qPrintable(failure));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        qFatal("pdftoppm is missing (poppler-utils)");
    const QString picture = folder.filePath(QStringLiteral("page"));
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                            document, picture});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        qFatal("pdftoppm failed: %s", render.readAllStandardError().constData());
    auto page = std::make_shared<QLabel>();
    page->setPixmap(QPixmap(picture + QStringLiteral(".png")));
    page->setFixedSize(595, 842);
    page->show();
    return {page, page.get()};
}

// The footer's Back button is on every page.
QStringList texts(const QStringList& more)
{
    return QStringList{QStringLiteral("Back")} + more;
}

ScreenState wizardScreen(const QString& state, const QStringList& mainTexts, const WizardState& wanted)
{
    return {QStringLiteral("wizard"), state, QSize(1040, 700), texts(mainTexts),
            [wanted](ScreenFixture& fixture) { return showWizard(fixture, wanted); }};
}

using Step = GatewaySetupStep;

const ScreenRegistration wizardScreens{{
    wizardScreen(QStringLiteral("welcome"), {QStringLiteral("Continue"), QStringLiteral("What this wizard configures")},
                 {.step = Step::welcome}),
    wizardScreen(QStringLiteral("listener"),
                 {QStringLiteral("Connection Settings"), QStringLiteral("Listener Endpoint"), QStringLiteral("Copy")},
                 {.step = Step::listener}),
    wizardScreen(QStringLiteral("listener-busy-port"), {QStringLiteral("Use Next Available Port")},
                 {.step = Step::listener, .holdPort = true}),
    wizardScreen(QStringLiteral("local-files"), {QStringLiteral("Storage Location"), QStringLiteral("Retention Policy")},
                 {.step = Step::localFiles}),
    wizardScreen(QStringLiteral("local-files-unwritable"),
                 {QStringLiteral("Checks"),
                  QStringLiteral("Selected folder is not writable. Choose a different folder or restore defaults."),
                  QStringLiteral("Fix")},
                 {.step = Step::localFiles, .folder = unwritableFolder}),
    wizardScreen(QStringLiteral("account-signed-out"),
                 {QStringLiteral("Sign in now"), QStringLiteral("Skip for now"), QStringLiteral("Not connected"),
                  QStringLiteral("Open Brivel MD")},
                 {.step = Step::brivelAccount}),
    // Without a tray the dashboard's menu carries the tray's actions, and the texts say so.
    wizardScreen(QStringLiteral("welcome-without-tray"),
                 {QStringLiteral("You can rerun this wizard any time from Preferences or the dashboard's Brivel "
                                 "Gateway menu.")},
                 {.step = Step::welcome, .isTrayAvailable = false}),
    wizardScreen(QStringLiteral("account-skipped-without-tray"),
                 {QStringLiteral("You can sign in later from the dashboard's Brivel Gateway menu or Preferences."),
                  QStringLiteral("Signing in is optional for setup completion. You can sign in later from the "
                                 "dashboard's Brivel Gateway menu or Preferences.")},
                 {.step = Step::brivelAccount, .isTrayAvailable = false, .skipped = true}),
    wizardScreen(QStringLiteral("account-signed-in"),
                 {QStringLiteral("Account Connected"), QStringLiteral("Connected"),
                  QStringLiteral("Use Different Account"), QStringLiteral("Checking Brivel Cloud Terms & Conditions…")},
                 {.step = Step::brivelAccount, .workplace = QStringLiteral("Radiology"), .checkingTerms = true}),
    wizardScreen(QStringLiteral("summary"),
                 {QStringLiteral("Finish Setup"), QStringLiteral("Preflight Checks"), QStringLiteral("Ready to Apply")},
                 {.step = Step::summary}),
    wizardScreen(QStringLiteral("summary-failed-check"),
                 {QStringLiteral("Finish Setup"), QStringLiteral("Fix"), QStringLiteral("Not Ready to Apply")},
                 {.step = Step::summary, .folder = unwritableFolder}),
    {QStringLiteral("wizard"), QStringLiteral("summary-pdf"), QSize(595, 842), {}, &showSummaryPDF},
}};

} // namespace

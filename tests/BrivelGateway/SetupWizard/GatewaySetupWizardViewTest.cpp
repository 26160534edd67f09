/*
 * Drives the setup wizard's window, its step rail and its summary PDF export through GoogleTest,
 * over a real store and a scripted loopback cloud. Each view comes from makeView, whose callbacks
 * stand in for the folder and save dialogs and count completions and dismissals, while scriptTerms
 * and the replies table decide what the cloud answers. Terms checks are followed by reading the
 * server's request log after a mark that signIn or the test itself moves. ManualAnimationClock
 * takes over Qt's animation timer, so eased progress, ring pulses and page fades can be sampled at
 * exact milliseconds. textOfPDF reads exported files back through pdftotext.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupWizardView.h"
#include "BrivelGateway/App/BrivelMDStoreLink.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Preferences/AccountSettingsPane.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"
#include "BrivelGateway/SetupWizard/GatewaySetupAccountPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupListenerPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupLocalFilesPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStepRail.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPDF.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardAnimations.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QAnimationDriver>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QPaintEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using Step = GatewaySetupStep;

namespace {

// Registering during static initialisation puts the cloud environment in place before any test in
// this binary runs; GoogleTest owns the environment object, and nothing below reads the returned
// pointer.
const auto* const gatewaySetupWizardViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The text poppler reads out of a PDF file (poppler-utils is among the test tools).
QString textOfPDF(const QString& path)
{
    // The tool is looked up on the PATH at each call. Without it the helper records a non-fatal
    // failure and returns an empty string, so the text comparisons that follow fail as well while
    // the test goes on.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        ADD_FAILURE() << "pdftotext is missing (poppler-utils)";
        return {};
    }
    // The trailing "-" argument sends the extracted text to standard output, which is read below
    // as UTF-8 to match the -enc option.
    QProcess process;
    // As laid out: the reading order would join a line that ends in a hyphen with the next one.
    process.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                              QStringLiteral("-")});
    // Thirty seconds bound the wait. A timeout and a non-zero exit code both count as failure, and
    // the tool's standard error goes into the failure message.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The characters of a text in order, without the line breaks and spaces a layout may move.
QString withoutBlanks(QString text)
{
    // Both sides of a comparison go through this, so the spacing that -layout adds and the places
    // where lines wrap stop mattering as long as every visible character comes out in the same
    // order; for example "A: b\nc" and "A:  b c" both become "A:bc".
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// The animations' clock, moved on by the test alone.
class ManualAnimationClock : public QAnimationDriver {
public:
    // Installing makes Qt's animation timer take its time from this object until the destructor
    // uninstalls it. Every test here creates the clock before any animation starts and keeps it
    // alive until the test ends.
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    // Since the driver last started, as the animation timer expects: it starts the driver anew each
    // time animations run after none did, a paused one resumed among them.
    qint64 elapsed() const override { return m_now - m_startedAt; }
    // Rebasing on the current total makes elapsed() count from zero after each start. For example,
    // with m_now at 1350 a fresh start reports 0, and an advance of 675 then reports 675.
    void start() override
    {
        m_startedAt = m_now;
        QAnimationDriver::start();
    }
    // Lets started animations register, then moves the time on and steps them.
    void advance(std::chrono::milliseconds by)
    {
        // Processing events first lets animations started since the last advance register with the
        // timer while the old time still holds, so their first step lands at the moved time.
        // advance(0ms) is therefore how the tests start animations without moving time.
        QCoreApplication::processEvents();
        m_now += by.count();
        QAnimationDriver::advance();
    }

private:
    // The total in milliseconds that the test has moved the clock; only advance changes it.
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
};

// The window's content over a real store and the loopback cloud; its dialogs answer as the test says.
class GatewaySetupWizardViewTest : public ScriptedCloudFixture<StoreFixture> {
protected:
    // Built from the base fixture's settings and notifications, which already exist when this
    // member is constructed. The same object goes to the view, its model and the preferences pane,
    // so a single sign-in is seen by all of them.
    BrivelAuthViewModel auth{settings, notifications};
    QTemporaryDir scratch;
    // What the folder chooser returns next; nullopt stands for a cancelled dialog.
    std::optional<QString> folderAnswer;
    // Each folder the chooser was opened at, in call order.
    QStringList folderChooserOpenedAt;
    // The path the save dialog returns next; nullopt stands for a cancel.
    std::optional<QString> saveAnswer;
    // Each file name the save dialog was offered, in call order.
    QStringList offeredNames;
    // Counted by the view's onCompleted and onDismissRequested callbacks.
    int completions = 0;
    int dismissals = 0;
    // No durations by default, so pages and the rail change at once. A test that times animations
    // assigns real durations before calling makeView, which copies this value into the view's
    // options.
    GatewaySetupWizardAnimations animations = GatewaySetupWizardAnimations::none();
    // One fixed UTC instant is the clock for both the view and the terms coordinator, so exported
    // file names and the times inside exported text are predictable.
    const QDateTime exportedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // Request targets that the scripted cloud matches. termsTargets keeps every target that starts
    // with the prefix these four share, so requests to any of them are counted.
    inline static const QByteArray termsStatus = "/cloud/api/brivelCloud/terms/status";
    inline static const QByteArray termsText = "/cloud/api/brivelCloud/terms";
    inline static const QByteArray termsAccept = "/cloud/api/brivelCloud/terms/accept";
    inline static const QByteArray termsDecline = "/cloud/api/brivelCloud/terms/decline";
    // A fixed device description that every coordinator built here reports to the cloud.
    inline static const GatewayBrivelCloudTermsCoordinator::Device termsDevice{
        QStringLiteral("DEVICE-1"), QStringLiteral("host-1"), QStringLiteral("Debian 13"), QStringLiteral("2.3.4")};

    // The cloud's answer on the terms: whether version "7" waits for acceptance, its text a line.
    void scriptTerms(bool requiresAcceptance)
    {
        // Both replies are replaced on every call, so a later call overrides earlier scripting. A
        // test that wants a different status reply has to insert it after calling this.
        replies.insert(termsStatus, ScriptedReply::json(200, requiresAcceptance
                                                                 ? R"({"requiresAcceptance":true,"requiredVersion":"7"})"
                                                                 : R"({"requiresAcceptance":false,"requiredVersion":"7"})"));
        replies.insert(termsText, ScriptedReply::json(200, R"({"version":"7","publishedAt":"2025-01-01T00:00:00Z",)"
                                                           R"("text":"Short terms.","isActive":true})"));
    }
    void signIn()
    {
        // Signs in, waits until the refresh has finished, and then moves firstRequest to the
        // current end of the server's request log, so the terms requests compared later leave out
        // whatever the sign-in itself asked.
        signInAs(QStringLiteral("Clinic"));
        awaitTask(auth.refresh(true));
        ASSERT_TRUE(auth.state().signedIn);
        firstRequest = server().requests().size();
    }
    // The terms requests this test made since signing in, in order.
    QList<QByteArray> termsTargets() const
    {
        // Walks targets() in order and keeps only the terms endpoints, so sign-in and logout
        // traffic never shows up in the comparisons.
        QList<QByteArray> found;
        for (const QByteArray& target : targets())
            if (target.startsWith("/cloud/api/brivelCloud/terms"))
                found << target;
        return found;
    }
    static bool sheetIsUp(const GatewaySetupWizardView& view)
    {
        // termsSheet() can be null before any terms were shown, so the check for presence comes
        // before the check for visibility.
        return view.termsSheet() && view.termsSheet()->isVisible();
    }
    // Told of each acceptance the cloud took; nobody by default.
    GatewayBrivelCloudTermsCoordinator::Accepted termsAccepted;
    std::unique_ptr<GatewayBrivelCloudTermsCoordinator> makeTermsCoordinator()
    {
        // Each call builds a fresh coordinator over a new API object, with termsDevice and
        // exportedAt as its device and clock. Its acceptance callback looks termsAccepted up when
        // an acceptance happens, so a test can set it even after the views and panes exist.
        return std::make_unique<GatewayBrivelCloudTermsCoordinator>(
            std::make_shared<BrvBrivelCloudTermsAPI>(), [] { return termsDevice; }, [this] { return exportedAt; },
            nullptr, [this] {
                if (termsAccepted)
                    termsAccepted();
            });
    }

    void SetUp() override
    {
        ScriptedCloudFixture<StoreFixture>::SetUp();
        // Listening on port 0 lets the system pick a free local port, which is saved into the
        // listener settings for the wizard to use. This server closes when SetUp returns, which
        // releases the port again.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        saveListenerForTests(defaults, server.serverPort());
    }
    void TearDown() override
    {
        // The listener is stopped while the store still exists, before the base fixture's TearDown
        // runs.
        store->listenerService().stopListening();
        ScriptedCloudFixture<StoreFixture>::TearDown();
    }

    std::unique_ptr<GatewaySetupWizardView> makeView(bool blocking, bool isTrayAvailable = true)
    {
        // Every view gets its own model over the fixture's settings, store and auth. blocking
        // decides whether a Close button exists, and isTrayAvailable changes the wording of the
        // texts that mention the tray.
        auto model = std::make_unique<GatewaySetupWizardViewModel>(
            GatewaySetupWizardViewModel::Services{settings, *store, auth},
            GatewaySetupWizardViewModel::Options{1h, {}});
        GatewaySetupWizardView::Options options{
            .brivelMDAppStoreURL = QUrl(QStringLiteral("https://example.invalid/brivel-md")),
            .isBlockingPresentation = blocking,
            .isTrayAvailable = isTrayAvailable,
            .onCompleted = [this] { ++completions; },
            .onDismissRequested = [this] { ++dismissals; },
            .chooseFolder = [this](const QString& start) {
                // Records where the dialog would open and answers with folderAnswer as it stands
                // at the moment of the call.
                folderChooserOpenedAt << start;
                return folderAnswer;
            },
            .chooseSaveLocation =
                [this](QWidget*, const QString& name) {
                    // Records the proposed file name and answers with saveAnswer as it stands at
                    // that moment; the parent widget is ignored.
                    offeredNames << name;
                    return saveAnswer;
                },
            .now = [this] { return exportedAt; },
            .makeTermsCoordinator = [this] { return makeTermsCoordinator(); },
            .animations = animations,
        };
        auto view = std::make_unique<GatewaySetupWizardView>(std::move(model), auth, notifications, options);
        // Every test lays its pages out in the same window size.
        view->resize(1040, 700);
        return view;
    }
};

TEST(GatewaySetupStepRailTest, ProgressRunsFromNothingToTheWholeTrack)
{
    // The expected values follow a 232-high track split over four moves, 232 × index ÷ 4, which
    // gives 116 at index 2. The bar follows width × (index + 1) ÷ 5, which gives 40 of 200 at
    // index 0 and 200 at index 4; 20 at index 0 would give 4, and the existing minimum raises that
    // to 6. The text counts index + 1 of five steps.
    EXPECT_EQ(GatewaySetupStepRail::trackHeight(), 232);
    EXPECT_EQ(GatewaySetupStepRail::progressHeight(0), 0);
    EXPECT_EQ(GatewaySetupStepRail::progressHeight(2), 116);
    EXPECT_EQ(GatewaySetupStepRail::progressHeight(4), 232);
    EXPECT_EQ(GatewaySetupStepRail::progressBarWidth(200, 0), 40);
    EXPECT_EQ(GatewaySetupStepRail::progressBarWidth(20, 0), 6);   // never narrower than 6
    EXPECT_EQ(GatewaySetupStepRail::progressBarWidth(200, 4), 200);
    EXPECT_EQ(GatewaySetupStepRail::progressText(0), QStringLiteral("Step 1 of 5"));
    EXPECT_EQ(GatewaySetupStepRail::progressText(4), QStringLiteral("Step 5 of 5"));
}

TEST_F(GatewaySetupWizardViewTest, FooterFollowsThePresentationAndTheStep)
{
    // A blocking presentation has no close button at all. The closable one routes Close to
    // onDismissRequested, which shows up in dismissals.
    auto blocking = makeView(true);
    EXPECT_EQ(blocking->closeButton(), nullptr);
    auto closable = makeView(false);
    ASSERT_NE(closable->closeButton(), nullptr);
    EXPECT_EQ(closable->closeButton()->text(), QStringLiteral("Close"));
    closable->closeButton()->click();
    EXPECT_EQ(dismissals, 1);

    EXPECT_FALSE(closable->backButton()->isEnabled());   // nothing before the welcome page
    EXPECT_EQ(closable->primaryButton()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(closable->titleLabel()->text(), QStringLiteral("Welcome"));
    // The identifier joins the step's index with the sign-in state. Steps are indexed welcome 0,
    // listener 1, local files 2, account 3 and summary 4, matching the identifiers and rail
    // indices used elsewhere in this file.
    EXPECT_EQ(closable->taskIdentifier(), QStringLiteral("0-signed_out"));
    // Continue on the welcome page moves exactly one step on, and the header and the rail follow
    // the model.
    closable->primaryButton()->click();
    EXPECT_EQ(closable->viewModel().step(), Step::listener);
    EXPECT_EQ(closable->titleLabel()->text(), QStringLiteral("DIMSE Listener"));
    EXPECT_TRUE(closable->backButton()->isEnabled());
    EXPECT_EQ(closable->rail()->step(), Step::listener);

    // Setting the model's step directly is enough to update the footer. The export button shows on
    // the summary only, and the primary button reads Finish Setup there.
    closable->viewModel().setStep(Step::summary);
    EXPECT_EQ(closable->primaryButton()->text(), QStringLiteral("Finish Setup"));
    EXPECT_FALSE(closable->exportButton()->isHidden());
    closable->viewModel().setStep(Step::localFiles);
    EXPECT_TRUE(closable->exportButton()->isHidden());
}

TEST_F(GatewaySetupWizardViewTest, WithoutATrayTheTextsSendTheUserToTheDashboardsMenuInstead)
{
    // Each availability gets its own view, so the counts below are per view.
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        const std::unique_ptr<GatewaySetupWizardView> view = makeView(true, tray);
        // Skipping sign-in puts the skip message on the account page, which makes it one of the
        // labels gathered below.
        view->accountPage()->skipButton()->click();
        QStringList texts;
        // findChildren reaches the labels of every page, shown or not, so the counts cover the
        // whole wizard. With a tray the phrase appears three times; without one, no label may
        // contain the word in any letter case.
        for (const QLabel* label : view->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join(QLatin1Char('\n'));
        EXPECT_EQ(view->accountPage()->messageLine()->text(), GatewaySetupAccountPage::skipMessage(tray));
        EXPECT_EQ(all.count(QStringLiteral("the tray menu")), tray ? 3 : 0) << all.toStdString();
        EXPECT_FALSE(!tray && all.contains(QStringLiteral("tray"), Qt::CaseInsensitive)) << all.toStdString();
        EXPECT_EQ(all.count(QStringLiteral("the dashboard's Brivel Gateway menu")), tray ? 0 : 3);
    }
    EXPECT_EQ(GatewaySetupAccountPage::skipMessage(true),
              QStringLiteral("You can sign in later from the tray menu or Preferences."));
}

TEST_F(GatewaySetupWizardViewTest, TermsRequiredMovesToTheAccountStep)
{
    auto view = makeView(true);
    // The notification moves the step at once, without any task to await, so the step and the
    // identifier "3-signed_out" can be checked right after posting.
    view->viewModel().setStep(Step::listener);
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    EXPECT_EQ(view->viewModel().step(), Step::brivelAccount);
    EXPECT_EQ(view->taskIdentifier(), QStringLiteral("3-signed_out"));

    // From whatever page is open, the account page with its header.
    for (const Step from : GatewaySetupSteps::all()) {
        SCOPED_TRACE(GatewaySetupSteps::rawValue(from));
        view->viewModel().setStep(from);
        notifications.post(NotificationNames::brivelCloudTermsRequired);
        EXPECT_EQ(view->viewModel().step(), Step::brivelAccount);
        EXPECT_TRUE(view->accountPage()->isVisibleTo(view.get()));
        EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Brivel Account"));
        EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Continue"));
    }
}

TEST_F(GatewaySetupWizardViewTest, AccountStepShowsTheTermsCheckAndItsOutcome)
{
    auto view = makeView(true);
    GatewaySetupAccountPage& page = *view->accountPage();
    GatewaySetupWizardViewModel& model = view->viewModel();
    // The view signs in before moving to the account step, so the card shows the signed-in state
    // without a form and Continue starts out enabled.
    signInAs(QStringLiteral("Clinic"));
    awaitTask(auth.refresh(true));
    ASSERT_TRUE(auth.state().signedIn);
    model.setStep(Step::brivelAccount);
    EXPECT_EQ(view->taskIdentifier(), QStringLiteral("3-signed_in"));
    EXPECT_FALSE(page.showsForm());
    EXPECT_TRUE(page.termsCheckLine()->isHidden());
    ASSERT_TRUE(view->primaryButton()->isEnabled());

    // While the terms are checked the card says so and "Continue" waits, on this step only.
    view->setCheckingTerms(true);
    EXPECT_FALSE(page.termsCheckLine()->isHidden());
    EXPECT_TRUE(page.termsCheckLine()->findChild<QLabel*>()->text() == GatewaySetupAccountPage::termsCheckingText);
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    model.setStep(Step::localFiles);
    EXPECT_TRUE(view->primaryButton()->isEnabled());
    model.setStep(Step::brivelAccount);
    view->setCheckingTerms(false);
    EXPECT_TRUE(page.termsCheckLine()->isHidden());
    EXPECT_TRUE(view->primaryButton()->isEnabled());

    // An acceptance sets a message that is not an error and leaves the step unchanged.
    view->termsAccepted();
    EXPECT_EQ(model.accountMessage(), QStringLiteral("Brivel Cloud Terms & Conditions accepted."));
    EXPECT_FALSE(model.accountMessageIsError());
    EXPECT_EQ(page.messageLine()->text(), model.accountMessageText());
    EXPECT_EQ(model.step(), Step::brivelAccount) << "moving on is Continue's";

    // A decline signs out first, so the sign-out clears no message it should keep.
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    awaitTask(view->termsDeclined());
    EXPECT_FALSE(auth.state().signedIn);
    EXPECT_TRUE(page.showsForm());
    EXPECT_EQ(model.accountMessage(),
              QStringLiteral("Brivel Cloud Terms & Conditions were declined. You have been signed out."));
    EXPECT_TRUE(model.accountMessageIsError());
    EXPECT_FALSE(page.messageLine()->isHidden());
    EXPECT_EQ(view->taskIdentifier(), QStringLiteral("3-signed_out"));
    EXPECT_EQ(model.step(), Step::brivelAccount);
}

TEST_F(GatewaySetupWizardViewTest, ContinueOnTheAccountStepAsksTheCloudFirstWhenSignedIn)
{
    // Each case starts from scriptTerms(required), may override the status reply, and signs in
    // only when asked to. After Continue, the step, the terms requests, the sheet and the account
    // message are compared. For "acceptance required", status and text are fetched, the sheet
    // opens and the step stays at 3. For the 400 reply, only the status is asked, and the reply's
    // message field becomes the error text.
    const struct {
        const char* name;
        bool signedIn;
        std::optional<ScriptedReply> status;   // none: the terms are scripted as not required
        bool required;
        Step after;
        QList<QByteArray> requests;
        std::optional<QString> message;
    } cases[] = {
        {"signed out: no question asked", false, std::nullopt, false, Step::summary, {}, std::nullopt},
        {"nothing to accept", true, std::nullopt, false, Step::summary, {termsStatus}, std::nullopt},
        {"acceptance required: the sheet, no move", true, std::nullopt, true, Step::brivelAccount,
         {termsStatus, termsText}, std::nullopt},
        {"the server's refusal, in its words", true,
         ScriptedReply::json(400, R"({"errorCode":3001,"message":"Terms service is down"})"), false, Step::brivelAccount,
         {termsStatus}, QStringLiteral("Terms service is down")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptTerms(c.required);
        // The override has to come after scriptTerms, because that call reinserts the status
        // reply.
        if (c.status)
            replies.insert(termsStatus, *c.status);
        if (c.signedIn)
            signIn();
        auto view = makeView(true);
        view->viewModel().setStep(Step::brivelAccount);
        // Moving the mark here leaves out every request made before Continue, including the
        // sign-in's.
        firstRequest = server().requests().size();
        awaitTask(view->performPrimaryAction());
        EXPECT_EQ(view->viewModel().step(), c.after);
        EXPECT_EQ(termsTargets(), c.requests);
        EXPECT_EQ(sheetIsUp(*view), c.required);
        EXPECT_EQ(view->viewModel().accountMessage(), c.message);
        // A message counts as an error exactly when one is expected, because every expected
        // message in the table is a failure.
        EXPECT_EQ(view->viewModel().accountMessageIsError(), c.message.has_value());
        EXPECT_FALSE(view->isCheckingTerms());
        // Signing out at the end of a signed-in case makes the next case start signed out; logout
        // is scripted first.
        if (c.signedIn) {
            replies.insert(logout, ScriptedReply::json(200, "{}"));
            awaitTask(auth.signOut());
        }
    }
}

TEST_F(GatewaySetupWizardViewTest, SigningInOnTheAccountStepBringsUpTheTermsAndAnAcceptanceLetsContinueMoveOn)
{
    scriptTerms(true);
    auto view = makeView(true);
    view->show();
    view->viewModel().setStep(Step::brivelAccount);
    EXPECT_TRUE(termsTargets().isEmpty()) << "nobody signed in: nothing to ask";

    // The sign-in happens while the view is already on the account step, which starts the check
    // without anyone pressing Continue.
    signInAs(QStringLiteral("Clinic"));
    awaitTask(auth.refresh(true));
    ASSERT_EQ(view->taskIdentifier(), QStringLiteral("3-signed_in"));
    // The check starts with the sign-in, and "Continue" waits for it.
    EXPECT_TRUE(view->isCheckingTerms());
    EXPECT_FALSE(view->accountPage()->termsCheckLine()->isHidden());
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    // eventually polls until the sheet is up. By then the check is over, Continue is enabled
    // again, and the step has not moved.
    ASSERT_TRUE(eventually([&] { return sheetIsUp(*view); }));
    EXPECT_FALSE(view->isCheckingTerms());
    EXPECT_TRUE(view->primaryButton()->isEnabled());
    EXPECT_EQ(view->viewModel().step(), Step::brivelAccount);

    // The accept reply has to be in place before the sheet's model accepts. The sheet then closes
    // by itself, which the next line waits for.
    replies.insert(termsAccept,
                   ScriptedReply::json(200, R"({"success":true,"acceptedVersion":"7","acceptedAt":"2026-03-04T05:06:07Z"})"));
    awaitTask(view->termsSheet()->model().accept());
    EXPECT_TRUE(eventually([&] { return !sheetIsUp(*view); }));
    EXPECT_EQ(view->viewModel().accountMessage(), GatewaySetupWizardView::termsAcceptedMessage);
    EXPECT_FALSE(view->viewModel().accountMessageIsError());
    EXPECT_EQ(view->viewModel().step(), Step::brivelAccount) << "moving on is Continue's";

    // Now nothing is required. Continue asks for the status once more, finds nothing to accept,
    // and moves from the account step (3) to the summary (4).
    scriptTerms(false);
    const qsizetype before = termsTargets().size();
    awaitTask(view->performPrimaryAction());
    EXPECT_EQ(termsTargets().mid(before), QList<QByteArray>{termsStatus}) << "Continue asks again";
    EXPECT_EQ(view->viewModel().step(), Step::summary);
}

TEST_F(GatewaySetupWizardViewTest, DecliningInTheSheetSignsOutAndForgetsTheTerms)
{
    scriptTerms(true);
    signIn();
    auto view = makeView(true);
    view->viewModel().setStep(Step::brivelAccount);
    view->show();   // appearing on the account step, signed in: the check runs
    ASSERT_TRUE(eventually([&] { return sheetIsUp(*view); }));
    // Status and then text, one request each, even though the view both changed step and appeared
    // while signed in.
    EXPECT_EQ(termsTargets(), (QList<QByteArray>{termsStatus, termsText}));

    // Both replies are needed, because declining also signs out.
    replies.insert(termsDecline, ScriptedReply::json(200, R"({"success":true,"action":"Decline"})"));
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    awaitTask(view->termsSheet()->model().decline());
    // The condition waits for both the sign-out and the message, since either one on its own does
    // not show that the decline was fully handled.
    ASSERT_TRUE(eventually([&] { return !auth.state().signedIn && view->viewModel().accountMessage().has_value(); }));
    EXPECT_FALSE(sheetIsUp(*view));
    EXPECT_TRUE(view->accountPage()->showsForm());
    EXPECT_EQ(view->viewModel().accountMessage(), GatewaySetupWizardView::termsDeclinedMessage);
    EXPECT_TRUE(view->viewModel().accountMessageIsError());
    EXPECT_EQ(view->viewModel().step(), Step::brivelAccount);
    // Signed out, the terms asked of the earlier account are gone.
    EXPECT_FALSE(view->termsCoordinator().showTerms());
    EXPECT_TRUE(view->termsCoordinator().termsText().isEmpty());
    EXPECT_TRUE(view->termsCoordinator().termsVersion().isEmpty());
}

TEST_F(GatewaySetupWizardViewTest, AnAnswerInThePreferencesOrTheWizardClosesTheOtherTermsSheet)
{
    // As the application's coordinators do, each acceptance is posted for the uploads held back.
    termsAccepted = [this] { notifications.post(NotificationNames::brivelCloudTermsAccepted); };
    // A wizard and a preferences pane both open the sheet for the same signed-in account, and
    // answering in one has to close the other. After an acceptance auth stays signed in. After a
    // decline it is signed out, and exactly one decline request reaches the cloud.
    const struct {
        const char* name;
        bool inWizard;
        bool accept;
    } cases[] = {
        {"accepted in the preferences", false, true},
        {"accepted in the wizard", true, true},
        {"declined in the preferences", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptTerms(true);
        signIn();
        auto view = makeView(true);
        view->viewModel().setStep(Step::brivelAccount);
        view->show();
        // The preferences window lives on the stack and owns the pane, so both go away at the end
        // of each iteration together with the view.
        QWidget preferences;
        auto* pane = new AccountSettingsPane(auth, notifications, {}, [this] { return makeTermsCoordinator(); },
                                             &preferences);
        preferences.resize(860, 640);
        preferences.show();
        const auto paneSheetIsUp = [pane] { return pane->termsSheet() && pane->termsSheet()->isVisible(); };
        ASSERT_TRUE(eventually([&] { return sheetIsUp(*view) && paneSheetIsUp(); })) << "both ask for the terms";

        replies.insert(termsAccept, ScriptedReply::json(200, R"({"success":true,"acceptedVersion":"7",)"
                                                             R"("acceptedAt":"2026-03-04T05:06:07Z"})"));
        replies.insert(termsDecline, ScriptedReply::json(200, R"({"success":true,"action":"Decline"})"));
        replies.insert(logout, ScriptedReply::json(200, "{}"));
        // The cloud is rescripted to match the answer: after an acceptance the status no longer
        // requires anything, after a decline it still does. Any check that runs afterwards
        // therefore sees the cloud's new state.
        scriptTerms(!c.accept);   // the cloud has its answer
        GatewayBrivelCloudTermsView& answered = c.inWizard ? *view->termsSheet() : *pane->termsSheet();
        awaitTask(c.accept ? answered.model().accept() : answered.model().decline());
        // The two lambdas have different types, so one is wrapped in std::function to let the
        // conditional operator choose between them.
        const std::function<bool()> otherSheetIsUp = c.inWizard ? std::function<bool()>(paneSheetIsUp)
                                                                : [&view] { return sheetIsUp(*view); };
        EXPECT_TRUE(eventually([&] { return !otherSheetIsUp(); })) << "the other sheet closes";
        // The refresh that follows the answer has to finish before signedIn is read.
        EXPECT_TRUE(eventually([&] { return !auth.isChecking(); }));
        EXPECT_EQ(auth.state().signedIn, c.accept);
        // One decline request means the sheet that closed in response sent no decline of its own.
        EXPECT_EQ(termsTargets().count(termsDecline), c.accept ? 0 : 1);
        EXPECT_FALSE(view->termsCoordinator().showTerms());
        EXPECT_FALSE(pane->model().termsCoordinator().showTerms());
    }
}

TEST_F(GatewaySetupWizardViewTest, TheCloudAskingForTheTermsChecksThemOnTheAccountStep)
{
    scriptTerms(true);
    signIn();
    auto view = makeView(true);   // never shown: only the request itself starts the check
    // The view starts on the listener page, so the notification alone both moves the step and
    // starts the check.
    view->viewModel().setStep(Step::listener);
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    EXPECT_EQ(view->viewModel().step(), Step::brivelAccount);
    ASSERT_TRUE(eventually([&] { return sheetIsUp(*view); }));
    EXPECT_EQ(termsTargets(), (QList<QByteArray>{termsStatus, termsText}));

    // A failed check there becomes the account message (terms the gateway cannot read).
    view->termsSheet()->hide();
    // Hiding the sheet and resetting the coordinator leave the second notification with no sheet
    // and no earlier terms to fall back on.
    view->termsCoordinator().reset();
    // The text reply now carries the version as a number and has no text field, unlike the string
    // version that the status reply names.
    replies.insert(termsText, ScriptedReply::json(200, R"({"version": 7})"));
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    ASSERT_TRUE(eventually([&] { return view->viewModel().accountMessage().has_value(); }));
    EXPECT_EQ(view->viewModel().accountMessage(), GatewayBrivelCloudTermsCoordinator::checkFailedMessage);
    EXPECT_TRUE(view->viewModel().accountMessageIsError());
    EXPECT_FALSE(sheetIsUp(*view));
}

// Receives the addresses the desktop would open.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the slot below by name, which needs Q_OBJECT here and the moc include
    // at the end of the file.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST_F(GatewaySetupWizardViewTest, StoreLinkOpensOnlyAWebPageFromTheBundleInformation)
{
    struct Case {
        const char* name;
        std::optional<QString> value;   // none: no such key
        QString expected;               // empty: no page
    };
    const Case cases[] = {
        {"https page", QStringLiteral("https://brivel.cloud/brivel-md"), QStringLiteral("https://brivel.cloud/brivel-md")},
        {"http page", QStringLiteral("http://example.org/md"), QStringLiteral("http://example.org/md")},
        {"missing", std::nullopt, {}},
        {"empty", QString(), {}},
        {"a local file", QStringLiteral("file:///etc/passwd"), {}},
        {"a script", QStringLiteral("javascript:alert(1)"), {}},
        {"no host", QStringLiteral("https://"), {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QJsonObject info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.brivel.BrivelGateway")}};
        if (test.value)
            info.insert(QStringLiteral("BRIVEL_MD_STORE_URL"), *test.value);
        EXPECT_EQ(BrivelMDStoreLink::url(BundleInfo(info)), QUrl(test.expected));
    }

    OpenedAddresses desktop;
    // The handler catches https openings during the click and is removed again before the result
    // is checked, so it never outlives this test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    auto view = makeView(true);
    QPushButton& link = *view->accountPage()->storeLink();
    EXPECT_EQ(link.text(), QStringLiteral("Open Brivel MD"));
    link.click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/brivel-md"))});

    // A page given an empty address has its store link disabled.
    auto withoutPage = std::make_unique<GatewaySetupAccountPage>(view->viewModel(), auth, QUrl());
    EXPECT_FALSE(withoutPage->storeLink()->isEnabled());
}

TEST_F(GatewaySetupWizardViewTest, FolderChooserCancelKeepsAndConfirmChangesTheFolder)
{
    auto view = makeView(true);
    GatewaySetupLocalFilesPage& page = *view->localFilesPage();
    const QString before = page.folderLine()->text();

    folderAnswer = std::nullopt;   // cancelled
    page.chooseFolderNow();
    EXPECT_EQ(page.folderLine()->text(), before);

    // The scratch directory exists, so this answer stands for a confirmed choice of a real folder.
    folderAnswer = scratch.path();
    page.chooseFolderNow();
    EXPECT_EQ(view->viewModel().destinationFolderPath(), scratch.path());
    EXPECT_EQ(page.folderLine()->text(), scratch.path());
    // The third opening starts in the folder chosen just before, not in the default.
    page.chooseFolderNow();
    // Each time in the folder the page shows, the default one before any was chosen.
    EXPECT_EQ(folderChooserOpenedAt, (QStringList{before, before, scratch.path()}));

    // Going back to the default empties the model's path and shows the default folder text again.
    page.useDefaultFolder();
    EXPECT_TRUE(view->viewModel().destinationFolderPath().isEmpty());
    EXPECT_EQ(page.folderLine()->text(), before);
}

TEST_F(GatewaySetupWizardViewTest, SummaryExportWritesThePDFOrSaysWhyNot)
{
    auto view = makeView(false);
    view->viewModel().setStep(Step::summary);

    // Cancelled: no message, the button usable again.
    saveAnswer = std::nullopt;
    // The export runs synchronously, so its message and state can be checked on the next line.
    view->exportSummaryPDF();
    EXPECT_TRUE(view->exportMessage().isEmpty());
    EXPECT_FALSE(view->isExportingSummaryPDF());
    EXPECT_TRUE(view->exportButton()->isEnabled());
    // Even the cancelled export offered exactly one name, built from exportedAt as year, month and
    // day, then hour, minute and second.
    ASSERT_EQ(offeredNames.size(), 1);
    // The offered name and the time inside the file are the same instant.
    EXPECT_EQ(offeredNames.first(), QStringLiteral("BrivelGateway-SetupSummary-20260304-050607.pdf"));

    // The second export saves into the scratch directory under the offered name.
    const QString path = scratch.filePath(offeredNames.first());
    saveAnswer = path;
    view->exportSummaryPDF();
    EXPECT_EQ(view->exportMessage(), QStringLiteral("Setup summary exported to ") + path);
    EXPECT_FALSE(view->exportMessageIsError());
    EXPECT_EQ(view->summaryPage()->exportMessageLine()->text(), view->exportMessage());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first bytes of a PDF file are its "%PDF" header.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    file.close();

    // The text a reader takes out of the file is the summary's, of the offered instant.
    const QString text = textOfPDF(path);
    // The title of every summary row has to survive extraction on its own, not only inside the
    // whole-text comparison.
    for (const GatewaySetupSummaryRow& row : view->viewModel().summaryRows())
        EXPECT_TRUE(text.contains(row.title)) << row.title.toStdString();
    // With whitespace ignored, the extracted text must equal summaryText for exportedAt character
    // for character.
    EXPECT_EQ(withoutBlanks(text), withoutBlanks(view->viewModel().summaryText(exportedAt)));
    EXPECT_TRUE(text.contains(QStringLiteral("Exported At: 2026-03-04 05:06:07 UTC")));

    // A folder that does not exist: the reason, flagged, and no file.
    const QString missing = scratch.filePath(QStringLiteral("missing/summary.pdf"));
    saveAnswer = missing;
    view->exportSummaryPDF();
    // The prefix has to be followed by a reason, and the message has to name the target path.
    EXPECT_TRUE(view->exportMessage().startsWith(QStringLiteral("Export failed: ")));
    EXPECT_GT(view->exportMessage().size(), QStringLiteral("Export failed: ").size());
    EXPECT_TRUE(view->exportMessage().contains(missing)) << "the failure names the file it could not write";
    EXPECT_TRUE(view->exportMessageIsError());
    // Shown first on the page, under the Export button, not below the page's fold.
    EXPECT_EQ(view->summaryPage()->layout()->indexOf(view->summaryPage()->exportMessageLine()), 0);
    // A failed export leaves nothing behind at the requested path.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// The wizard's own durations, on a clock the test moves.
TEST(GatewaySetupStepRailTest, ProgressAndHighlightEaseToTheNewStep)
{
    // The clock is installed before the rail exists, so the rail's animations run on test time
    // from the start.
    ManualAnimationClock clock;
    // Default-constructed animations carry the wizard's real durations, unlike none().
    GatewaySetupStepRail rail(GatewaySetupWizardAnimations{});
    rail.setStep(Step::listener);
    // A zero advance lets the animations started by setStep register while the indices are still
    // at 0.
    clock.advance(0ms);
    EXPECT_EQ(rail.shownIndex(), 0);
    EXPECT_EQ(rail.highlightIndex(), 0);
    clock.advance(62ms);   // a quarter of the progress's 0.25 s: slow at the start
    EXPECT_GT(rail.shownIndex(), 0.05);
    EXPECT_LT(rail.shownIndex(), 0.2);
    clock.advance(63ms);   // half way of both curves, which are symmetric
    EXPECT_NEAR(rail.shownIndex(), 0.5, 0.01);
    EXPECT_GT(rail.highlightIndex(), 0.5) << "the highlight takes 0.22 s";
    // 62 + 63 + 95 = 220 ms: the highlight's 0.22 s are over and it rests at 1, while the 0.25 s
    // progress needs 30 ms more.
    clock.advance(95ms);
    EXPECT_EQ(rail.highlightIndex(), 1);
    EXPECT_LT(rail.shownIndex(), 1);
    clock.advance(30ms);
    EXPECT_EQ(rail.shownIndex(), 1);

    // A step change half way goes on from where the capsule is, without a jump.
    rail.setStep(Step::summary);
    // 125 of 250 ms puts the capsule about half way from 1 to 4, near 2.5, since the curve is
    // symmetric.
    clock.advance(125ms);
    const qreal halfway = rail.shownIndex();
    // Retargeting to index 2 starts from that point. One millisecond later it has hardly moved,
    // and 250 ms later it rests at 2.
    rail.setStep(Step::localFiles);
    clock.advance(1ms);
    EXPECT_NEAR(rail.shownIndex(), halfway, 0.01);
    clock.advance(250ms);
    EXPECT_EQ(rail.shownIndex(), 2);
    EXPECT_EQ(rail.highlightIndex(), 2);
}

TEST(GatewaySetupStepRailTest, CurrentStepRingPulsesBackAndForthForEver)
{
    ManualAnimationClock clock;
    GatewaySetupStepRail rail(GatewaySetupWizardAnimations{});
    // Before any pulse the ring sits at its small end, scale 0.96 and opacity 0.45.
    EXPECT_EQ(rail.pulseScale(), 0.96);
    EXPECT_EQ(rail.pulseOpacity(), 0.45);
    rail.show();   // a rail off screen does not pulse
    rail.setPulseActive(true);
    clock.advance(0ms);
    struct Moment {
        std::chrono::milliseconds after;   // since the previous one
        qreal scale;
        qreal opacity;
    };
    // One sweep from 0.96/0.45 to 1.08/0.9 takes 1.35 s, so a round trip takes 2.7 s. 675 ms is
    // half a sweep, giving 1.02 and 0.675, and the final 5400 ms is exactly two round trips,
    // ending at the large end again.
    const Moment moments[] = {
        {675ms, 1.02, 0.675},    // half way up
        {675ms, 1.08, 0.9},      // the large end after 1.35 s
        {1350ms, 0.96, 0.45},    // back
        {1350ms, 1.08, 0.9},     // and again
        {5400ms, 1.08, 0.9},     // two more rounds
    };
    for (const Moment& moment : moments) {
        clock.advance(moment.after);
        EXPECT_NEAR(rail.pulseScale(), moment.scale, 0.001);
        EXPECT_NEAR(rail.pulseOpacity(), moment.opacity, 0.001);
    }
    // Turning the pulse off puts the ring back at its small end at once.
    rail.setPulseActive(false);
    EXPECT_EQ(rail.pulseScale(), 0.96);
}

// The regions a widget's paint events cover.
class PaintedRegions : public QObject {
public:
    // Watches every paint event of the widget; returning false lets the widget still paint
    // normally.
    explicit PaintedRegions(QWidget& widget) { widget.installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

TEST(GatewaySetupStepRailTest, APulseFrameRepaintsTheRingAlone)
{
    ManualAnimationClock clock;
    GatewaySetupStepRail rail(GatewaySetupWizardAnimations{});
    PaintedRegions painted(rail);
    rail.show();
    rail.setPulseActive(true);
    // The rail's first full paint has to happen before frames are counted.
    ASSERT_TRUE(eventually([&] { return !painted.regions.isEmpty(); })) << "the rail was never painted";

    // The ring at its largest, 40 points times 1.08, and a pixel each side for its smoothed edge.
    const QRect ring = rail.pulseRect();
    EXPECT_LE(ring.width(), 46);
    EXPECT_LE(ring.height(), 46);
    // Two short frames and one of half a sweep. The bounding box of every paint region since each
    // frame began has to lie inside the ring's rectangle.
    for (const std::chrono::milliseconds frame : {50ms, 50ms, 675ms}) {
        SCOPED_TRACE(frame.count());
        const qsizetype before = painted.regions.size();
        clock.advance(frame);
        ASSERT_TRUE(eventually([&] { return painted.regions.size() > before; })) << "the frame painted nothing";
        for (qsizetype index = before; index < painted.regions.size(); ++index) {
            const QRect asked = painted.regions.at(index).boundingRect();
            EXPECT_TRUE(ring.contains(asked)) << "repainted " << asked.width() << " x " << asked.height() << " at "
                                              << asked.x() << ", " << asked.y();
        }
    }
    // What the frames left on screen is the rail painted whole, the ring half way.
    const QImage onScreen = rail.screen()->grabWindow(rail.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // Both images use the same pixel format, so the comparison looks at pixel values alone.
    const QImage whole = rail.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(onScreen == whole) << "the frames left another picture than a whole repaint draws";
}

// Minimised or hidden, the window's ring holds still where it was, and goes on once it shows again.
TEST(GatewaySetupStepRailTest, ThePulsePausesWhileTheWindowIsOffScreen)
{
    ManualAnimationClock clock;
    QWidget window;
    // As a child of the window, the rail follows the window's visibility and minimised state.
    auto* rail = new GatewaySetupStepRail(GatewaySetupWizardAnimations{}, &window);
    window.show();
    rail->setPulseActive(true);
    clock.advance(0ms);
    // 675 ms is half of the 1.35 s sweep, which puts the scale at 1.02.
    clock.advance(675ms);
    ASSERT_TRUE(rail->isPulseRunning());
    const qreal halfWay = rail->pulseScale();
    ASSERT_NEAR(halfWay, 1.02, 0.001);
    const struct {
        const char* name;
        std::function<void()> leave;
        std::function<void()> comeBack;
    } cases[] = {
        {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
        {"hidden", [&] { window.hide(); }, [&] { window.show(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving the screen stops the pulse at once, and a whole second of clock time then
        // changes nothing.
        c.leave();
        EXPECT_FALSE(rail->isPulseRunning());
        clock.advance(1000ms);
        EXPECT_EQ(rail->pulseScale(), halfWay);
        c.comeBack();
        // The zero advance lets the resumed animation register. The clock's start() rebases
        // elapsed, so the pause does not count as animation time.
        clock.advance(0ms);
        EXPECT_TRUE(rail->isPulseRunning());
        EXPECT_TRUE(rail->isPulseActive());
    }
    // 675 ms more from half way reaches the large end, which shows that neither 1000 ms pause was
    // counted.
    clock.advance(675ms);
    EXPECT_NEAR(rail->pulseScale(), 1.08, 0.001) << "on from half way to the large end";
}

TEST(GatewaySetupStepRailTest, WithoutDurationsEverythingIsAtItsEndAtOnce)
{
    // No clock is installed. Without durations the values jump: the rail goes straight to index 4
    // and the pulse to its large end, 1.08.
    GatewaySetupStepRail rail(GatewaySetupWizardAnimations::none());
    rail.setStep(Step::summary);
    EXPECT_EQ(rail.shownIndex(), 4);
    EXPECT_EQ(rail.highlightIndex(), 4);
    rail.setPulseActive(true);
    EXPECT_EQ(rail.pulseScale(), 1.08);
}

TEST_F(GatewaySetupWizardViewTest, APageFadesInWhenTheStepChanges)
{
    ManualAnimationClock clock;
    // The durations have to be assigned before makeView, which copies them into the view.
    animations = GatewaySetupWizardAnimations{};
    auto view = makeView(true);
    EXPECT_EQ(view->pageOpacity(), 1);
    view->viewModel().setStep(Step::listener);
    EXPECT_TRUE(view->listenerPage()->isVisibleTo(view.get())) << "the new page at once, fading in";
    clock.advance(0ms);
    // The new page starts fully transparent. The fade lasts 180 ms, so 90 ms gives half opacity
    // and 180 ms full opacity.
    EXPECT_EQ(view->pageOpacity(), 0);
    clock.advance(90ms);
    EXPECT_NEAR(view->pageOpacity(), 0.5, 0.01);
    clock.advance(90ms);
    EXPECT_EQ(view->pageOpacity(), 1);
    // A model change that keeps the same step does not start the fade again.
    view->viewModel().setAccountMessageIsError(true);   // a change on the same page
    clock.advance(0ms);
    EXPECT_EQ(view->pageOpacity(), 1);
}

TEST(GatewaySetupSummaryPDFTest, AReaderGetsTheWholeSummaryBack)
{
    struct Case {
        const char* name;
        QString summary;
        int pages;
        bool wraps;   // some line is wider than the page
    };
    // 150 lines at about 57 per page fill two pages (114 lines) and spill onto a third.
    QStringList many;
    for (int index = 0; index < 150; ++index)   // about 57 lines of 11 points fit on a page
        many << QStringLiteral("- Line %1: value %2").arg(index).arg(index * 7);
    const Case cases[] = {
        {"no checks", QStringLiteral("Brivel Gateway Setup Summary\nExported At: 2026-03-04 05:06:07 UTC\n\nSettings:\n"
                                     "- AE Title: BRIVEL_GATEWAY\n\nPreflight Checks:\n- None"), 1, false},
        // Eighty letters of 11 points fit in the 547-point column.
        {"a full line", QStringLiteral("- Incoming Folder: /srv/dicom/") + QStringLiteral("x").repeated(51), 1, false},
        // Wider than the column: wrapped, nothing cut at the right edge.
        {"long value", QStringLiteral("- Incoming Folder: /") + QStringLiteral("a-long-folder-name/").repeated(12)
                           + QStringLiteral("end of the path"), 1, true},
        {"several pages", many.join(QLatin1Char('\n')), 3, false},
        {"outside the basic letters", QStringLiteral("- Brivel Account: Zürich Radiologie – Tōkyō"), 1, false},
    };
    QTemporaryDir folder;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QString failure;
        // An empty result means the PDF could not be built, and failure then holds the reason.
        const QByteArray bytes = GatewaySetupSummaryPDF::data(test.summary, failure);
        ASSERT_FALSE(bytes.isEmpty()) << failure.toStdString();
        const QString path = folder.filePath(QString::fromLatin1(test.name) + QStringLiteral(".pdf"));
        // write returns nullopt when it succeeds.
        ASSERT_EQ(GatewaySetupSummaryPDF::write(bytes, path), std::nullopt);
        const QString text = textOfPDF(path);
        EXPECT_EQ(withoutBlanks(text), withoutBlanks(test.summary)) << text.toStdString();
        EXPECT_EQ(text.count(QLatin1Char('\f')), test.pages) << "one form feed ends each page";
        // Counts the non-empty lines split at newlines and form feeds, so a wrapped value shows up
        // as extra lines while page breaks add none.
        const auto filledLines = [](const QString& lines) {
            return lines.split(QRegularExpression(QStringLiteral("[\\n\\f]")), Qt::SkipEmptyParts).size();
        };
        if (test.wraps)
            EXPECT_GT(filledLines(text), filledLines(test.summary));
        else
            EXPECT_EQ(filledLines(text), filledLines(test.summary)) << "a line broken before the page's edge";
    }
}

TEST(GatewaySetupSummaryPDFTest, LongSummariesGoOnFurtherPages)
{
    QStringList lines;
    for (int index = 0; index < 200; ++index)
        lines << QStringLiteral("Line %1 of a long summary").arg(index);
    QString failure;
    const QByteArray bytes = GatewaySetupSummaryPDF::data(lines.join(QLatin1Char('\n')), failure);
    ASSERT_FALSE(bytes.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(failure.isEmpty());
    // A4 in points, one page object per page: 200 lines of 11 points need more than one.
    const qsizetype box = bytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    EXPECT_TRUE(bytes.mid(box, 40).contains("595")) << bytes.mid(box, 40).toStdString();
    EXPECT_TRUE(bytes.mid(box, 40).contains("842")) << bytes.mid(box, 40).toStdString();
    EXPECT_GE(bytes.count("/MediaBox"), 2);
}

} // namespace

#include "GatewaySetupWizardViewTest.moc"

/*
 * Tests the tray popover's view model through MenuFixture. Each test drives the model through
 * appear(), setListening(), signOut() or the desktop actions, then checks the texts, symbols and
 * colours it exposes and the requests the scripted cloud recorded. appear() returns a QCoro task.
 * A test either runs it to its end with awaitTask, or holds it unfinished to inspect the checking
 * state in between. eventually() polls while the event loop delivers asynchronous answers.
 * Notifications the model posts land in the fixture's posted list, and aboutShown counts calls of
 * the about callback.
 */
#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"

#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"
#include "BrivelGateway/App/FeedbackMail.h"
#include "BrivelGateway/App/FormattedCount.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "tests/BrivelGateway/Tray/MenuFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Form = BrivelGatewayMenuViewModel::SignInForm;

namespace {

// Registers the cloud environment with Google Test during static initialisation, which takes
// ownership of it; the pointer is kept only so the call has somewhere to run.
const auto* const brivelGatewayMenuViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class BrivelGatewayMenuViewModelTest : public MenuFixture {
protected:
    // Checks the loading flag, form, text and symbol of the checking state together; the label
    // passed in is traced so a failure names the moment of the test it came from.
    void expectCheckingForm(const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_TRUE(model->isAuthStatusLoading());
        EXPECT_EQ(model->signInForm(), Form::checking);
        EXPECT_EQ(model->signInStatusText(), QStringLiteral("Checking sign-in status…"));
        EXPECT_EQ(model->signInSymbol(), QString()) << "a progress indicator stands there";
    }
    // Reads the persisted listener settings, not the live service, so the result is what a later
    // launch would start with.
    std::optional<bool> savedEnabled() { return Settings::loadListenerSettings(defaults).isEnabled; }
};

// Receives the mailto: links that QDesktopServices hands on.
class MailHandler : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in arrival order; the feedback test expects exactly one.
    QList<QUrl> opened;
public slots:
    // Must be a slot, because QDesktopServices::setUrlHandler invokes the handler method by its
    // name.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST_F(BrivelGatewayMenuViewModelTest, TheSignInStatusFollowsTheAccountOnceTheOpeningHasChecked)
{
    // A nullopt workplace stands for an account that is not loaded, and an empty string for a
    // loaded account without a name; both give the bare "Signed in".
    const struct {
        const char* name;
        bool signedIn;
        std::optional<QString> workplace;
        Form form;
        QString text;
        QString symbol;
        QColor color;
    } cases[] = {
        {"signed out", false, std::nullopt, Form::signedOut, QStringLiteral("Sign in required"), GatewaySymbols::lockFill,
         GatewayColors::yellow()},
        {"signed in with a name", true, QStringLiteral("Clinic <b>North</b>"), Form::signedIn,
         QStringLiteral("Signed in as Clinic <b>North</b>"), GatewaySymbols::checkmarkCircleFill, GatewayColors::green()},
        {"signed in with an empty name", true, QString(), Form::signedIn, QStringLiteral("Signed in"),
         GatewaySymbols::checkmarkCircleFill, GatewayColors::green()},
        {"signed in, account not loaded", true, std::nullopt, Form::signedIn, QStringLiteral("Signed in"),
         GatewaySymbols::checkmarkCircleFill, GatewayColors::green()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The token is arranged before makeModel so that the new model's opening sees this
        // account.
        if (c.signedIn)
            signInAs(c.workplace);
        else
            NetworkSettings::setToken(std::nullopt);
        // A fresh model per case replaces and destroys the previous one, so no case sees state
        // left over from the case before it.
        model = makeModel();
        expectCheckingForm("from the start");
        // Runs the opening to its end, after which the form must have left the checking state.
        awaitTask(model->appear());
        EXPECT_FALSE(model->isAuthStatusLoading());
        EXPECT_EQ(model->signInForm(), c.form);
        EXPECT_EQ(model->signInStatusText(), c.text);
        EXPECT_EQ(model->signInSymbol(), c.symbol);
        EXPECT_EQ(model->signInSymbolColor(), c.color);
    }
}

TEST_F(BrivelGatewayMenuViewModelTest, EachOpeningChecksTheCloudThenTheSignInAndStartsNoSecondPoll)
{
    signInAs(QStringLiteral("Clinic"));
    // The delay keeps the ping unanswered long enough for the intermediate checks to run.
    replies[ping].delay = 200ms;   // the cloud check is still under way when the test looks
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // The task is held, not awaited, so the state can be inspected while the opening is
        // suspended.
        QCoro::Task<> appearing = model->appear();
        expectCheckingForm("at the opening, signed in or not");
        // targets() accumulates across both rounds, so the ping count to wait for is 1 and then 2.
        ASSERT_TRUE(eventually([&] { return targets().count(ping) == opening; }));
        // The sign-in check count lags by one: 0 during the first opening and 1 during the second,
        // because only the earlier opening has reached that step.
        EXPECT_EQ(targets().count(expiry), opening - 1) << "the sign-in check waits for the cloud check";
        expectCheckingForm("during the cloud check");
        EXPECT_EQ(model->cloudStatusText(), QStringLiteral("Checking Brivel Cloud…"));
        awaitTask(std::move(appearing));
        EXPECT_EQ(model->signInForm(), Form::signedIn);
        EXPECT_EQ(model->signInStatusText(), QStringLiteral("Signed in as Clinic"));
    }
    // Six requests for two openings: each opening makes one ping, one check and one account
    // request, in that order. The one-hour poll intervals from makeModel keep any extra request
    // from arriving.
    EXPECT_EQ(targets(), (QList<QByteArray>{ping, expiry, user42, ping, expiry, user42}))
        << "one ping and one check per opening: the polls started once and wait their interval";
}

TEST_F(BrivelGatewayMenuViewModelTest, AnOpeningOutlivedByItsViewModelEndsWithoutTouchingIt)
{
    signInAs(QStringLiteral("Clinic"));
    replies[ping].delay = 300ms;   // the answer comes after the view model is gone
    QCoro::Task<> appearing = model->appear();
    ASSERT_TRUE(eventually([&] { return targets().contains(ping); }));
    // Destroys the model while its opening is suspended on the delayed ping.
    model.reset();
    // The task is still run to its end; the test passes only if it finishes without issuing the
    // sign-in check that would follow the ping.
    awaitTask(std::move(appearing));
    EXPECT_FALSE(targets().contains(expiry)) << "nothing after the cloud check ran";
}

// The same fixture model is opened once per case, with the ping reply swapped before each opening.
TEST_F(BrivelGatewayMenuViewModelTest, TheCloudSignShowsTheCheckThenTheAnswer)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        QString symbol;
        QColor color;
        QString text;
    } cases[] = {
        {"online", ScriptedReply::json(200, "{}"), GatewaySymbols::checkmarkCircleFill, GatewayColors::green(),
         QStringLiteral("Connected to Brivel Cloud")},
        {"unreachable", ScriptedReply::json(503, ""), GatewaySymbols::exclamationmarkTriangleFill, GatewayColors::red(),
         QStringLiteral("Brivel Cloud Unreachable")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // insert replaces any earlier scripted ping reply, so each case sees only its own answer.
        replies.insert(ping, c.reply);
        QCoro::Task<> appearing = model->appear();
        // Read right after appear() returns its task, before the ping has been answered, so the
        // grey arrow is the in-progress sign.
        EXPECT_EQ(model->cloudSymbol(), GatewaySymbols::arrowClockwiseCircleFill);
        EXPECT_EQ(model->cloudSymbolColor(), GatewayColors::grey());
        awaitTask(std::move(appearing));
        EXPECT_EQ(model->cloudSymbol(), c.symbol);
        EXPECT_EQ(model->cloudSymbolColor(), c.color);
        EXPECT_EQ(model->cloudStatusText(), c.text);
    }
}

// The first three checks go through the model on a fresh store; the table then calls
// formattedCount directly with explicit locales.
TEST_F(BrivelGatewayMenuViewModelTest, CountsCarryTheLocalesGroupingAndZeroIsShown)
{
    // A count of zero is shown as "0" rather than left blank.
    EXPECT_EQ(model->receivedImagesText(), QStringLiteral("0"));
    EXPECT_EQ(model->uploadedImagesText(), QStringLiteral("0"));
    EXPECT_EQ(model->uploadFailuresText(), QStringLiteral("0"));

    // 999 has too few digits for a group separator, and the C locale never groups, which is why
    // 1234567 stays "1234567".
    const struct {
        QLocale locale;
        qint64 count;
        QString expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234567, QStringLiteral("1,234,567")},
        {QLocale(QLocale::German, QLocale::Germany), 1234567, QStringLiteral("1.234.567")},
        {QLocale(QLocale::English, QLocale::UnitedStates), 999, QStringLiteral("999")},
        {QLocale(QLocale::German, QLocale::Germany), 0, QStringLiteral("0")},
        {QLocale::c(), 1234567, QStringLiteral("1234567")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + std::to_string(c.count));
        EXPECT_EQ(formattedCount(c.count, c.locale), c.expected);
    }
}

TEST_F(BrivelGatewayMenuViewModelTest, TheUpdateNoticeShowsOnlyWhileThereIsAMessage)
{
    // Counts changed() emissions across the whole test, including the reads in between.
    QSignalSpy changed(model.get(), &BrivelGatewayMenuViewModel::changed);
    EXPECT_FALSE(model->hasUpdateNotice());
    // The newline and markup test that the message is passed through untouched.
    const QString message = QStringLiteral("Brivel Gateway 3.0 is available.\n<b>Update</b> soon.");
    appState.prompts()->setUpdateBannerMessage(message);
    EXPECT_TRUE(model->hasUpdateNotice());
    EXPECT_EQ(model->updateMessage(), message) << "unchanged";
    appState.prompts()->setUpdateBannerMessage(std::nullopt);
    EXPECT_FALSE(model->hasUpdateNotice());
    // Two emissions, one for each setUpdateBannerMessage call.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(BrivelGatewayMenuViewModelTest, TheSwitchAsksForSetupFirstAndStoresTheListenerStopped)
{
    // With setup incomplete, switching on posts a request for the setup wizard instead of starting
    // the listener.
    completeSetup(false);
    model->setListening(true);
    EXPECT_EQ(posted, QStringList{NotificationNames::openSetupWizard});
    EXPECT_EQ(savedEnabled(), false) << "the listener settings are not changed";
    EXPECT_FALSE(model->isListening()) << "the switch returns to off";
    EXPECT_EQ(model->listenerActionText(), QStringLiteral("Start Listener"));
    EXPECT_EQ(model->listenerStatusText(), QStringLiteral("Stopped"));

    // The fixture saved port 0, so the started listener gets a port the system picks, and the
    // status text is built from boundPort().
    completeSetup(true);
    model->setListening(true);
    ASSERT_TRUE(model->isListening());
    EXPECT_EQ(model->listenerActionText(), QStringLiteral("Stop Listener"));
    EXPECT_EQ(model->listenerStatusText(),
              QStringLiteral("Listening on Port %1").arg(store->listenerService().boundPort()));

    // Switching off both stops the service and persists the disabled flag.
    model->setListening(false);
    EXPECT_FALSE(store->listenerService().isListening());
    EXPECT_EQ(savedEnabled(), false) << "it stays stopped at the next launch";
    EXPECT_EQ(model->listenerActionText(), QStringLiteral("Start Listener"));
    // Only the first, refused start posted anything; the real start and stop posted nothing.
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(BrivelGatewayMenuViewModelTest, SignOutEndsTheSession)
{
    signInAs(QStringLiteral("Clinic"));
    awaitTask(model->appear());
    ASSERT_EQ(model->signInForm(), Form::signedIn);
    // Scripts a successful answer for the logout request the sign-out makes.
    replies.insert(logout, ScriptedReply::json(200, "{}"));
    model->signOut();
    // The checking form is set at once, before the logout request is answered.
    EXPECT_EQ(model->signInForm(), Form::checking) << "while the sign-out runs";
    ASSERT_TRUE(eventually([&] { return model->signInForm() == Form::signedOut; }));
    EXPECT_TRUE(targets().contains(logout));
    EXPECT_EQ(model->signInStatusText(), QStringLiteral("Sign in required"));
}

TEST_F(BrivelGatewayMenuViewModelTest, FeedbackAboutAndQuitReachTheDesktop)
{
    MailHandler mail;
    // Routes mailto links to the handler so that no mail client opens; it is unset right after so
    // later tests are unaffected.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
    model->sendFeedback();
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(mail.opened.size(), 1);
    const QUrl url = mail.opened.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    // For a mailto URL the address is the path part.
    EXPECT_EQ(url.path(), FeedbackMail::address);
    // FullyDecoded compares the subject without its percent-encoded spaces.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Brivel Gateway Feedback"));

    model->showAbout();
    EXPECT_EQ(aboutShown, 1);

    // quit() is queued so that it runs inside exec() below. The ten-second timer exits with 1 only
    // if quitting never ended the loop, so a result of 0 shows that quit() did.
    QTimer::singleShot(0, model.get(), [this] { model->quit(); });
    QTimer::singleShot(10s, model.get(), [] { QCoreApplication::exit(1); });   // only when quitting failed
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Quitting posts none of the recorded notifications.
    EXPECT_TRUE(posted.isEmpty());
}

#include "BrivelGatewayMenuViewModelTest.moc"

// The tray's tooltip says whether the gateway receives and how many images wait or failed.
TEST_F(BrivelGatewayMenuViewModelTest, TheTrayToolTipSaysWhetherTheGatewayReceives)
{
    // Setup is marked complete so that switching on actually starts the listener.
    completeSetup(true);
    // A fresh store has no waiting or failed images, so the counts line is the same in every state
    // until images are stored.
    const QString counts = QStringLiteral("0 images waiting to upload, 0 failed");
    EXPECT_EQ(model->trayToolTip(),
              QStringLiteral("Brivel Gateway\nNot receiving: the listener is stopped\n") + counts);

    model->setListening(true);
    ASSERT_TRUE(model->isListening());
    EXPECT_EQ(model->trayToolTip(), QStringLiteral("Brivel Gateway\nReceiving: listening on port %1\n")
                                            .arg(store->listenerService().boundPort()) + counts);
    // Stops the listener so the failure case starts from a stopped service.
    model->setListening(false);

    // A start that fails on a busy port.
    QTcpServer holder;
    // The holder takes a free loopback port and keeps it open, so the listener saved with that
    // port and enabled cannot bind it.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    saveListenerForTests(defaults, holder.serverPort(), true);
    store->listenerService().startListening();
    ASSERT_FALSE(store->listenerService().isListening());
    // The tooltip learns of the failure asynchronously, so it is polled until the failure text
    // appears.
    ASSERT_TRUE(eventually([this] { return model->trayToolTip().contains(QStringLiteral("failed to start")); }));
    EXPECT_EQ(model->trayToolTip(),
              QStringLiteral("Brivel Gateway\nNot receiving: the listener failed to start\n") + counts);

    // Received images, one of whose uploads failed.
    storeFile(QStringLiteral("1.2.3.4.1"));
    storeFile(QStringLiteral("1.2.3.4.2"));
    // Sets syncState 2 on the older of the two images, which the counters are expected to report
    // as one failure.
    exec("UPDATE DicomImage SET syncState = 2 WHERE pk = (SELECT min(pk) FROM DicomImage)");
    // The recount completes asynchronously, so the failed count is polled until it reaches 1.
    appState.counters()->refreshCounts();
    ASSERT_TRUE(eventually([this] { return appState.counters()->failedImagesCount() == 1; }));
    // The waiting count is taken from the counters, not written out, so the check follows however
    // the store counts the two images.
    EXPECT_TRUE(model->trayToolTip().endsWith(QStringLiteral("%1 images waiting to upload, 1 failed")
                                                  .arg(appState.counters()->notSyncedImagesCount())))
        << model->trayToolTip().toStdString();
}

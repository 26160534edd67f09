/*
 * Tests ListenerSettingsPaneModel against the real store and listener service from StoreFixture.
 * The model holds edits as text, checks them on save, writes them through Settings, and then
 * stops, restarts or leaves the listener as the enabled switch and the setup state dictate. The
 * fixture saves an enabled listener on a free port, marks setup complete, builds the model with a
 * fake folder panel and calls appeared(). Table tests reset the stored record and reload the model
 * before each case, so no case depends on the one before it.
 */
#include "BrivelGateway/Preferences/ListenerSettingsPaneModel.h"

#include "BrivelGateway/Settings/ListenerSettingsRules.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/WithoutLowPortRight.h"

#include <QProcess>
#include <QTcpServer>

namespace {

// A port the system gave and that nobody holds now.
quint16 freePort()
{
    // Port 0 makes the system pick a free port; the probe closes when it goes out of scope, so the
    // port is free on return but nothing holds it for the test.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

class ListenerSettingsPaneModelTest : public StoreFixture {
protected:
    // What the fake folder panel returns; nullopt plays a cancelled panel.
    std::optional<QString> chosenFolder;
    // The folder each panel opening started in, in call order.
    QList<std::optional<QString>> panelOpenedAt;
    std::unique_ptr<ListenerSettingsPaneModel> model;

    void SetUp() override
    {
        StoreFixture::SetUp();
        // The listener is stored as enabled on a fresh port, and setup is marked complete, so the
        // model may start it.
        saveListenerForTests(defaults, freePort(), true);
        completeSetup(true);
        model = makeModel();
        model->appeared();
    }
    // Stops the listener so its port is released before the next test builds its own.
    void TearDown() override { store->listenerService().stopListening(); }

    // Tests that change the process first, such as dropping the low-port right, call this again to
    // get a model built under the new conditions.
    std::unique_ptr<ListenerSettingsPaneModel> makeModel()
    {
        return std::make_unique<ListenerSettingsPaneModel>(
            *store, settings, notifications, [this](const std::optional<QString>& startAt) {
                panelOpenedAt << startAt;
                return chosenFolder;
            });
    }
    // Writes both the completed flag and the version; the model treats setup as required when they
    // say incomplete, and then it will not start the listener.
    void completeSetup(bool completed)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = completed ? 1 : 0;
    }
    // Reads the record back from defaults, so assertions see what save actually persisted rather
    // than what the model holds.
    DCMListenerSettings stored() { return Settings::loadListenerSettings(defaults); }
    StoreListenerService& listener() { return store->listenerService(); }
    // Sets the three text fields as a user would type them, without saving.
    void edit(const QString& aeTitle, const QString& port, const QString& timeout)
    {
        model->setAETitle(aeTitle);
        model->setPortText(port);
        model->setTimeoutText(timeout);
    }
};

} // namespace

TEST_F(ListenerSettingsPaneModelTest, FieldsAreCheckedInOrderAndARefusedSaveStoresNothing)
{
    const QString portMessage = ListenerSettingsPaneModel::portInvalidMessage;
    const QString timeoutMessage = ListenerSettingsPaneModel::timeoutInvalidMessage;
    // A nullopt message means the save is accepted, and only then are savedTitle and savedPort
    // checked. A plus sign is accepted ("+104" stores 104) but a leading blank is not. Ports run
    // from 1 to 65535 and timeouts from 1 to 600. The title is checked before the port, and the
    // port before the timeout. So "x" in both fields reports the port, and an empty title reports
    // the title even with port "x". The accented title is trimmed, loses its accent and is cut
    // short to "Gateway Etage 2".
    const struct {
        const char* name;
        QString aeTitle;
        QString port;
        QString timeout;
        std::optional<QString> message;
        QString savedTitle;
        qint64 savedPort;
    } cases[] = {
        {"a plus sign", QStringLiteral("GW"), QStringLiteral("+104"), QStringLiteral("600"), std::nullopt,
         QStringLiteral("GW"), 104},
        {"the title formatted", QStringLiteral("  Gateway \u00c9tage 2 de la clinique\n"), QStringLiteral("65535"),
         QStringLiteral("1"), std::nullopt, QStringLiteral("Gateway Etage 2"), 65535},
        {"a blank before the port", QStringLiteral("GW"), QStringLiteral(" 104"), QStringLiteral("30"), portMessage,
         {}, 0},
        {"port 0", QStringLiteral("GW"), QStringLiteral("0"), QStringLiteral("30"), portMessage, {}, 0},
        {"port 65536", QStringLiteral("GW"), QStringLiteral("65536"), QStringLiteral("30"), portMessage, {}, 0},
        {"port -1", QStringLiteral("GW"), QStringLiteral("-1"), QStringLiteral("30"), portMessage, {}, 0},
        {"port abc", QStringLiteral("GW"), QStringLiteral("abc"), QStringLiteral("30"), portMessage, {}, 0},
        {"no port", QStringLiteral("GW"), QString(), QStringLiteral("30"), portMessage, {}, 0},
        {"a port beyond 64 bits", QStringLiteral("GW"), QStringLiteral("99999999999999999999"), QStringLiteral("30"),
         portMessage, {}, 0},
        {"timeout 601", QStringLiteral("GW"), QStringLiteral("104"), QStringLiteral("601"), timeoutMessage, {}, 0},
        {"timeout 0", QStringLiteral("GW"), QStringLiteral("104"), QStringLiteral("0"), timeoutMessage, {}, 0},
        {"port and timeout wrong", QStringLiteral("GW"), QStringLiteral("x"), QStringLiteral("x"), portMessage, {}, 0},
        {"no AE title", QStringLiteral(" \n"), QStringLiteral("104"), QStringLiteral("30"),
         ListenerSettingsRules::aeTitleRequiredMessage, {}, 0},
        {"an AE title with nothing to keep", QStringLiteral("\\\\ \u65e5\u672c"), QStringLiteral("x"),
         QStringLiteral("30"), ListenerSettingsRules::aeTitleInvalidMessage, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completeSetup(false);   // no listener in this test
        // Each case starts from port 4242, disabled, reloaded into the model, so "before" is the
        // same known record every time.
        saveListenerForTests(defaults, 4242, false);
        model->reload();
        const DCMListenerSettings before = stored();
        edit(c.aeTitle, c.port, c.timeout);
        model->save();
        // The optional message must match exactly; a message where none is expected, or the
        // reverse, fails.
        EXPECT_EQ(model->errorMessage(), c.message);
        if (c.message) {
            // A refused save stores nothing and keeps the typed text, so the user can correct it.
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(model->portText(), c.port) << "the typed text stays";
        } else {
            EXPECT_EQ(stored().aeTitle, c.savedTitle);
            EXPECT_EQ(stored().port, c.savedPort);
            // After an accepted save the model reloads from the store, so "+104" now reads "104".
            EXPECT_EQ(model->portText(), QString::number(c.savedPort)) << "reloaded";
        }
    }
}

TEST_F(ListenerSettingsPaneModelTest, SaveCarriesOverWhatThePaneDoesNotShowAndStoresBothFlags)
{
    // The syntax, security profile and peer check are not shown in the pane. They are set away
    // from their defaults so a save that rebuilt the record from scratch would be caught.
    DCMListenerSettings record = stored();
    record.syntax = PreferredSyntaxForIncomingType::jpegLSLosslessOnly;
    record.securityProfile = TLSSecurityProfile::profile3;
    record.verifyPeer = true;
    record.isEnabled = false;
    Settings::saveListenerSettings(record, defaults);
    model->reload();
    model->setAdvertiseWithBonjour(false);
    model->setEnabled(false);
    model->setTimeoutText(QStringLiteral("45"));
    model->save();
    ASSERT_EQ(model->errorMessage(), std::nullopt);

    // The expected record is the stored one with only the pane's three edits applied; isEnabled
    // was already false, so the listener stays stopped.
    DCMListenerSettings expected = record;
    expected.timeout = 45;
    expected.isEnabled = false;
    expected.advertiseWithBonjour = false;
    EXPECT_EQ(stored(), expected);
}

TEST_F(ListenerSettingsPaneModelTest, MissingFlagsLoadAsOn)
{
    DCMListenerSettings record = stored();
    // Both flags are removed from the stored record to test how an absent value loads.
    record.isEnabled = std::nullopt;
    record.advertiseWithBonjour = std::nullopt;
    Settings::saveListenerSettings(record, defaults);
    // Setup is marked incomplete so that saving an enabled listener does not bind a port.
    completeSetup(false);
    model->reload();
    EXPECT_TRUE(model->isEnabled());
    EXPECT_TRUE(model->advertiseWithBonjour());
    model->save();
    // Saving writes the flags as explicit true rather than leaving them absent.
    EXPECT_EQ(stored().isEnabled, true);
    EXPECT_EQ(stored().advertiseWithBonjour, true);
}

TEST_F(ListenerSettingsPaneModelTest, SaveStopsAndStartsTheListenerAsTheSwitchAndSetupSay)
{
    // The listener runs after save only when it is enabled and setup is done. A running listener
    // that stays enabled is restarted. The last case shows that a running listener is stopped when
    // setup is required, even though it is enabled.
    const struct {
        const char* name;
        bool running;
        bool enabled;
        bool setupDone;
        bool runsAfter;
    } cases[] = {
        {"off while running", true, false, true, false},
        {"off while stopped", false, false, true, false},
        {"on while stopped", false, true, true, true},
        {"on while running: restarted", true, true, true, true},
        {"on while setup is required", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh port, since a port just released by the previous case may not be
        // free again at once.
        saveListenerForTests(defaults, freePort(), true);
        if (c.running)
            listener().startListening();
        ASSERT_EQ(listener().isListening(), c.running);
        completeSetup(c.setupDone);
        model->reload();
        // The model's listener view must agree with the store's service both before and after
        // save.
        ASSERT_EQ(model->listener().isListening(), c.running);
        model->setEnabled(c.enabled);
        model->save();
        EXPECT_EQ(listener().isListening(), c.runsAfter);
        EXPECT_EQ(model->listener().isListening(), c.runsAfter);
        // Stops the listener so the next case starts from the state its own running flag sets.
        listener().stopListening();
    }
}

TEST_F(ListenerSettingsPaneModelTest, ARestartOnTheSamePortAnswersUnderTheNewTitle)
{
    listener().startListening();
    ASSERT_TRUE(listener().isListening());
    // Kept to show that the restart binds the same port again.
    const quint16 port = listener().boundPort();
    model->setAETitle(QStringLiteral("NEWTITLE"));
    model->save();
    ASSERT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_TRUE(listener().isListening()) << "the old socket was released before the new one opened";
    EXPECT_EQ(listener().boundPort(), port);

    // DCMTK's echoscu sends a verification request calling itself ECHOER and addressing NEWTITLE.
    // Exit code 0 means the restarted listener accepted the association under the new title.
    // Merged output is printed if it fails.
    QProcess echo;
    echo.setProcessChannelMode(QProcess::MergedChannels);
    echo.start(QStringLiteral("echoscu"), {QStringLiteral("-aet"), QStringLiteral("ECHOER"), QStringLiteral("-aec"),
                                           QStringLiteral("NEWTITLE"), QStringLiteral("127.0.0.1"),
                                           QString::number(port)});
    ASSERT_TRUE(echo.waitForFinished(60000));
    EXPECT_EQ(echo.exitCode(), 0) << echo.readAll().toStdString();
}

TEST_F(ListenerSettingsPaneModelTest, TheFolderIsStoredOnSaveWithoutABookmark)
{
    // Setup is incomplete so that save only stores settings and starts no listener.
    completeSetup(false);
    // A stale bookmark value that save must clear.
    settings.listenerDestinationFolderBookmark = QByteArray("left by an earlier version");
    const QString folder = home.filePath(QStringLiteral("Received"));

    // The panel's answer fills the pane's field only; the setting stays unset until save.
    chosenFolder = folder;
    model->chooseDestinationFolder();
    EXPECT_EQ(model->destinationFolderText(), folder);
    EXPECT_EQ(settings.listenerDestinationFolder.value(), std::nullopt) << "not before Save";
    // A cancelled panel keeps the earlier choice instead of clearing it.
    chosenFolder = std::nullopt;   // cancelled
    model->chooseDestinationFolder();
    EXPECT_EQ(model->destinationFolder(), folder);
    // The panel opens in the folder shown: the default one before any was chosen.
    EXPECT_EQ(panelOpenedAt,
              (QList<std::optional<QString>>{DimseListenerViewModel::defaultStoragePath(), folder}));

    // Save stores the chosen path and removes the bookmark.
    model->save();
    EXPECT_EQ(settings.listenerDestinationFolder.value(), folder);
    EXPECT_EQ(settings.listenerDestinationFolderBookmark.value(), std::nullopt);

    // Reset shows the default path again, and saving stores nullopt, which stands for the default
    // folder.
    model->resetDestinationFolder();
    EXPECT_EQ(model->destinationFolderText(), DimseListenerViewModel::defaultStoragePath());
    model->save();
    EXPECT_EQ(settings.listenerDestinationFolder.value(), std::nullopt);
    EXPECT_EQ(settings.listenerDestinationFolderBookmark.value(), std::nullopt);
}

TEST_F(ListenerSettingsPaneModelTest, EditsLiveUntilSaveOrReload)
{
    listener().startListening();
    const DCMListenerSettings before = stored();
    model->reload();
    // An invalid port makes save fail and leaves an error showing.
    model->setPortText(QStringLiteral("abc"));
    model->save();
    ASSERT_TRUE(model->errorMessage());
    model->setPortText(QStringLiteral("11112"));
    // The status reports the port the running listener is bound to, not the edited text.
    EXPECT_EQ(model->statusText(), QStringLiteral("Listening on Port %1").arg(listener().boundPort()))
        << "the stored port until saved";

    model->appeared();   // a later appearance keeps the edits
    EXPECT_EQ(model->portText(), QStringLiteral("11112"));
    // Reload throws away the edits and the error and shows the stored values again.
    model->reload();
    EXPECT_EQ(model->portText(), QString::number(before.port));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(stored(), before);
}

// A port the listener cannot open is refused with the reason before anything is stored, and the
// running listener keeps its port.
TEST_F(ListenerSettingsPaneModelTest, APortTheListenerCannotOpenIsRefusedBeforeAnythingChanges)
{
    listener().startListening();
    ASSERT_TRUE(listener().isListening());
    const quint16 running = listener().boundPort();
    // Holds a loopback port so the listener cannot open it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    model->setPortText(QString::number(holder.serverPort()));
    // Save checks that the port can be bound before storing, and the message names the port that
    // is held.
    model->save();
    EXPECT_EQ(model->errorMessageText(),
              QStringLiteral("Port %1 is already in use by another process.").arg(holder.serverPort()));
    EXPECT_EQ(stored().port, running);
    EXPECT_TRUE(listener().isListening());
    EXPECT_EQ(listener().boundPort(), running);
    EXPECT_EQ(model->portText(), QString::number(holder.serverPort())) << "the typed port stays";

    // Saving the running listener's own port again is no conflict with itself.
    model->setPortText(QString::number(running));
    model->save();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(listener().isListening());
}

TEST_F(ListenerSettingsPaneModelTest, ALowPortThisUserMayNotOpenSaysWhatToDo)
{
    // Drops the low-port right for the guard's lifetime; engaged() is false when it could not be
    // dropped.
    WithoutLowPortRight ordinaryUser;
    const ListenerPortRights rights = ListenerPortRights::ofThisProcess();
    // Skips when the right could not be dropped, or when the system opens port 104 to everyone
    // anyway, for instance when unprivilegedPortStart is 104 or lower.
    if (!ordinaryUser.engaged() || rights.mayBind(104))
        GTEST_SKIP() << "This system lets this user open port 104.";
    // The model is rebuilt so it is created while the process lacks the right.
    model = makeModel();
    model->appeared();
    model->setPortText(QStringLiteral("104"));
    model->save();
    // The message is built from the system's start of unprivileged ports; with 1024 it says "below
    // 1024" and suggests port 1024 or above.
    EXPECT_EQ(model->errorMessageText(),
              QStringLiteral("Port 104 is below %1, and this user may not open ports below %1. Choose port %1 or above, "
                             "or give Brivel Gateway the right to open low ports (CAP_NET_BIND_SERVICE).")
                  .arg(rights.unprivilegedPortStart));
    EXPECT_NE(stored().port, 104);
}

// A start that fails even though the check passed (the port was taken in between) puts the old
// values back and the old listener with them, and says why in the pane.
TEST_F(ListenerSettingsPaneModelTest, AStartThatFailsOnTheNewPortLeavesTheOldListenerRunning)
{
    listener().startListening();
    ASSERT_TRUE(listener().isListening());
    const quint16 running = listener().boundPort();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // The port check always passes and the rights are default-constructed, so the held port gets
    // past the check and the real start is the one that fails.
    model = std::make_unique<ListenerSettingsPaneModel>(
        *store, settings, notifications, ListenerSettingsPaneModel::FolderChooser(),
        ListenerSettingsPaneModel::PortCheck{.canBind = [](qint64, const QString&) { return true; }, .rights = {}});
    model->appeared();
    model->setAETitle(QStringLiteral("NEWTITLE"));
    model->setPortText(QString::number(holder.serverPort()));
    model->save();
    // The message names both the port that failed and the port the listener keeps running on.
    EXPECT_EQ(model->errorMessageText(),
              QStringLiteral("Failed to start DIMSE listener on port %1. Another app may already be using this port. "
                             "The listener keeps running on port %2.")
                  .arg(QString::number(holder.serverPort()), QString::number(running)));
    // Neither the new port nor the new title is stored, the old listener is still bound to its
    // port, and the typed text stays in the field.
    EXPECT_EQ(stored().port, running);
    EXPECT_NE(stored().aeTitle, QStringLiteral("NEWTITLE"));
    EXPECT_TRUE(listener().isListening());
    EXPECT_EQ(listener().boundPort(), running);
    EXPECT_TRUE(model->listener().isListening());
    EXPECT_EQ(model->portText(), QString::number(holder.serverPort()));
}

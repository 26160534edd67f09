/*
 * Exercises DCMNetServiceDelegate, which announces a DCMNetService through an Avahi daemon on the
 * system bus and reports progress through its stateChanged and warning signals. Each fixture test
 * runs in a network namespace of its own, with a private bus from PrivateAvahi, and starts the
 * daemon only when it wants one. An Observed collector records every state and warning, while
 * avahi-browse shows what the daemon actually lists. The cases cover the announced record,
 * replacing and withdrawing it, a name clash, a daemon absent or restarted, and an unreachable
 * bus, and each expects a single warning.
 */
#include "KorDCMNetwork/DCMNetServiceDelegate.h"

#include "tests/support/Eventually.h"
#include "tests/support/PrivateAvahi.h"
#include "tests/support/PrivateNetworkNamespace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The type browseUntil asks the daemon for; dicomListener gives every listener this type.
const QString dicomType = QStringLiteral("_dicom._tcp");

// What a delegate told, collected on the test's thread.
class Observed : public QObject {
public:
    // This object is the context of both connections, so the lambdas run on the test's thread and
    // stop being called once the Observed is destroyed.
    explicit Observed(DCMNetServiceDelegate& delegate)
    {
        connect(&delegate, &DCMNetServiceDelegate::stateChanged, this,
                [this](DCMNetServiceDelegate::State state) { states << state; });
        connect(&delegate, &DCMNetServiceDelegate::warning, this, [this](const QString& message) { warnings << message; });
    }

    // Searches the whole history, not only the latest state, so a state passed before the call
    // still counts; a test clears states first when it needs a fresh transition.
    bool waitFor(DCMNetServiceDelegate::State state, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return eventually([&] { return states.contains(state); }, timeout);
    }

    QList<DCMNetServiceDelegate::State> states;
    QStringList warnings;
};

// Callers must give a title with text: the optional is dereferenced directly, and dicomListener
// gives none for a blank title.
DCMNetService listener(const QString& title, qint32 port = 11112)
{
    return *DCMNetService::dicomListener(title, port, QStringLiteral("JPEG LS Lossless - Only"));
}

} // namespace

// Announcements go only to an Avahi daemon of the test's own, inside a network namespace of its
// own: the machine's network never sees them.
class DCMNetServiceDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        // The namespace is entered first so that the bus and daemon started later live inside it;
        // a host that cannot provide it skips the test rather than failing it.
        if (!PrivateNetworkNamespace::enter(&whyNot))
            GTEST_SKIP() << "Announcements are tested only in a network namespace of the test's own, which cannot be "
                            "made here: "
                         << whyNot.toStdString();
        if (PrivateNetworkNamespace::insideUserNamespace())
            GTEST_SKIP() << "The Avahi daemon needs the real root for its runtime folder; announcements are tested "
                            "only when the tests run as root.";
        QString error;
        // Only the bus is started here; each test starts the daemon itself, so one test can watch
        // the delegate before any daemon exists.
        if (!avahi.startBus(error))
            GTEST_SKIP() << "No private system bus for Avahi: " << error.toStdString();
    }

    void startDaemon()
    {
        QString error;
        ASSERT_TRUE(avahi.startDaemon(error)) << error.toStdString();
    }

    // Browsing lags the daemon a little; asks again until the expectation holds or time is up.
    QList<PrivateAvahi::Service> browseUntil(const std::function<bool(const QList<PrivateAvahi::Service>&)>& expectation)
    {
        QList<PrivateAvahi::Service> found;
        // Each attempt replaces found, so the caller gets the last browse result whether or not
        // the expectation was met; an unmet expectation is a non-fatal failure, so the caller's
        // own checks still run.
        const bool met = eventually(
            [&] {
                found = avahi.browse(dicomType);
                return expectation(found);
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(met) << "avahi-browse did not show what was expected";
        return found;
    }

    PrivateAvahi avahi;
};

TEST_F(DCMNetServiceDelegateTest, ListenerIsAnnouncedWithItsRecordAndWithdrawn)
{
    startDaemon();
    DCMNetServiceDelegate delegate;
    Observed observed(delegate);
    // The title has spaces around it, so the published name and every record value below must show
    // it trimmed.
    const DCMNetService service = listener(QStringLiteral("  BRIVEL GW "), 11112);
    delegate.setPublisher(service);
    ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::established));
    EXPECT_EQ(delegate.publishedName(), QStringLiteral("BRIVEL GW"));
    EXPECT_EQ(delegate.publisher(), service);
    EXPECT_TRUE(observed.warnings.isEmpty());

    const QList<PrivateAvahi::Service> found =
        browseUntil([](const QList<PrivateAvahi::Service>& services) { return !services.isEmpty(); });
    ASSERT_FALSE(found.isEmpty());
    // Every entry the browse lists is checked, not only the first, so any entry with other values
    // fails.
    for (const PrivateAvahi::Service& announced : found) {
        EXPECT_EQ(announced.name, QStringLiteral("BRIVEL GW"));
        EXPECT_EQ(announced.type, dicomType);
        EXPECT_EQ(announced.domain, QStringLiteral("local"));
        EXPECT_EQ(announced.port, 11112);
        const QMap<QString, QString> expectedRecord = {
            {QStringLiteral("UID"), QStringLiteral("BRIVEL GW")},
            {QStringLiteral("AETitle"), QStringLiteral("BRIVEL GW")},
            {QStringLiteral("serverDescription"), QStringLiteral("BRIVEL GW")},
            {QStringLiteral("Description"), QStringLiteral("BRIVEL GW")},
            {QStringLiteral("CGET"), QStringLiteral("YES")},
            {QStringLiteral("prefferedSyntax"), QStringLiteral("JPEG LS Lossless - Only")},
            {QStringLiteral("icon"), QStringLiteral("desktopcomputer")},
            {QStringLiteral("isQueryable"), QStringLiteral("0")},
        };
        EXPECT_EQ(announced.txt, expectedRecord);
    }

    // A new record replaces the old one; none withdraws it.
    delegate.setPublisher(listener(QStringLiteral("RENAMED"), 2104));
    // This waits for the first entry to carry the new name; the loop after it requires that no
    // entry still shows the old one, so the old registration must be gone rather than kept beside
    // the new one.
    const QList<PrivateAvahi::Service> replaced = browseUntil([](const QList<PrivateAvahi::Service>& services) {
        return !services.isEmpty() && services.first().name == QStringLiteral("RENAMED");
    });
    ASSERT_FALSE(replaced.isEmpty());
    EXPECT_EQ(replaced.first().port, 2104);
    for (const PrivateAvahi::Service& announced : replaced)
        EXPECT_NE(announced.name, QStringLiteral("BRIVEL GW"));

    // Withdrawal is checked at once: state and publisher change before setPublisher returns, while
    // the browse may take a while to show the service gone.
    delegate.setPublisher(std::nullopt);
    EXPECT_EQ(delegate.state(), DCMNetServiceDelegate::State::withdrawn);
    EXPECT_FALSE(delegate.publisher());
    EXPECT_TRUE(browseUntil([](const QList<PrivateAvahi::Service>& services) { return services.isEmpty(); }).isEmpty());
}

// Two delegates in one process ask for the same name; the second must settle on a different name
// that still begins with the requested one, and both must be listed.
TEST_F(DCMNetServiceDelegateTest, NameTakenByAnotherServiceGetsAnAlternative)
{
    startDaemon();
    DCMNetServiceDelegate first;
    Observed firstObserved(first);
    first.setPublisher(listener(QStringLiteral("BRIVEL")));
    ASSERT_TRUE(firstObserved.waitFor(DCMNetServiceDelegate::State::established));

    DCMNetServiceDelegate second;
    Observed secondObserved(second);
    second.setPublisher(listener(QStringLiteral("BRIVEL"), 2104));
    ASSERT_TRUE(secondObserved.waitFor(DCMNetServiceDelegate::State::established));
    EXPECT_NE(second.publishedName(), QStringLiteral("BRIVEL"));
    EXPECT_TRUE(second.publishedName().startsWith(QStringLiteral("BRIVEL")));
    const QList<PrivateAvahi::Service> found =
        browseUntil([](const QList<PrivateAvahi::Service>& services) { return services.size() >= 2; });
    EXPECT_GE(found.size(), 2);
}

TEST_F(DCMNetServiceDelegateTest, MissingDaemonWarnsOnceAndTheAnnouncementFollowsWhenItStarts)
{
    DCMNetServiceDelegate delegate;
    Observed observed(delegate);
    delegate.setPublisher(listener(QStringLiteral("BRIVEL")));
    // No daemon was started, so the delegate must wait and warn; it must then publish on its own
    // once the daemon appears, without another setPublisher call.
    ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::waitingForDaemon));
    ASSERT_TRUE(eventually([&] { return !observed.warnings.isEmpty(); }));

    startDaemon();
    ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::established));
    // The count is still one after the daemon came up, so the delegate did not warn again while it
    // waited or when it succeeded.
    EXPECT_EQ(observed.warnings.size(), 1);
    EXPECT_FALSE(browseUntil([](const QList<PrivateAvahi::Service>& services) { return !services.isEmpty(); }).isEmpty());
}

TEST_F(DCMNetServiceDelegateTest, AnnouncementComesBackAfterTheDaemonRestarts)
{
    startDaemon();
    DCMNetServiceDelegate delegate;
    Observed observed(delegate);
    delegate.setPublisher(listener(QStringLiteral("BRIVEL")));
    ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::established));

    avahi.killDaemon();
    // The history is cleared after the kill so that waitFor sees the new waitingForDaemon and
    // established, not the ones recorded before.
    observed.states.clear();
    ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::waitingForDaemon));
    startDaemon();
    ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::established));
    EXPECT_EQ(observed.warnings.size(), 1);
    const QList<PrivateAvahi::Service> found =
        browseUntil([](const QList<PrivateAvahi::Service>& services) { return !services.isEmpty(); });
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().name, QStringLiteral("BRIVEL"));
}

// No daemon and no bus at all: nothing can be announced, and nothing breaks.
TEST(DCMNetServiceDelegateWithoutBusTest, UnreachableBusWarnsOnceAndWithdrawsCleanly)
{
    QTemporaryDir nowhere;
    // qgetenv gives a null array for an unset variable, which the restore below uses to unset the
    // variable rather than set it empty.
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The address names a socket inside an empty temporary folder, so no bus can be reached there.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(nowhere.filePath(QStringLiteral("no-bus"))));
    {
        // The delegate lives in an inner scope so that it is destroyed before the variable is
        // restored.
        DCMNetServiceDelegate delegate;
        Observed observed(delegate);
        delegate.setPublisher(listener(QStringLiteral("BRIVEL")));
        ASSERT_TRUE(observed.waitFor(DCMNetServiceDelegate::State::waitingForDaemon));
        ASSERT_TRUE(eventually([&] { return !observed.warnings.isEmpty(); }));
        EXPECT_EQ(observed.warnings.size(), 1);
        // Withdrawing while only waiting must reach withdrawn at once, even though nothing was
        // ever announced.
        delegate.setPublisher(std::nullopt);
        EXPECT_EQ(delegate.state(), DCMNetServiceDelegate::State::withdrawn);
    }
    if (saved.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
}

TEST(DCMNetServiceDelegateWithoutBusTest, SharedDelegateIsOneObject)
{
    EXPECT_EQ(DCMNetServiceDelegate::sharedNetServiceDelegate(), DCMNetServiceDelegate::sharedNetServiceDelegate());
    EXPECT_NE(DCMNetServiceDelegate::sharedNetServiceDelegate(), nullptr);
}

/*
 * Tests Published, a value bound to a key of a UserDefaults store, and the store itself. The
 * fixture gives each test its own home and a store file in a folder not yet made; reopened()
 * replaces the store with a new one over the same file, so checks made after it see only what
 * reached the disk. Published stores its value as JSON text held as data, reports unreadable
 * stored values and falls back to its default, and notifies subscribers. UserDefaults keeps values
 * of different kinds apart and keeps its folder and file private.
 */
#include "KorUtils/PropertyWrappers/Published.h"

#include "tests/support/CapturedOutput.h"
#include "tests/support/TestHome.h"
#include "tests/support/WithoutModeChanges.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

struct Endpoint {
    QString host;
    qint64 port = 0;
    QJsonObject toJson() const { return {{QStringLiteral("host"), host}, {QStringLiteral("port"), port}}; }
    static Endpoint fromJson(const QJsonObject& json)
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("host"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("port")))};
    }
    bool operator==(const Endpoint&) const = default;
};

class PublishedTest : public ::testing::Test {
protected:
    TestHome home;
    QString file = home.filePath(QStringLiteral("defaults/user-defaults.json"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(file);

    // What another process would read: a fresh store over the same file.
    UserDefaults& reopened()
    {
        // The new store is built before the old one is destroyed, and it starts from the file
        // alone.
        defaults = std::make_unique<UserDefaults>(file);
        return *defaults;
    }
    // A missing key yields the marker text, so a failed comparison shows something readable rather
    // than an empty array.
    QByteArray stored(const QString& key) { return defaults->data(key).value_or("<no data>"); }
};

} // namespace

TEST_F(PublishedTest, NothingStoredGivesTheDefaultAndStoresIt)
{
    Published<qint64> port(QStringLiteral("port"), 1115, *defaults);
    EXPECT_EQ(port.value(), 1115);
    // The default is written at once, as its JSON text.
    EXPECT_EQ(reopened().data(QStringLiteral("port")), QByteArray("1115"));
}

TEST_F(PublishedTest, UnreadableStoredValuesFallBackToTheDefault)
{
    // 2.5 is valid JSON but not an integer, so it is unreadable too. Published only reads JSON
    // held as data: a plain string or integer under the key also gives the default, but without a
    // message.
    const struct {
        const char* name;
        UserDefaults::Value stored;
        bool reported;
    } cases[] = {
        {"data that is not JSON", QByteArray("{oops"), true},
        {"JSON of another type", QByteArray("\"text\""), true},
        {"a fraction for an integer", QByteArray("2.5"), true},
        {"a plain text value", QStringLiteral("7"), false},
        {"a plain integer value", qint64(7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(defaults->set(QStringLiteral("count"), c.stored));
        CapturedOutput output;
        Published<qint64> count(QStringLiteral("count"), 3, *defaults);
        EXPECT_EQ(count.value(), 3);
        // In every case the default overwrites what was stored.
        EXPECT_EQ(stored(QStringLiteral("count")), QByteArray("3"));
        const QStringList lines = output.lines();
        if (c.reported) {
            // Exactly one report line, naming the header file and the initializer.
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].contains(QStringLiteral(" 👉 init(key:defaultValue:) ➡ "))) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("📄 Published.h")));
        } else {
            EXPECT_TRUE(lines.isEmpty());
        }
    }
}

TEST_F(PublishedTest, EveryAssignmentIsOnDiskWhenItReturns)
{
    Published<QString> title(QStringLiteral("title"), QStringLiteral("a"), *defaults);
    title = QStringLiteral("b");
    // Strings are stored as JSON text, with their quotes.
    EXPECT_EQ(reopened().data(QStringLiteral("title")), QByteArray("\"b\""));
    Published<QString> again(QStringLiteral("title"), QStringLiteral("a"), *defaults);
    // A new binding takes the stored value over its own default.
    EXPECT_EQ(again.value(), QStringLiteral("b"));
}

TEST_F(PublishedTest, ValuesKeepTheirJsonForms)
{
    Published<bool> flag(QStringLiteral("flag"), true, *defaults);
    Published<std::optional<qint64>> limit(QStringLiteral("limit"), 5, *defaults);
    Published<QDateTime> since(QStringLiteral("since"), QDateTime::fromSecsSinceEpoch(978307200 + 90, Qt::UTC), *defaults);
    Published<QByteArray> blob(QStringLiteral("blob"), QByteArray("\x01\x02"), *defaults);
    Published<Endpoint> endpoint(QStringLiteral("endpoint"), Endpoint{QStringLiteral("pacs"), 104}, *defaults);
    Published<QList<QString>> names(QStringLiteral("names"), {QStringLiteral("a"), QStringLiteral("b")}, *defaults);
    // Clearing an optional stores JSON null rather than removing the key.
    limit = std::nullopt;

    EXPECT_EQ(stored(QStringLiteral("flag")), QByteArray("true"));
    EXPECT_EQ(stored(QStringLiteral("limit")), QByteArray("null"));
    // A date is stored as a count of seconds after Unix time 978307200, here 90.
    EXPECT_EQ(stored(QStringLiteral("since")), QByteArray("90"));
    // Bytes are stored as base64 JSON text: 01 02 becomes AQI=.
    EXPECT_EQ(stored(QStringLiteral("blob")), QByteArray("\"AQI=\""));
    EXPECT_EQ(stored(QStringLiteral("names")), QByteArray("[\"a\",\"b\"]"));

    reopened();
    Published<std::optional<qint64>> limitAgain(QStringLiteral("limit"), 5, *defaults);
    Published<Endpoint> endpointAgain(QStringLiteral("endpoint"), Endpoint{}, *defaults);
    Published<QDateTime> sinceAgain(QStringLiteral("since"), QDateTime(), *defaults);
    // A stored null reads back as empty, not as the default 5.
    EXPECT_EQ(limitAgain.value(), std::nullopt);
    EXPECT_EQ(endpointAgain.value(), (Endpoint{QStringLiteral("pacs"), 104}));
    EXPECT_EQ(sinceAgain.value(), QDateTime::fromSecsSinceEpoch(978307200 + 90, Qt::UTC));
}

TEST_F(PublishedTest, ASecondBindingOfTheKeySilencesTheFirst)
{
    Published<qint64> first(QStringLiteral("shared"), 1, *defaults);
    Published<qint64> second(QStringLiteral("shared"), 1, *defaults);
    first = 10;
    EXPECT_EQ(first.value(), 10);   // still works as a property
    // The first binding's assignment no longer reaches the store, which still holds the default
    // written by the two bindings.
    EXPECT_EQ(stored(QStringLiteral("shared")), QByteArray("1"));
    second = 20;
    EXPECT_EQ(stored(QStringLiteral("shared")), QByteArray("20"));
}

TEST_F(PublishedTest, SubscribersSeeEveryLaterValue)
{
    Published<qint64> count(QStringLiteral("count"), 0, *defaults);
    QList<qint64> seen;
    // Subscribing does not replay the current value 0; only assignments made after it, and before
    // unsubscribing with the returned id, are seen.
    const int subscription = count.subscribe([&seen](const qint64& value) { seen << value; });
    count = 1;
    count = 2;
    count.unsubscribe(subscription);
    count = 3;
    EXPECT_EQ(seen, (QList<qint64>{1, 2}));
}

TEST_F(PublishedTest, ValuesWrittenByAnotherProcessSurviveItsEndAndKeepTheirKinds)
{
    // The helper program, whose path is set at build time, assigns one value and ends without any
    // clean-up, so only a write that is already on disk survives it.
    const QString writer = QStringLiteral(PUBLISHED_WRITER);
    const struct {
        const char* key;
        const char* kind;
        const char* value;
    } writes[] = {{"count", "integer", "42"}, {"name", "string", "42"}, {"blob", "data", "42"}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.key);
        QProcess process;
        process.start(writer, {file, QString::fromLatin1(w.key), QString::fromLatin1(w.kind), QString::fromLatin1(w.value)});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0);
    }
    reopened();
    Published<qint64> count(QStringLiteral("count"), 0, *defaults);
    Published<QString> name(QStringLiteral("name"), QString(), *defaults);
    Published<QByteArray> blob(QStringLiteral("blob"), QByteArray(), *defaults);
    EXPECT_EQ(count.value(), 42);
    EXPECT_EQ(name.value(), QStringLiteral("42"));
    EXPECT_EQ(blob.value(), QByteArray("42"));

    // Each key read as another kind is not taken for the value.
    Published<QString> countAsText(QStringLiteral("count"), QStringLiteral("none"), *defaults);
    EXPECT_EQ(countAsText.value(), QStringLiteral("none"));
}

TEST(UserDefaultsTest, KindsStayApartAcrossReopening)
{
    TestHome home;
    const QString file = home.filePath(QStringLiteral("store.json"));
    {
        UserDefaults defaults(file);
        ASSERT_TRUE(defaults.set(QStringLiteral("text"), QStringLiteral("2")));
        // 2^53 + 1 has no exact double, so reading it back unchanged shows that integers are not
        // stored through a floating-point number.
        ASSERT_TRUE(defaults.set(QStringLiteral("integer"), qint64(9007199254740993)));
        ASSERT_TRUE(defaults.set(QStringLiteral("data"), QByteArray("2")));
        ASSERT_TRUE(defaults.set(QStringLiteral("flag"), true));
    }
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.string(QStringLiteral("text")), QStringLiteral("2"));
    // A value stored as text is not read as an integer, even when the text is a number; in the
    // same way, data is not read as text.
    EXPECT_EQ(defaults.integer(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(defaults.integer(QStringLiteral("integer")), qint64(9007199254740993));
    EXPECT_EQ(defaults.data(QStringLiteral("data")), QByteArray("2"));
    EXPECT_EQ(defaults.string(QStringLiteral("data")), std::nullopt);
    EXPECT_EQ(defaults.value(QStringLiteral("flag")), UserDefaults::Value(true));
}

TEST(UserDefaultsTest, WritesFromSeveralThreadsLeaveTheLastValueOfEachKeyInTheFile)
{
    TestHome home;
    const QString file = home.filePath(QStringLiteral("store.json"));
    constexpr int writerCount = 4;
    constexpr qint64 rounds = 10;
    {
        UserDefaults defaults(file);
        std::vector<std::thread> writers;
        // Each writer owns one key and writes rounds 1 to 10 to it, so the file must end with 10
        // under every key.
        for (int writer = 0; writer < writerCount; ++writer) {
            writers.emplace_back([&defaults, writer] {
                for (qint64 round = 1; round <= rounds; ++round)
                    EXPECT_TRUE(defaults.set(QStringLiteral("writer%1").arg(writer), round, UserDefaults::Write::atomic));
            });
        }
        for (std::thread& writer : writers)
            writer.join();
    }
    const UserDefaults reopened(file);
    for (int writer = 0; writer < writerCount; ++writer)
        EXPECT_EQ(reopened.integer(QStringLiteral("writer%1").arg(writer)), rounds) << writer;
}

TEST(UserDefaultsTest, AWriteThatCannotReachTheDiskIsReported)
{
    TestHome home;
    QFile blocker(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    UserDefaults defaults(home.filePath(QStringLiteral("blocked/store.json")));
    // The folder cannot be made, so set reports false instead of losing the value silently.
    EXPECT_FALSE(defaults.set(QStringLiteral("key"), QStringLiteral("value")));
}

TEST(UserDefaultsTest, TheStandardStoreLivesInTheUsersConfigHome)
{
    TestHome home;
    EXPECT_EQ(UserDefaults::standardPath(), home.configHome() + QStringLiteral("/BrivelGateway/user-defaults.json"));
}

TEST(UserDefaultsTest, TheStoresFolderIsPrivateWhateverTheUmask)
{
    const struct {
        const char* name;
        bool folderExists;
    } cases[] = {
        {"a new folder", false},
        {"a folder made open to all before", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        const QString folder = home.filePath(QStringLiteral("config/BrivelGateway"));
        // With umask 0, new items get whatever mode the code asks for, so the modes checked below
        // come from the store and not from the umask. The umask is restored before any assertion,
        // because a failed ASSERT returns at once.
        const mode_t savedUmask = ::umask(0);
        if (c.folderExists)
            QDir().mkpath(folder);
        UserDefaults defaults(folder + QStringLiteral("/user-defaults.json"));
        const bool written = defaults.set(QStringLiteral("key"), QStringLiteral("value"));
        ::umask(savedUmask);
        ASSERT_TRUE(written);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        // 07777 keeps the permission, sticky and set-id bits; the folder must be 0700, owner only,
        // even when it existed before.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat(QFile::encodeName(defaults.filePath()).constData(), &status), 0);
        // The store's file must be readable and writable by its owner alone.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
}

TEST(UserDefaultsTest, AFolderThatCannotBeMadePrivateStillKeepsTheValues)
{
    // While mode changes fail with either error, writing still succeeds and a fresh store reads
    // the value back.
    for (const int error : {EPERM, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        TestHome home;
        const QString file = home.filePath(QStringLiteral("config/BrivelGateway/user-defaults.json"));
        bool written = false;
        withoutModeChanges(error, [&] {
            UserDefaults defaults(file);
            written = defaults.set(QStringLiteral("key"), QStringLiteral("value"));
        });
        EXPECT_TRUE(written);
        EXPECT_EQ(UserDefaults(file).string(QStringLiteral("key")), QStringLiteral("value"));
    }
}

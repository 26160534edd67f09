/*
 * Covers the Settings layer over a UserDefaults store kept in a file. It checks the defaults
 * written on first start, values written through on assignment and read back by a later instance,
 * and undecodable stored values being replaced. It also checks the device id made on first read,
 * the bounded auto-delete rule, the parallel-retrieve flag and the listener record. The fixture's
 * onDisk opens a second store over the same file, so the checks see what was persisted rather than
 * the first store's memory.
 */
#include "BrivelGateway/Settings/Settings.h"

#include "tests/support/TestHome.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    TestHome home;
    QString file = home.filePath(QStringLiteral("config/user-defaults.json"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(file);

    // What the next start of the application reads: a fresh store over the same file.
    std::unique_ptr<UserDefaults> onDisk() const { return std::make_unique<UserDefaults>(file); }
    // Returns the raw bytes stored under the key, or the marker <no data> when data() finds no
    // data value there.
    QByteArray stored(const QString& key) const { return onDisk()->data(key).value_or("<no data>"); }
    // Puts the value under the key, or removes the key for none.
    void place(const QString& key, const std::optional<UserDefaults::Value>& value)
    {
        // An ASSERT inside a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(value ? defaults->set(key, *value) : defaults->remove(key));
    }
};

// Eight, four, four, four and twelve upper-case hex digits, with no braces.
const QRegularExpression upperCaseUuid(
    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

} // namespace

TEST_F(SettingsTest, FirstStartStoresEveryDefaultUnderItsKey)
{
    // Constructing Settings is what writes the defaults; nothing else in this test touches the
    // store.
    Settings settings(*defaults);
    const struct {
        const char* key;
        QByteArray json;
    } expected[] = {
        {"wadoLimit", "2"},
        {"advertiseWithBonjour", "false"},
        {"brivelCloudBatchEnabled", "true"},
        {"brivelCloudBatchUploadCount", "2"},
        {"brivelCloudCompressToLS", "true"},
        {"ListenerDestinationFolder", "null"},
        {"ListenerDestinationFolderBookmark", "null"},
        {"GatewayUpdatePolicyLastSuccessAt", "null"},
        {"GatewayUpdatePolicyLastFailureAt", "null"},
        {"GatewayCriticalUpdatePromptLastShownAt", "null"},
        {"GatewayOfflineUpdateWarningLastShownAt", "null"},
        {"GatewayUpdateNoticeLastAnnounced", "null"},
        {"GatewayPolicyNoticeAnnouncedVersion", "null"},
        {"GatewayAutomaticallyChecksForUpdates", "true"},
        {"GatewaySetupCompleted", "false"},
        {"GatewaySetupCompletedAt", "null"},
        {"GatewaySetupVersion", "0"},
        {"GatewayAutoDeleteMode", "\"never\""},
        {"GatewayAutoDeleteValue", "null"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(stored(QString::fromLatin1(e.key)), e.json);
    }
    // The device id is not among the defaults; it is made only when it is first read.
    EXPECT_FALSE(onDisk()->value(Settings::deviceIdKey).has_value());
}

TEST_F(SettingsTest, AssignedValuesAreOnDiskAndReadBackByTheNextStart)
{
    // This is 1,700,000,000.25 s after 1970. The stored form below subtracts the 978,307,200 s
    // between 1970 and 2001, which gives 721,692,800.25.
    const QDateTime finished = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);
    {
        // The inner scope ends this Settings before the checks, and each assignment has already
        // been written to the file.
        Settings settings(*defaults);
        settings.wadoLimit = 6;
        settings.listenerDestinationFolder = QStringLiteral("/srv/dicom in");
        settings.listenerDestinationFolderBookmark = QByteArray("\x00\xff", 2);
        settings.gatewaySetupCompletedAt = finished;
        settings.gatewayAutoDeleteMode = GatewayAutoDeleteMode::months;
        settings.gatewayAutoDeleteValue = 3;
        settings.gatewaySetupVersion = -1;   // stored unchecked, negative or not
    }
    // Dates are seconds since 2001-01-01, fraction included; modes are their raw text.
    EXPECT_EQ(stored(QStringLiteral("GatewaySetupCompletedAt")), QByteArray("721692800.25"));
    EXPECT_EQ(stored(QStringLiteral("GatewayAutoDeleteMode")), QByteArray("\"months\""));
    // The binary bookmark is stored as a base64 JSON string.
    EXPECT_EQ(stored(QStringLiteral("ListenerDestinationFolderBookmark")), QByteArray("\"AP8=\""));

    // A fresh store over the file is what the next start reads, so the reads below come from disk.
    defaults = onDisk();
    Settings settings(*defaults);
    EXPECT_EQ(settings.wadoLimit.value(), 6);
    EXPECT_EQ(settings.listenerDestinationFolder.value(), QStringLiteral("/srv/dicom in"));
    EXPECT_EQ(settings.listenerDestinationFolderBookmark.value(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(settings.gatewaySetupCompletedAt.value(), finished);
    EXPECT_EQ(settings.gatewayAutoDeleteMode.value(), GatewayAutoDeleteMode::months);
    EXPECT_EQ(settings.gatewayAutoDeleteValue.value(), 3);
    EXPECT_EQ(settings.gatewaySetupVersion.value(), -1);
}

TEST_F(SettingsTest, StoredValuesThatDoNotDecodeAreReplacedByTheDefault)
{
    ASSERT_TRUE(defaults->set(QStringLiteral("GatewayAutoDeleteMode"), QByteArray("\"weekly\"")));
    // An ISO date text is not the number of seconds that the date form needs.
    ASSERT_TRUE(defaults->set(QStringLiteral("GatewaySetupCompletedAt"), QByteArray("\"2024-05-01T10:00:00Z\"")));
    // A bare number does decode. 978,307,200 s to 2001 plus 90.5 s gives 978,307,290,500 ms since
    // 1970, which is checked below.
    ASSERT_TRUE(defaults->set(QStringLiteral("GatewayUpdatePolicyLastSuccessAt"), QByteArray("90.5")));
    ASSERT_TRUE(defaults->set(QStringLiteral("wadoLimit"), QStringLiteral("4")));   // text, not data

    Settings settings(*defaults);
    EXPECT_EQ(settings.gatewayAutoDeleteMode.value(), GatewayAutoDeleteMode::never);
    EXPECT_EQ(settings.gatewaySetupCompletedAt.value(), std::nullopt);
    EXPECT_EQ(settings.gatewayUpdatePolicyLastSuccessAt.value(),
              QDateTime::fromMSecsSinceEpoch(978'307'290'500, Qt::UTC));
    // wadoLimit falls back to its default of 2.
    EXPECT_EQ(settings.wadoLimit.value(), 2);
    // The replacements are also written back, so the next start finds values that decode.
    EXPECT_EQ(stored(QStringLiteral("GatewayAutoDeleteMode")), QByteArray("\"never\""));
    EXPECT_EQ(stored(QStringLiteral("GatewaySetupCompletedAt")), QByteArray("null"));
    EXPECT_EQ(stored(QStringLiteral("wadoLimit")), QByteArray("2"));
}

TEST_F(SettingsTest, DeviceIdIsMadeOnceAsAnUpperCaseUuidAndKept)
{
    Settings settings(*defaults);
    const QString first = settings.deviceId();
    EXPECT_TRUE(upperCaseUuid.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(settings.deviceId(), first);
    EXPECT_EQ(onDisk()->string(Settings::deviceIdKey), first);   // a plain text, not JSON data
    const std::unique_ptr<UserDefaults> nextStart = onDisk();
    // A Settings over a reopened store reads the same id instead of making a new one.
    EXPECT_EQ(Settings(*nextStart).deviceId(), first);
}

TEST_F(SettingsTest, AMissingEmptyOrForeignDeviceIdIsReplaced)
{
    const struct {
        const char* name;
        std::optional<UserDefaults::Value> stored;
        bool kept;
    } cases[] = {
        {"nothing stored", std::nullopt, false},
        {"an empty text", QString(), false},
        {"an integer", qint64(7), false},
        {"data", QByteArray("\"ABC\""), false},
        {"a text of another form", QStringLiteral("gateway-7"), true},
    };
    // The cases share one store, and place overwrites or removes the key each time. Only a
    // non-empty text is kept, whatever its form. An empty text, an integer or data is replaced by
    // a new upper-case UUID.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(Settings::deviceIdKey, c.stored);
        Settings settings(*defaults);
        const QString id = settings.deviceId();
        if (c.kept) {
            EXPECT_EQ(id, std::get<QString>(*c.stored));
        } else {
            EXPECT_TRUE(upperCaseUuid.match(id).hasMatch()) << id.toStdString();
        }
        // In every case the id ends up stored as plain text.
        EXPECT_EQ(defaults->string(Settings::deviceIdKey), id);
    }
}

TEST_F(SettingsTest, FirstReadersOnManyThreadsGetOneDeviceId)
{
    Settings settings(*defaults);
    std::vector<QString> ids(8);
    std::vector<std::thread> readers;
    // Eight threads race on the first deviceId call, and each must see the single id that ends up
    // stored.
    for (size_t i = 0; i < ids.size(); ++i)
        readers.emplace_back([&settings, &ids, i] { ids[i] = settings.deviceId(); });
    for (std::thread& reader : readers)
        reader.join();
    for (const QString& id : ids)
        EXPECT_EQ(id, ids.front());
    EXPECT_EQ(onDisk()->string(Settings::deviceIdKey), ids.front());
}

TEST_F(SettingsTest, EffectiveAutoDeleteKeepsOnlyValuesWithinTheirBounds)
{
    using Mode = GatewayAutoDeleteMode;
    // Days are kept from 1 to 3650 and months from 1 to 120. A value outside these, or a missing
    // count, gives a default-constructed AutoDelete, and never drops its count.
    const struct {
        Mode mode;
        std::optional<qint64> value;
        Settings::AutoDelete expected;
    } cases[] = {
        {Mode::never, 10, {Mode::never, std::nullopt}},
        {Mode::days, 1, {Mode::days, 1}},
        {Mode::days, 3650, {Mode::days, 3650}},
        {Mode::days, 3651, {}},
        {Mode::days, 0, {}},
        {Mode::days, -5, {}},
        {Mode::days, std::nullopt, {}},
        {Mode::months, 120, {Mode::months, 120}},
        {Mode::months, 121, {}},
        {Mode::months, 0, {}},
    };
    Settings settings(*defaults);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.rawValue().toStdString() + " " + (c.value ? std::to_string(*c.value) : "none"));
        settings.gatewayAutoDeleteMode = c.mode;
        settings.gatewayAutoDeleteValue = c.value;
        EXPECT_EQ(settings.effectiveAutoDelete(), c.expected);
        EXPECT_EQ(settings.gatewayAutoDeleteValue.value(), c.value);   // the stored value stays as it was
    }
}

TEST_F(SettingsTest, ParallelRetrieveIsOnForAStoredNonZeroInteger)
{
    // Only a stored integer other than zero turns the flag on. The text 1 and the data 1 are the
    // wrong kind and read as off.
    const struct {
        const char* name;
        std::optional<UserDefaults::Value> stored;
        bool expected;
    } cases[] = {
        {"nothing stored", std::nullopt, false},
        {"1", qint64(1), true},
        {"2", qint64(2), true},
        {"0", qint64(0), false},
        {"a text", QStringLiteral("1"), false},
        {"data", QByteArray("1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(Settings::retrieveModeKey, c.stored);
        EXPECT_EQ(Settings::parallelRetrieveEnabled(*defaults), c.expected);
    }
}

TEST_F(SettingsTest, ListenerSettingsAreSavedAsCompactJsonAndLoadedBack)
{
    // With nothing stored, loading gives the defaults.
    EXPECT_EQ(Settings::loadListenerSettings(*defaults), DCMListenerSettings::defaults());

    DCMListenerSettings saved{.aeTitle = QStringLiteral("GATEWAY"), .port = 11112,
                              .syntax = PreferredSyntaxForIncomingType::jpegLSLosslessOnly, .timeout = 45};
    saved.isEnabled = false;
    Settings::saveListenerSettings(saved, *defaults);
    const QByteArray json = stored(Settings::listenerSettingsKey);
    // Compact JSON with the keys in alphabetical order, as QJsonObject keeps them, and the unset
    // optionals left out.
    EXPECT_EQ(json, QByteArray(R"({"aeTitle":"GATEWAY","isEnabled":false,"port":11112,"syntax":23,"timeout":45})"));
    EXPECT_EQ(Settings::loadListenerSettings(*onDisk()), saved);
}

TEST_F(SettingsTest, AnUnusableListenerRecordLoadsAsTheDefaultAndStaysStored)
{
    // Covers invalid JSON, an unknown syntax, a port given as text, a missing timeout and a
    // top-level array.
    const QByteArray cases[] = {
        "not json",
        R"({"aeTitle":"A","port":104,"syntax":25,"timeout":30})",
        R"({"aeTitle":"A","port":"104","syntax":2,"timeout":30})",
        R"({"aeTitle":"A","port":104,"syntax":2})",
        R"(["aeTitle"])",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(defaults->set(Settings::listenerSettingsKey, bytes));
        EXPECT_EQ(Settings::loadListenerSettings(*defaults), DCMListenerSettings::defaults());
        // Unlike a single setting, an unusable listener record is not overwritten with the
        // default.
        EXPECT_EQ(onDisk()->data(Settings::listenerSettingsKey), bytes);
    }
    // Text rather than data under the key is also unusable.
    ASSERT_TRUE(defaults->set(Settings::listenerSettingsKey, QStringLiteral("{}")));   // text, not data
    EXPECT_EQ(Settings::loadListenerSettings(*defaults), DCMListenerSettings::defaults());
}

TEST_F(SettingsTest, ChangesAreAnnouncedAndSafeFromManyThreads)
{
    Settings settings(*defaults);
    // Counted as they come, on the writers' threads: a signal spy's list is not safe to append to
    // from several threads at once.
    std::atomic<int> changes = 0;
    // A direct connection runs the counter on each writer's thread at the moment it emits.
    QObject::connect(&settings, &Settings::changed, &settings, [&changes] { ++changes; }, Qt::DirectConnection);
    std::atomic<bool> sawOtherValue = false;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 4; ++writer) {
        // Each writer assigns the same pair of values 25 times.
        threads.emplace_back([&settings, writer] {
            for (int i = 0; i < 25; ++i) {
                settings.wadoLimit = 10 + writer;
                settings.listenerDestinationFolder = QStringLiteral("/data/%1").arg(writer);
            }
        });
    }
    for (int reader = 0; reader < 4; ++reader) {
        threads.emplace_back([&settings, &sawOtherValue] {
            for (int i = 0; i < 200; ++i) {
                const qint64 limit = settings.wadoLimit.value();
                const std::optional<QString> folder = settings.listenerDestinationFolder.value();
                // A reader may see the default 2 or a writer's 10 to 13, and either no folder or
                // one under /data/. Anything else means a torn or stray value.
                if ((limit != 2 && (limit < 10 || limit > 13))
                    || (folder && !folder->startsWith(QStringLiteral("/data/"))))
                    sawOtherValue = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(sawOtherValue);
    // 4 writers × 25 rounds × 2 assignments gives 200, so each assignment announces a change, even
    // one that repeats the value already held.
    EXPECT_EQ(changes.load(), 4 * 25 * 2);
    const qint64 last = settings.wadoLimit.value();
    // After all writers finish, the file holds the last value that is in memory.
    EXPECT_EQ(stored(QStringLiteral("wadoLimit")), QByteArray::number(last));
}

/*
 * Tests how a GatewayLogEvent becomes one JSON line and is read back. Lines are compact, keys are
 * sorted, optional fields that are absent are left out, and times are in UTC with whole seconds.
 * fromJsonLine rejects forms the writer never produces, even where lenient JSON readers accept
 * them. decodeWrittenLogLine is a quick reader for lines in exactly the writer's form: for
 * anything else it gives nullopt, and fromJsonLine falls back to a general decoder, which must
 * give the same event. The tests compare the two paths on the same lines.
 */
#include "BrivelGateway/Log/GatewayLogEvent.h"
#include "BrivelGateway/Log/GatewayLogWrittenLine.h"

#include <QJsonDocument>

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A fixed id lets the expected lines be written out literally.
const QString eventId = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

GatewayLogEvent plainEvent()
{
    GatewayLogEvent event;
    event.eventId = eventId;
    // The 450 ms are set so the tests can show that the writer drops them.
    event.timestamp = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 450), QTimeZone::utc());
    event.level = GatewayLogLevel::info;
    event.category = GatewayLogCategory::receive;
    event.action = GatewayLogAction::importSucceeded;
    event.outcome = GatewayLogOutcome::succeeded;
    return event;
}

GatewayLogEvent fullEvent()
{
    GatewayLogEvent event = plainEvent();
    event.level = GatewayLogLevel::warning;
    event.category = GatewayLogCategory::send;
    event.action = GatewayLogAction::uploadAttemptFailed;
    event.outcome = GatewayLogOutcome::inProgress;
    event.correlationId = QStringLiteral("run/1");
    event.assocHash = QStringLiteral("ab");
    event.fileHash = QStringLiteral("cd");
    event.fileSizeBytes = 524288;
    event.attempt = 2;
    // "Zeta" sorts before "a/b" because keys are ordered by code unit and upper case comes first.
    // The value holds a quote, a backslash, a newline, a tab, U+0001 and é, each needing different
    // escaping.
    event.details = QMap<QString, QString>{
        {QStringLiteral("reason"), QStringLiteral("receive_import_succeeded")},
        {QStringLiteral("Zeta"), QStringLiteral("1")},
        {QStringLiteral("a/b"), QStringLiteral("x\"y\\z\n\t\x01\u00e9")},
    };
    event.error = GatewayLogError{QStringLiteral("std.generic"), 28, QStringLiteral("redacted_message_hash=unknown")};
    return event;
}

// The same event as read back from its line: the log keeps whole seconds.
GatewayLogEvent asStored(GatewayLogEvent event)
{
    // Removes the milliseconds, so 07:08:09.450 becomes 07:08:09.000, the time a written line
    // reads back as.
    event.timestamp = event.timestamp.addMSecs(-event.timestamp.time().msec());
    return event;
}

// Expecting the search text to be present makes a mistyped case fail instead of quietly testing
// the unchanged line.
QByteArray replaced(const QByteArray& line, const char* from, const char* to)
{
    QByteArray copy = line;
    EXPECT_TRUE(copy.contains(from)) << from;
    return copy.replace(from, to);
}

} // namespace

TEST(GatewayLogEventTest, LinesAreCompactWithSortedKeysAndNoAbsentFields)
{
    GatewayLogEvent emptyDetails = plainEvent();
    emptyDetails.details = QMap<QString, QString>();
    GatewayLogEvent negativeAndLarge = plainEvent();
    // The expected line keeps all the digits, 9007199254740993, so the writer must not pass this
    // value through a double.
    negativeAndLarge.fileSizeBytes = 9'007'199'254'740'993;   // beyond a double's exact integers
    negativeAndLarge.attempt = -1;

    const struct {
        const char* name;
        GatewayLogEvent event;
        QByteArray line;
    } cases[] = {
        {"required fields only", plainEvent(),
         R"({"action":"import_succeeded","category":"receive","eventId":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("level":"info","outcome":"succeeded","timestamp":"2024-03-05T07:08:09Z"})"},
        {"every field, and text that needs escaping", fullEvent(),
         R"({"action":"upload_attempt_failed","assocHash":"ab","attempt":2,"category":"send",)"
         R"("correlationId":"run\/1","details":{"Zeta":"1","a\/b":"x\"y\\z\n\t\u0001)"
         "\xc3\xa9"
         R"(","reason":"receive_import_succeeded"},"error":{"code":28,"domain":"std.generic",)"
         R"("message":"redacted_message_hash=unknown"},"eventId":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("fileHash":"cd","fileSizeBytes":524288,"level":"warning","outcome":"in_progress",)"
         R"("timestamp":"2024-03-05T07:08:09Z"})"},
        {"empty details", emptyDetails,
         R"({"action":"import_succeeded","category":"receive","details":{},)"
         R"("eventId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","level":"info","outcome":"succeeded",)"
         R"("timestamp":"2024-03-05T07:08:09Z"})"},
        {"numbers at the edges", negativeAndLarge,
         R"({"action":"import_succeeded","attempt":-1,"category":"receive",)"
         R"("eventId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","fileSizeBytes":9007199254740993,"level":"info",)"
         R"("outcome":"succeeded","timestamp":"2024-03-05T07:08:09Z"})"},
    };
    // Each line must match byte for byte, and reading it back must give the event with its
    // milliseconds dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray line = c.event.toJsonLine();
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(GatewayLogEvent::fromJsonLine(line), asStored(c.event));
    }
}

TEST(GatewayLogEventTest, TimesAreWrittenInUtc)
{
    GatewayLogEvent event = plainEvent();
    // 23:30 at UTC-3 is 02:30 UTC on the next day, so the date rolls into the next year.
    event.timestamp = QDateTime(QDate(2024, 12, 31), QTime(23, 30, 0), QTimeZone(-3 * 3600));
    EXPECT_TRUE(event.toJsonLine().contains(R"("timestamp":"2025-01-01T02:30:00Z")"));
    // A default QDateTime is invalid, and writing it must throw rather than produce a line without
    // a time.
    event.timestamp = QDateTime();
    EXPECT_ANY_THROW(event.toJsonLine());
}

TEST(GatewayLogEventTest, ReadingAcceptsNullsUnknownKeysAndOffsets)
{
    const QByteArray line = plainEvent().toJsonLine();
    // Explicit nulls for the optional fields read as absent, and the unknown key "future" is
    // ignored.
    const GatewayLogEvent withNulls = GatewayLogEvent::fromJsonLine(
        replaced(line, R"("eventId")", R"("attempt":null,"details":null,"error":null,"future":[1],"eventId")"));
    EXPECT_EQ(withNulls, asStored(plainEvent()));

    // 09:08:09+02:00 is the same instant as 07:08:09Z, and the result must carry the UTC time
    // spec.
    const GatewayLogEvent offset =
        GatewayLogEvent::fromJsonLine(replaced(line, "07:08:09Z", "09:08:09+02:00"));
    EXPECT_EQ(offset.timestamp, asStored(plainEvent()).timestamp);
    EXPECT_EQ(offset.timestamp.timeSpec(), Qt::UTC);
}

TEST(GatewayLogEventTest, ReadingRejectsWhatTheLogNeverWrites)
{
    const QByteArray line = fullEvent().toJsonLine();
    // Every case starts from a valid full line and changes one thing. Several are accepted by
    // lenient readers: "read as the smallest" is a number clamped to the qint64 minimum, and "read
    // one less" is 2^53 + 1 rounded through a double to 9007199254740992. The reader must throw
    // rather than take any of them.
    const struct {
        const char* name;
        QByteArray line;
    } cases[] = {
        {"fractional seconds", replaced(line, "07:08:09Z", "07:08:09.450Z")},
        {"a time without zone", replaced(line, "07:08:09Z", "07:08:09")},
        {"a date only", replaced(line, "2024-03-05T07:08:09Z", "2024-03-05")},
        {"an impossible date", replaced(line, "2024-03-05T", "2024-02-30T")},
        {"a letter in the year", replaced(line, "2024-03-05T", "20q4-03-05T")},
        {"a year before the common era", replaced(line, "2024-03-05T", "-001-03-05T")},
        {"the case name of an outcome", replaced(line, "in_progress", "inProgress")},
        {"an unknown action", replaced(line, "upload_attempt_failed", "upload_attempt_exploded")},
        {"an unknown level", replaced(line, R"("warning")", R"("notice")")},
        {"an unknown category", replaced(line, R"("send")", R"("mail")")},
        {"a missing event id", replaced(line, R"("eventId")", R"("eventID")")},
        {"a numeric event id", replaced(line, R"("6F9619FF-8B86-D011-B42D-00C04FC964FF")", "7")},
        {"a size as text", replaced(line, "524288", R"("524288")")},
        {"a fractional attempt", replaced(line, R"("attempt":2)", R"("attempt":2.5)")},
        {"a size below 64 bits, read as the smallest", replaced(line, "524288", "-9223372036854775809")},
        {"a size past 2^53 with a fraction, read one less", replaced(line, "524288", "9007199254740993.0")},
        {"a code past 2^53 as an exponent, read one less", replaced(line, R"("code":28)", R"("code":9.007199254740993e15)")},
        {"a detail that is not text", replaced(line, R"("Zeta":"1")", R"("Zeta":1)")},
        {"an error without code", replaced(line, R"("code":28,)", "")},
        {"an error that is a text",
         replaced(line, R"({"code":28,"domain":"std.generic","message":"redacted_message_hash=unknown"})",
                  R"("failed")")},
        {"not an object", "[]"},
        {"not JSON", "action=upload"},
        {"a cut line", line.left(line.size() / 2)},
        // Text that is not JSON although lenient readers take it.
        {"an unknown escape", replaced(line, "std.generic", R"(std\qgeneric)")},
        {"a raw control character in a text", replaced(line, "std.generic", "std\x01generic")},
        {"a raw tab in a text", replaced(line, "std.generic", "std\tgeneric")},
        {"an unpaired high surrogate escape", replaced(line, "std.generic", R"(std\uD800generic)")},
        {"a high surrogate escape at the end of a text", replaced(line, "std.generic", R"(std.generic\ud83d)")},
        {"a high surrogate escape before another escape", replaced(line, "std.generic", R"(std\uD800\u0041)")},
        {"two high surrogate escapes", replaced(line, "std.generic", R"(std\uD83D\uD83D)")},
        {"an unpaired low surrogate escape", replaced(line, "std.generic", R"(std\uDC00generic)")},
        {"a decimal point without digits", replaced(line, R"("attempt":2)", R"("attempt":2.)")},
        {"a number beginning with its point", replaced(line, R"("eventId")", R"("future":-.5,"eventId")")},
        {"a byte order mark first", "\xEF\xBB\xBF" + line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(GatewayLogEvent::fromJsonLine(c.line));
    }
}

// Each case puts one legal JSON spelling into the "Zeta" value and states the text it must read
// as. Raw bytes, escapes, surrogate pairs in either case, and U+FEFF inside a text are all taken
// as they are.
TEST(GatewayLogEventTest, ReadingTakesEveryTextJsonAllows)
{
    const QByteArray line = fullEvent().toJsonLine();
    const struct {
        const char* name;
        const char* written;
        QString read;
    } cases[] = {
        {"an escaped nul", R"(\u0000)", QString(QChar(u'\0'))},
        {"a raw delete", "\x7f", QStringLiteral("\x7f")},
        {"raw UTF-8 beyond the basic plane", "\xF0\x9F\x98\x80", QStringLiteral("\U0001F600")},
        {"an escaped slash", R"(\/)", QStringLiteral("/")},
        {"a surrogate pair", R"(\uD83D\uDE00)", QStringLiteral("\U0001F600")},
        {"a surrogate pair in lower case", R"(\ud83d\ude00)", QStringLiteral("\U0001F600")},
        // U+FEFF is a character inside a text, not a byte order mark to drop.
        {"a text beginning with U+FEFF", "\xEF\xBB\xBF" "1", QStringLiteral("\uFEFF" "1")},
        {"U+FEFF twice", "\xEF\xBB\xBF\xEF\xBB\xBF", QStringLiteral("\uFEFF\uFEFF")},
        {"U+FEFF before an escape", "\xEF\xBB\xBF\\n", QStringLiteral("\uFEFF\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatewayLogEvent expected = asStored(fullEvent());
        // Overwrites Zeta's "1" in the copy, so only that value differs from the stored full
        // event.
        expected.details->insert(QStringLiteral("Zeta"), c.read);
        const QByteArray written = replaced(line, R"("Zeta":"1")", QByteArray(R"("Zeta":")") + c.written + '"');
        EXPECT_EQ(GatewayLogEvent::fromJsonLine(written), expected);
        // White space leaves the line to the general reader, which must read it the same.
        EXPECT_EQ(GatewayLogEvent::fromJsonLine(replaced(written, R"("level":)", R"( "level" : )")), expected);
    }
}

// U+FEFF at the start of the correlation id, of a details key and value, and of the error message
// must be kept. This holds for the quick reader with or without a GatewayLogRepeatedTexts, and for
// the general path forced by added spaces.
TEST(GatewayLogEventTest, TextsBeginningWithFeffKeepItWhereverTheyStand)
{
    const QString feff(QChar(0xFEFF));
    GatewayLogEvent event = fullEvent();
    event.correlationId = feff + QStringLiteral("run");
    event.details = QMap<QString, QString>{{feff, feff}, {feff + QStringLiteral("b"), QStringLiteral("x")}};
    event.error->message = feff;
    const QByteArray line = event.toJsonLine();
    GatewayLogRepeatedTexts texts;
    EXPECT_EQ(decodeWrittenLogLine(line), asStored(event));
    EXPECT_EQ(decodeWrittenLogLine(line, &texts), asStored(event));
    EXPECT_EQ(GatewayLogEvent::fromJsonLine(replaced(line, R"("level":)", R"( "level" : )")), asStored(event));
}

// What the general JSON decoder makes of a line, for comparison with the quick reading of written lines.
GatewayLogEvent decodedAsDocument(const QByteArray& line)
{
    // Parses with QJsonDocument and passes the resulting object on, the reference the quick reader
    // is compared with.
    return GatewayLogEvent::fromJsonObject(QJsonDocument::fromJson(line).object());
}

TEST(GatewayLogEventTest, WrittenLinesAreReadQuicklyToTheSameEventsAsTheGeneralDecoder)
{
    GatewayLogEvent controls = fullEvent();
    // Covers an empty key and value, NUL, 0x1F and 0x7F, a non-ASCII key, a character beyond the
    // basic plane and U+2028. The error also has a large negative code and an empty message, and
    // the size is zero.
    controls.details = QMap<QString, QString>{{QString(), QString()},
                                              {QStringLiteral("nul"), QString(QChar(u'\0')) + QStringLiteral("\x1f\x7f")},
                                              {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\U0001F600 \u2028")}};
    controls.error = GatewayLogError{QStringLiteral("x"), -999'999'999'999'999, QStringLiteral("")};
    controls.fileSizeBytes = 0;
    GatewayLogEvent emptyDetails = plainEvent();
    emptyDetails.details = QMap<QString, QString>();
    const struct { const char* name; GatewayLogEvent event; } cases[] = {
        {"required keys only", plainEvent()}, {"every key", fullEvent()}, {"escapes and wide text", controls},
        {"empty details", emptyDetails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray line = c.event.toJsonLine();
        const std::optional<GatewayLogEvent> quick = decodeWrittenLogLine(line);
        ASSERT_TRUE(quick.has_value()) << line.constData();
        EXPECT_EQ(*quick, asStored(c.event));
        EXPECT_EQ(*quick, decodedAsDocument(line));
        // Texts shared between the events of one log are read the same way.
        GatewayLogRepeatedTexts texts;
        EXPECT_EQ(decodeWrittenLogLine(line, &texts), asStored(c.event));
    }
}

// The same value goes into all three integer fields. The values include 2^53 + 1, the points where
// a number gains a digit, and both qint64 extremes, each of which must survive the quick reader,
// the general decoder and the spaced-out line exactly.
TEST(GatewayLogEventTest, EveryIntegerTheWriterWritesIsReadBackExactly)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    const qint64 values[] = {0, -1, 999'999'999'999'999, 1'000'000'000'000'000, -1'000'000'000'000'000,
                             9'007'199'254'740'993, largest - 1, largest, smallest + 1, smallest};
    for (const qint64 value : values) {
        SCOPED_TRACE(value);
        GatewayLogEvent event = fullEvent();
        event.fileSizeBytes = value;
        event.attempt = value;
        event.error->code = value;
        const QByteArray line = event.toJsonLine();
        const std::optional<GatewayLogEvent> quick = decodeWrittenLogLine(line);
        ASSERT_TRUE(quick.has_value()) << line.constData();
        EXPECT_EQ(*quick, asStored(event));
        // The general decoder, which reads every other form of the line, is as exact.
        EXPECT_EQ(decodedAsDocument(line), asStored(event));
        EXPECT_EQ(GatewayLogEvent::fromJsonLine(replaced(line, R"("level":)", R"( "level" : )")), asStored(event));
    }
}

// The quick reader must give nullopt for every one of these lines. Where the line is still valid,
// fromJsonLine must agree with the general decoder; otherwise it must throw. "2.0" counts as valid
// here, while 2.5 is rejected elsewhere.
TEST(GatewayLogEventTest, LinesInAnyOtherFormAreLeftToTheGeneralDecoder)
{
    const QByteArray line = fullEvent().toJsonLine();
    const struct { const char* name; QByteArray line; bool valid; } cases[] = {
        {"white space", replaced(line, R"("level":)", R"( "level" : )"), true},
        {"a trailing space", line + ' ', true},
        {"keys in another order",
         replaced(replaced(line, R"("action":"upload_attempt_failed",)", ""), R"("timestamp")",
                  R"("action":"upload_attempt_failed","timestamp")"),
         true},
        {"an unknown key", replaced(line, R"("eventId")", R"("future":[1],"eventId")"), true},
        {"a null", replaced(line, R"("attempt":2)", R"("attempt":null)"), true},
        {"a repeated key", replaced(line, R"("level":"warning")", R"("level":"error","level":"warning")"), true},
        {"a unicode escape", replaced(line, R"("run\/1")", R"("run\u002f1")"), true},
        {"an upper-case escape", replaced(line, R"(\n)", R"(\u000A)"), true},
        {"a number past the largest 64-bit integer", replaced(line, "524288", "9223372036854775808"), false},
        {"a number below the smallest", replaced(line, "524288", "-9223372036854775809"), false},
        {"twenty digits", replaced(line, "524288", "99999999999999999999"), false},
        {"a whole number with a fraction", replaced(line, R"("attempt":2)", R"("attempt":2.0)"), true},
        {"details out of order",
         replaced(replaced(line, R"("Zeta":"1",)", ""), R"("reason")", R"("Zeta":"1","reason")"), true},
        {"ill-formed UTF-8 in a text", replaced(line, "std.generic", "std.\xC3(generic"), false},
        {"a raw tab in a text", replaced(line, "std.generic", "std.\tgeneric"), false},
        {"an unknown level", replaced(line, R"("warning")", R"("notice")"), false},
        {"a cut line", line.left(line.size() - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeWrittenLogLine(c.line).has_value()) << c.line.constData();
        if (c.valid)
            EXPECT_EQ(GatewayLogEvent::fromJsonLine(c.line), decodedAsDocument(c.line));
        else
            EXPECT_ANY_THROW(GatewayLogEvent::fromJsonLine(c.line));
    }
}

TEST(GatewayLogEventTest, VocabulariesAreWrittenAsTheirRawTexts)
{
    // A generic lambda, so the same code collects the raw texts of each vocabulary's allCases.
    const auto raws = [](const auto& cases) {
        QStringList texts;
        for (const auto& c : cases)
            texts << c.rawValue();
        return texts;
    };
    EXPECT_EQ(raws(GatewayLogLevel::allCases()).join(u' '), QStringLiteral("debug info warning error"));
    // Category texts are camel case, while the outcome "in_progress" uses an underscore, so each
    // vocabulary's spelling is fixed case by case.
    EXPECT_EQ(raws(GatewayLogCategory::allCases()).join(u' '),
              QStringLiteral("listener receive send uploadQueue brivelCloud updater"));
    EXPECT_EQ(raws(GatewayLogOutcome::allCases()).join(u' '),
              QStringLiteral("started succeeded failed completed skipped queued in_progress"));
    EXPECT_EQ(GatewayLogOutcome::fromRawValue(QStringLiteral("in_progress")), GatewayLogOutcome::inProgress);
    EXPECT_EQ(GatewayLogOutcome::fromRawValue(QStringLiteral("inProgress")), std::nullopt);
    EXPECT_EQ(GatewayLogLevel::fromRawValue(QStringLiteral("Info")), std::nullopt);
}

TEST(GatewayLogEventTest, NewEventIdsAreUpperCaseUuids)
{
    // Upper-case hex with version digit 4 and a variant digit of 8, 9, A or B, the shape of a
    // random UUID.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    const QString first = GatewayLogEvent::newEventId();
    EXPECT_TRUE(uuid.match(first).hasMatch()) << first.toStdString();
    // A second call must give a different id.
    EXPECT_NE(GatewayLogEvent::newEventId(), first);
}

/*
 * Drives the bug-report upload against a loopback server and checks the multipart form it sends.
 * The form holds five text fields in a fixed order, then one file part per attachment. The tests
 * also cover refusing unusable attachment paths before any request goes out, progress callbacks,
 * cancellation, and how replies map to errors. One server is shared by every test in the run, so
 * each test reads only the requests recorded after its own SetUp. The server's default reply is
 * reset on both sides of each test.
 */
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CallOutcome.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/MultipartFormParser.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using Part = MultipartFormParser::Part;

namespace {

// gtest takes ownership of the environment once it is added. Binding the result to a
// namespace-scope constant makes the registration happen during static initialisation, before any
// test starts.
const auto* const brvBugReportAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class BrvBugReportAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with this token, so the Authorization checks and the 401 case that
        // clears it see a known value.
        NetworkSettings::setToken(QStringLiteral("token-1"));
        server().setHandler({});
        server().setDefaultReply(ScriptedReply::json(200, "{}"));
        // The server keeps every request of the whole run. Remembering the count here lets
        // requests() return only this test's requests.
        first = server().requests().size();
    }
    // A test that installs a stalling or failing default reply would otherwise leave it for
    // whichever test runs next on the shared server.
    void TearDown() override { server().setDefaultReply(ScriptedReply::json(200, "{}")); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }

    // Writes into the per-test home folder and returns the absolute path. It uses EXPECT rather
    // than ASSERT because a fatal assertion cannot be used in a function that returns a value. The
    // QFile closes when it leaves scope, so the bytes are on disk before the path is used.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    // The device id is the second constructor argument but ends up in the last form part,
    // DeviceId, so argument order and part order differ.
    static BrvBugReportRequest report(QStringList attachments = {}, QString description = QStringLiteral("It froze."))
    {
        return BrvBugReportRequest(false, QStringLiteral("device-1"), false, false, std::move(description),
                                   std::move(attachments));
    }
    // A missing Content-Type header gives an empty value, which names no boundary. A failed parse
    // is recorded as a non-fatal failure and yields an empty list, so the caller's size assertion
    // stops the test.
    static QList<Part> partsOf(const RecordedRequest& request)
    {
        const std::optional<QList<Part>> parts =
            MultipartFormParser::parse(request.body, request.header("Content-Type").value_or(QByteArray()));
        EXPECT_TRUE(parts) << "not a well-formed multipart form";
        return parts.value_or(QList<Part>());
    }

    TestHome home;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvBugReportAPITest, AReportWithoutAttachmentsSendsFiveTextPartsInOrder)
{
    // The second case shows how values are sent. Booleans become True or False. The description is
    // sent untrimmed as UTF-8 bytes, so ö arrives as C3 B6, and the inner quotes and the trailing
    // CRLF are kept.
    const struct {
        const char* name;
        BrvBugReportRequest request;
        QList<QByteArray> values;
    } cases[] = {
        {"all off", report(), {"False", "False", "False", "It froze.", "device-1"}},
        {"all on, untrimmed text",
         BrvBugReportRequest(true, QStringLiteral("d-2"), true, true, QStringLiteral("  ö \"x\"\r\n"), {}),
         {"True", "True", "True", "  \xc3\xb6 \"x\"\r\n", "d-2"}},
    };
    // Expected part names, in the order they must appear, spelled exactly as sent.
    const QList<QByteArray> names{"IsReproducable", "DidHappenDuringImport", "DidHappenDuringOpening", "Description",
                                  "DeviceId"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting before and after each send proves that it makes exactly one request.
        const qsizetype before = requests().size();
        awaitTask(BrvBugReportAPI().send(c.request, {}));
        ASSERT_EQ(requests().size(), before + 1);
        const RecordedRequest sent = requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, "/cloud/api/bugReport");
        EXPECT_EQ(sent.header("Accept"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), "token-1");
        // The device id travels only as a form field, never as a header.
        EXPECT_FALSE(sent.header("DeviceId"));
        const QByteArray contentType = sent.header("Content-Type").value_or(QByteArray());
        EXPECT_TRUE(contentType.startsWith("multipart/form-data; boundary=")) << contentType.toStdString();
        EXPECT_FALSE(contentType.contains('"'));

        const QList<Part> parts = partsOf(sent);
        ASSERT_EQ(parts.size(), 5);
        for (qsizetype n = 0; n < parts.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(parts[n].name, names[n]);
            EXPECT_EQ(parts[n].body, c.values[n]);
            ASSERT_EQ(parts[n].headers.size(), 1);   // no file name, no media type
            // The lone header is the disposition, with the part name in double quotes and nothing
            // after it.
            EXPECT_EQ(parts[n].headers.first().second, "form-data; name=\"" + names[n] + "\"");
        }
    }
}

TEST_F(BrvBugReportAPITest, EachAttachmentIsAFilePartWithItsNameAndMediaType)
{
    // A 3 MiB body of varied bytes: index 1 holds 7 and index 36 holds 252 % 251 = 1. A chunk that
    // landed in the wrong place would therefore not compare equal.
    QByteArray large(3 * 1024 * 1024, '\0');
    for (qsizetype at = 0; at < large.size(); ++at)
        large[at] = static_cast<char>(at * 7 % 251);
    const QString log = writeFile(QStringLiteral("crash.log"), "line one\nline two\n");
    const QString unknown = writeFile(QStringLiteral("dump.qqzz"), large);
    // A file name with double quotes, and content shaped like a boundary line, check that neither
    // one breaks the form's framing.
    const QString framing = writeFile(QStringLiteral("tricky name \"quoted\".txt"), "\r\n--brivel.boundary.x\r\n");

    awaitTask(BrvBugReportAPI().send(report({log, unknown, framing}), {}));
    const QList<Part> parts = partsOf(requests().last());
    ASSERT_EQ(parts.size(), 8);
    const struct {
        QByteArray fileName;
        QByteArray contentType;
        QByteArray content;
    } expected[] = {
        {"crash.log", BrvMultipartFormData::mimeType(QStringLiteral("crash.log")).toUtf8(), "line one\nline two\n"},
        {"dump.qqzz", "application/octet-stream", large},
        {"tricky name %22quoted%22.txt", "text/plain", "\r\n--brivel.boundary.x\r\n"},
    };
    // Guards the first case: if the helper gave .log the fallback type, the test would no longer
    // tell known and unknown extensions apart.
    EXPECT_NE(expected[0].contentType, "application/octet-stream");
    for (qsizetype n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // Attachments follow the five text parts in the order given, all under the same part name.
        const Part& part = parts[5 + n];
        EXPECT_EQ(part.name, "Attachments");
        // The third name arrives with its double quotes written as %22, which keeps the quoted
        // filename parameter intact.
        EXPECT_EQ(part.fileName, expected[n].fileName);
        EXPECT_EQ(part.contentType, expected[n].contentType);
        // Comparing with == inside EXPECT_TRUE avoids printing multi-megabyte bodies when they
        // differ.
        EXPECT_TRUE(part.body == expected[n].content);
    }
}

TEST_F(BrvBugReportAPITest, AnAttachmentThatCannotBeSentFailsTheCallBeforeAnythingIsSent)
{
    const QString readable = writeFile(QStringLiteral("ok.log"), "fine");
    // The folder carries an extension, so it is refused for being a folder, not for lacking an
    // extension.
    QDir(home.path()).mkdir(QStringLiteral("folder.d"));
    struct Case {
        const char* name;
        QString path;
    };
    // Each case puts a bad path after a readable one, so the whole call must fail even though the
    // first attachment is fine.
    QList<Case> cases{
        {"no extension", writeFile(QStringLiteral("README"), "x")},
        {"a folder", home.filePath(QStringLiteral("folder.d"))},
        {"missing", home.filePath(QStringLiteral("gone.log"))},
        {"relative", QStringLiteral("ok.log")},
        {"empty", QString()},
    };
    if (geteuid() != 0) {   // the superuser reads any file
        const QString locked = writeFile(QStringLiteral("locked.log"), "secret");
        // Clearing every permission bit makes the file unopenable for an ordinary user.
        QFile::setPermissions(locked, QFileDevice::Permissions());
        cases.append({"unreadable", locked});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(awaitTask(BrvBugReportAPI().send(report({readable, c.path}), {})), BrvUnknownError);
        // form() builds the multipart body without sending it and reports the same refusal through
        // failure().
        EXPECT_TRUE(BrvBugReportAPI::form(report({readable, c.path})).failure());
    }
    // Taken together, all the cases must leave no request on the server.
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvBugReportAPITest, ProgressIsReportedOnTheGuiThreadUpToTheWholeForm)
{
    const QString attachment = writeFile(QStringLiteral("big.bin"), QByteArray(2 * 1024 * 1024, 'b'));
    QList<QPair<qint64, qint64>> reports;
    bool onGuiThread = true;
    awaitTask(BrvBugReportAPI().send(report({attachment}), [&](qint64 sent, qint64 total) {
        // Every callback must run on the application's main thread. A single call from another
        // thread turns the flag false for good.
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        reports.append({sent, total});
    }));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(onGuiThread);
    // The final report must give the full recorded body size as both the sent and the total value.
    const qint64 total = requests().last().body.size();
    EXPECT_EQ(reports.last(), (QPair<qint64, qint64>{total, total}));
    for (qsizetype n = 1; n < reports.size(); ++n)
        EXPECT_LE(reports[n - 1].first, reports[n].first);
}

TEST_F(BrvBugReportAPITest, ACancelledUploadEndsWithTheClientsCancellation)
{
    // A stalling reply keeps the request open, so only the cancellation can end the call.
    ScriptedReply silence;
    silence.fault = ScriptedReply::Fault::stall;
    server().setDefaultReply(silence);
    BrvCancellationToken cancellation;
    // Cancels as soon as the server has the request, and only once. The 30 s limit below bounds
    // the wait in case cancelling has no effect.
    QObject::connect(&server(), &ApiTestServer::requestReceived, &server(), [cancellation] { cancellation.cancel(); },
                     Qt::SingleShotConnection);
    if (const auto error = expectThrows<BrvHttpClientError>(BrvBugReportAPI().send(report(), {}, cancellation), 30s)) {
        EXPECT_EQ(error->kind(), BrvHttpClientError::Kind::explicitlyCancelled);
    }
}

TEST_F(BrvBugReportAPITest, RepliesAreMappedLikeEveryOtherCall)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        const char* expected;
    } cases[] = {
        {"an empty object", ScriptedReply::json(200, "{}"), "ok"},
        {"an object with keys", ScriptedReply::json(201, R"({"id":7})"), "ok"},
        {"an empty array", ScriptedReply::json(200, "[]"), "BrvUnknownError"},   // no object: not the reply asked for
        {"service unavailable", ScriptedReply::json(503, ""), "BrvBadGatewayError"},
        {"an error body", ScriptedReply::json(400, R"({"errorCode":3000,"message":"Bad address"})"),
         "BrvErrorResponse: Bad address"},
        {"login required", ScriptedReply::json(401, ""), "BrvHttpError: Login Required"},
    };
    // All cases share one default reply, replaced before each call. The 401 case comes last, so
    // the earlier cases still run with the token from SetUp.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setDefaultReply(c.reply);
        EXPECT_EQ(callOutcome(BrvBugReportAPI().send(report(), {})), c.expected);
    }
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);   // the 401 cleared it
}

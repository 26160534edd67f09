/*
 * Tests AsyncHandler, the request pipeline, against a local scripted HTTP server: the headers
 * built from the stored token and bundle identifier, where parameters go for each method, how each
 * kind of reply becomes a decoded record or exactly one error type, and when a 401 clears the
 * token. Each case enqueues a scripted reply on the fixture's server, awaits the call, and then
 * reads the request the server recorded. `outcome` turns whatever a call ended with into a short
 * text, so table rows can name the expected result. The fixture stores the token and user id 77
 * before every test and restores the session's shared time-outs after it, because cases change
 * them.
 */
#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvBooleanRequest.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/Common/FileUploadResponseModel.h"
#include "BrivelAPI/Common/IsoDateText.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include "tests/support/ApiTestEnvironment.h"
#include "tests/support/ApiTestServer.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestCertificateAuthority.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Kind = BrvHttpClientError::Kind;

namespace {

// Registered once for the whole test binary while statics are initialised; Google Test takes
// ownership of the environment, and the pointer is kept only so the call runs.
const auto* const asyncHandlerTestEnvironment = ::testing::AddGlobalTestEnvironment(new ApiTestEnvironment);

// The slash and hyphen let the tests check that the token reaches the Authorization header byte
// for byte, with no scheme added and no escaping.
const QString storedToken = QStringLiteral("tok/en-123");

// A reply record with a date, read by the reply date rule.
struct DatedRecord {
    QDateTime created;
    // A date that IsoDateText cannot decode makes the whole reply fail; the date-rule test shows
    // this as BrvUnknownError. toJson is empty because the record is only ever read.
    static DatedRecord fromJson(const QJsonObject& json) { return {IsoDateText::decode(json.value(QStringLiteral("created")))}; }
    QJsonObject toJson() const { return {}; }
};

// What a call ended with, as a short text a table can name.
template <typename Call>
QString outcome(Call call)
{
    // A failure is named by the first catch clause whose type it matches, so the order of these
    // clauses decides its text. An exception of any other type leaves `outcome` and fails the
    // test.
    try {
        call();
        return QStringLiteral("value");
    } catch (const BrvErrorResponse& error) {
        return QStringLiteral("BrvErrorResponse %1").arg(error.errorCode().rawValue());
    } catch (const BrvHttpError& error) {
        return QStringLiteral("BrvHttpError %1").arg(error.rawValue());
    } catch (const BrvBadGatewayError&) {
        return QStringLiteral("BrvBadGatewayError");
    } catch (const BrvTimeOutError&) {
        return QStringLiteral("BrvTimeOutError");
    } catch (const BrvNoInternetConnectionError&) {
        return QStringLiteral("BrvNoInternetConnectionError");
    } catch (const BrvUnknownError&) {
        return QStringLiteral("BrvUnknownError");
    } catch (const BrvHttpClientError& error) {
        // A missing response code prints as 0. `clientError` builds the same text, so a table
        // entry such as clientError(Kind::unacceptableStatusCode, 404) matches this output.
        return QStringLiteral("BrvHttpClientError %1 %2").arg(static_cast<int>(error.kind())).arg(error.responseCode().value_or(0));
    }
}

QString clientError(Kind kind, int status = 0)
{
    return QStringLiteral("BrvHttpClientError %1 %2").arg(static_cast<int>(kind)).arg(status);
}

// An empty contentType sends no Content-Type header at all; the cases pass "" for bodies that have
// no type. The default is application/json.
ScriptedReply reply(int status, QByteArray body, QByteArray contentType = "application/json")
{
    ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    if (!contentType.isEmpty())
        scripted.headers = {{"Content-Type", contentType}};
    return scripted;
}

class AsyncHandlerTest : public ::testing::Test {
protected:
    // Several tests clear the token or the user id, so both are stored again before each test.
    void SetUp() override
    {
        NetworkSettings::setToken(storedToken);
        NetworkSettings::setUserId(77);
        BrvSessionManager::shared().setTimeouts(BrvSessionManager::defaultRequestTimeout,
                                                BrvSessionManager::defaultResourceTimeout);
    }
    // The session manager is shared across tests and keeps the time-outs set by
    // useShortIdleTimeoutFor, so the defaults are put back here.
    void TearDown() override
    {
        BrvSessionManager::shared().setTimeouts(BrvSessionManager::defaultRequestTimeout,
                                                BrvSessionManager::defaultResourceTimeout);
    }

    // A short idle time-out only where the reply stalls on purpose: a loaded machine may take longer
    // than that to answer any other case.
    static void useShortIdleTimeoutFor(const std::optional<ScriptedReply>& reply)
    {
        // Only a stalling reply gets the 300 ms idle time-out, which keeps the time-out cases
        // short. Every other reply gets 10 s, and the resource time-out is 10 s in both cases.
        const bool stalls = reply && reply->fault == ScriptedReply::Fault::stall;
        BrvSessionManager::shared().setTimeouts(stalls ? std::chrono::milliseconds(300) : std::chrono::milliseconds(10000),
                                                std::chrono::seconds(10));
    }

    // Each test enqueues a scripted reply here before the call that consumes it; requests() holds
    // each request the server received.
    ApiTestServer server;
};

} // namespace

TEST_F(AsyncHandlerTest, HeadersCarryTheStoredTokenUnchangedAndTheBundleIdentifier)
{
    // With a token stored there are exactly three headers, and Authorization is the raw stored
    // token.
    const AsyncHandler::Headers withToken = AsyncHandler::headers(QStringLiteral("application/json"));
    EXPECT_EQ(withToken, (AsyncHandler::Headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                                {QStringLiteral("Authorization"), storedToken},
                                                {QStringLiteral("BundleId"), AppInfo::gatewayBundleIdentifier()}}));

    // A token that already carries a scheme is sent as it is, with no second scheme added.
    NetworkSettings::setToken(QStringLiteral("Bearer already-with-scheme"));
    EXPECT_EQ(AsyncHandler::headers(QStringLiteral("application/dicom+json")).value(QStringLiteral("Authorization")),
              QStringLiteral("Bearer already-with-scheme"));

    // With no token, Authorization is left out entirely rather than sent empty.
    NetworkSettings::setToken(std::nullopt);
    EXPECT_EQ(AsyncHandler::headers(QStringLiteral("application/json")).keys(),
              (QStringList{QStringLiteral("Accept"), QStringLiteral("BundleId")}));

    BundleInfo::setMain(BundleInfo());   // a bundle without identifier
    // The "-" fallback is returned only when the key is missing, so expecting an empty QString
    // shows that BundleId is still sent, with an empty value.
    EXPECT_EQ(AsyncHandler::headers(QStringLiteral("application/json")).value(QStringLiteral("BundleId"), QStringLiteral("-")),
              QString());
    // The main bundle is process-wide state, so the gateway's identifier is put back for the tests
    // that follow.
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()}}));
}

TEST_F(AsyncHandlerTest, ARequestCarriesExactlyTheHeadersOfThePipeline)
{
    awaitTask(AsyncHandler::requestEmpty(BrvHttpMethod::get, server.url(QStringLiteral("/api/status"))));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest sent = server.requests().first();
    // What any HTTP client adds on its own, beside the pipeline's headers.
    const QList<QByteArray> transport{"host", "connection", "accept-encoding", "accept-language", "user-agent"};
    QList<QByteArray> own;
    // The recorded header names are compared in lower case, as the expected list is written.
    for (const QByteArray& name : sent.headerNames()) {
        if (!transport.contains(name))
            own << name;
    }
    // Sorting makes the check independent of the order in which the client sends its headers.
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (QList<QByteArray>{"accept", "authorization", "bundleid"}));
    EXPECT_EQ(sent.header("Authorization"), storedToken.toUtf8());
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("BundleId"), AppInfo::gatewayBundleIdentifier().toUtf8());
}

TEST_F(AsyncHandlerTest, ParametersArePlacedAsTheMethodSaysWithTheServersExactBytes)
{
    // QJsonObject keeps its keys in sorted order, so "a" comes before "b" in the query whatever
    // the insertion order. true is sent as 1 and the blank as %20.
    QJsonObject textAndBoolean{{QStringLiteral("b"), QStringLiteral("x y")}, {QStringLiteral("a"), true}};
    QJsonObject nested{{QStringLiteral("ids"), QJsonArray{1, 2}},
                       {QStringLiteral("obj"), QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}}},
                       {QStringLiteral("off"), false},
                       {QStringLiteral("half"), 0.5}};
    // The expected target leaves '/' and '?' as they are and percent-encodes every other listed
    // character; ü goes out as its UTF-8 bytes, %C3%BC.
    QJsonObject escaped{{QStringLiteral("q"), QStringLiteral("a&b=c/d?e:f#g[h]@!$'()*+,;%ü")}};
    // With the searchFilter encoding, the filter becomes one query parameter whose value is itself
    // an encoded query, so the '&' in "A&B" is escaped along with it. Such a PUT has no body and
    // no Content-Type.
    BrvSearchFilterRequest search(10, 0, {BrvFilterRequest(QStringLiteral("Name"), QStringLiteral("A&B"))}, std::nullopt, true);

    const struct {
        const char* name;
        BrvHttpMethod method;
        QString path;
        QJsonObject parameters;
        AsyncHandler::Encoding encoding;
        QByteArray target;
        QByteArray body;
        std::optional<QByteArray> contentType;
    } cases[] = {
        {"GET without parameters", BrvHttpMethod::get, QStringLiteral("/api/user/77"), {}, AsyncHandler::Encoding::methodDefault,
         "/api/user/77", "", std::nullopt},
        {"GET sorted, booleans as 1, blank as %20", BrvHttpMethod::get, QStringLiteral("/q"), textAndBoolean,
         AsyncHandler::Encoding::methodDefault, "/q?a=1&b=x%20y", "", std::nullopt},
        {"GET arrays and objects with brackets", BrvHttpMethod::get, QStringLiteral("/q"), nested,
         AsyncHandler::Encoding::methodDefault, "/q?half=0.5&ids%5B%5D=1&ids%5B%5D=2&obj%5Bk%5D=v&off=0", "", std::nullopt},
        {"GET escape set", BrvHttpMethod::get, QStringLiteral("/q"), escaped, AsyncHandler::Encoding::methodDefault,
         "/q?q=a%26b%3Dc/d?e%3Af%23g%5Bh%5D%40%21%24%27%28%29%2A%2B%2C%3B%25%C3%BC", "", std::nullopt},
        {"GET after an existing query", BrvHttpMethod::get, QStringLiteral("/q?x=1"), {{QStringLiteral("a"), 2}},
         AsyncHandler::Encoding::methodDefault, "/q?x=1&a=2", "", std::nullopt},
        {"POST of the empty record", BrvHttpMethod::post, QStringLiteral("/api/logout"),
         AsyncHandler::parameters(BrvEmptyRequest{}), AsyncHandler::Encoding::methodDefault, "/api/logout", "{}",
         "application/json"},
        {"DELETE of the empty record", BrvHttpMethod::deleteMethod, QStringLiteral("/studies/1.2.3"),
         AsyncHandler::parameters(BrvEmptyRequest{}), AsyncHandler::Encoding::methodDefault, "/studies/1.2.3", "{}",
         "application/json"},
        {"PUT of a boolean record", BrvHttpMethod::put, QStringLiteral("/api/user/77/marketing"),
         AsyncHandler::parameters(BrvBooleanRequest{false}), AsyncHandler::Encoding::methodDefault,
         "/api/user/77/marketing", R"({"value":false})", "application/json"},
        {"PUT with a search filter: query only", BrvHttpMethod::put, QStringLiteral("/api/share"),
         AsyncHandler::parameters(search), AsyncHandler::Encoding::searchFilter,
         "/api/share?Sorting.fieldName=Id&Sorting.orderBy=ASC&filter=fieldName%3DName%26isMultiSet%3Dfalse%26type%3DContains"
         "%26value%3DA%26B&isAnd=true&skip=0&take=10",
         "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting the requests before the call lets each case check that exactly one request was
        // sent.
        const qsizetype before = server.requests().size();
        const QUrl url = server.url(c.path);
        awaitTask(AsyncHandler::requestEmpty(c.method, url, c.parameters, AsyncHandler::headers(AsyncHandler::jsonMediaType()),
                                             c.encoding));
        ASSERT_EQ(server.requests().size(), before + 1);
        const RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.method, httpVerb(c.method));
        EXPECT_EQ(sent.target, c.target);
        EXPECT_EQ(sent.body, c.body);
        // header() returns nullopt when the header is absent, which the GET rows and the
        // search-filter row expect.
        EXPECT_EQ(sent.header("Content-Type"), c.contentType);
    }
}

TEST_F(AsyncHandlerTest, TypedRepliesMapToTheRecordOrOneFailureInTheirOrder)
{
    // Served with a certificate that this session does not trust, so a call to it fails with
    // serverTrustFailed.
    ApiTestServer untrusted(TestCertificateAuthority::loopbackServer());   // this session trusts no test authority
    quint16 closedPort = 0;
    {
        // The probe takes a free port and closes it again when the block ends, leaving a port
        // where nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ScriptedReply dropped;
    dropped.fault = ScriptedReply::Fault::closeWithoutReply;
    ScriptedReply silent;
    silent.fault = ScriptedReply::Fault::stall;
    // The shape FileUploadResponseModel decodes; "200 with a record of another shape" changes only
    // the type of path.
    const QByteArray record = R"({"path":"files/a.dcm","sizeKb":12})";
    const QByteArray errorBody = R"({"errorCode":3001,"message":"User not found"})";

    const struct {
        const char* name;
        std::optional<ScriptedReply> reply;   // none: the URL below is used as it is
        QUrl url;
        QString expected;
        bool tokenCleared;
    } cases[] = {
        {"a decoded record", reply(200, record), {}, QStringLiteral("value"), false},
        {"401 with an error body", reply(401, R"({"errorCode": 402})"), {}, QStringLiteral("BrvErrorResponse 402"), true},
        {"401 without a body", reply(401, "", ""), {}, QStringLiteral("BrvHttpError 401"), true},
        {"401 with an HTML body", reply(401, "<html/>", "text/html"), {}, QStringLiteral("BrvHttpError 401"), true},
        {"403 without a body", reply(403, "", ""), {}, QStringLiteral("BrvHttpError 403"), false},
        {"403 with an error body", reply(403, errorBody), {}, QStringLiteral("BrvErrorResponse 3001"), false},
        {"503 with an error body", reply(503, errorBody), {}, QStringLiteral("BrvBadGatewayError"), false},
        {"502", reply(502, "", ""), {}, QStringLiteral("BrvBadGatewayError"), false},
        {"500 with HTML", reply(500, "<html>oops</html>", "text/html"), {}, QStringLiteral("BrvUnknownError"), false},
        {"400 with an error body", reply(400, errorBody), {}, QStringLiteral("BrvErrorResponse 3001"), false},
        {"404 without a body", reply(404, "", ""), {}, QStringLiteral("BrvUnknownError"), false},
        {"200 with an error body", reply(200, errorBody), {}, QStringLiteral("BrvErrorResponse 3001"), false},
        {"200 with a record of another shape", reply(200, R"({"path":3})"), {}, QStringLiteral("BrvUnknownError"), false},
        {"200 with an empty body", reply(200, ""), {}, QStringLiteral("BrvUnknownError"), false},
        {"204", reply(204, "", ""), {}, QStringLiteral("BrvUnknownError"), false},
        {"200 of a type not accepted", reply(200, record, "text/plain"), {}, QStringLiteral("BrvUnknownError"), false},
        {"200 without a content type", reply(200, record, ""), {}, QStringLiteral("BrvUnknownError"), false},
        {"the server drops the connection", dropped, {}, QStringLiteral("BrvUnknownError"), false},
        {"nothing listens", std::nullopt, QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)),
         QStringLiteral("BrvUnknownError"), false},
        {"the server cannot be trusted", std::nullopt, untrusted.url(QStringLiteral("/x")),
         clientError(Kind::serverTrustFailed), false},
        {"a host outside the table", std::nullopt, QUrl(QStringLiteral("https://cloud.brivel.invalid/x")),
         clientError(Kind::serverTrustFailed), false},
        {"a time-out", silent, {}, QStringLiteral("BrvTimeOutError"), false},
    };
    // The rows show the order the replies are checked in: 503 and 502 become BrvBadGatewayError
    // even with an error body, while 400, 403 and even 200 with an error body become
    // BrvErrorResponse. Only 401 clears the token.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useShortIdleTimeoutFor(c.reply);
        // The 401 rows clear the token, so it is stored again before every case.
        NetworkSettings::setToken(storedToken);
        if (c.reply)
            server.enqueue(*c.reply);
        // A row with a scripted reply is sent to the server's /api/files; a row without one uses
        // its own URL, which is a closed port, an untrusted server or an unknown host.
        const QUrl url = c.reply ? server.url(QStringLiteral("/api/files")) : c.url;
        EXPECT_EQ(outcome([&] { awaitTask(AsyncHandler::request<FileUploadResponseModel>(BrvHttpMethod::get, url)); }),
                  c.expected);
        EXPECT_EQ(NetworkSettings::token(), c.tokenCleared ? std::nullopt : std::optional<QString>(storedToken));
        // The user id survives every outcome, including those that clear the token.
        EXPECT_EQ(NetworkSettings::userId(), 77);
    }
}

TEST_F(AsyncHandlerTest, AnEmptyReplyRecordAcceptsAnEmptyBodyOrAnyObject)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        QString expected;
    } cases[] = {
        {"200 without a body", reply(200, "", ""), QStringLiteral("value")},
        {"204", reply(204, "", ""), QStringLiteral("value")},
        {"205", reply(205, "", ""), QStringLiteral("value")},
        {"an object", reply(200, R"({"ignored":1})"), QStringLiteral("value")},
        {"an empty object", reply(200, "{}"), QStringLiteral("value")},
        {"an array", reply(200, "[1,2]"), QStringLiteral("BrvUnknownError")},
        {"a number", reply(200, "3"), QStringLiteral("BrvUnknownError")},
        {"null", reply(200, "null"), QStringLiteral("BrvUnknownError")},
        {"a text", reply(200, R"("done")"), QStringLiteral("BrvUnknownError")},
        {"no JSON", reply(200, "OK"), QStringLiteral("BrvUnknownError")},
        {"401 clears the token", reply(401, "", ""), QStringLiteral("BrvHttpError 401")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        EXPECT_EQ(outcome([&] { awaitTask(AsyncHandler::request<BrvEmptyResponse>(BrvHttpMethod::post, server.url())); }),
                  c.expected);
    }
    // The token is not restored between cases here, so after the last row's 401 it must be gone.
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);
}

TEST_F(AsyncHandlerTest, CallsWithoutAReplyBodyPassTheClientsErrorOnUnchanged)
{
    const struct {
        const char* name;
        ScriptedReply reply;
        QString expected;
    } cases[] = {
        {"200 with a body", reply(200, R"({"any":1})"), QStringLiteral("value")},
        {"204", reply(204, "", ""), QStringLiteral("value")},
        {"404", reply(404, "", ""), clientError(Kind::unacceptableStatusCode, 404)},
        {"401 keeps the token", reply(401, R"({"errorCode":402})"), clientError(Kind::unacceptableStatusCode, 401)},
        {"503", reply(503, "", ""), clientError(Kind::unacceptableStatusCode, 503)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        EXPECT_EQ(outcome([&] {
                      awaitTask(AsyncHandler::requestEmpty(BrvHttpMethod::deleteMethod, server.url(QStringLiteral("/studies/1")),
                                                           AsyncHandler::parameters(BrvEmptyRequest{})));
                  }),
                  c.expected);
    }
    EXPECT_EQ(NetworkSettings::token(), storedToken);
}

TEST_F(AsyncHandlerTest, QueriesReturnArraysOfObjectsAndTellTheirFailures)
{
    ScriptedReply silent;
    silent.fault = ScriptedReply::Fault::stall;
    const QByteArray dicomJson = "application/dicom+json";
    const struct {
        const char* name;
        ScriptedReply reply;
        QString expected;
        qsizetype count;
    } cases[] = {
        {"an array of objects", reply(200, R"([{"0020000D":{"vr":"UI"}},{}])", dicomJson), QStringLiteral("value"), 2},
        {"an empty array", reply(200, "[]", dicomJson), QStringLiteral("value"), 0},
        {"204", reply(204, "", ""), QStringLiteral("BrvUnknownError"), 0},
        {"an object", reply(200, R"({"a":1})", dicomJson), QStringLiteral("BrvUnknownError"), 0},
        {"an array of numbers", reply(200, "[1,2]", dicomJson), QStringLiteral("BrvUnknownError"), 0},
        {"plain JSON is not accepted", reply(200, "[]", "application/json"), clientError(Kind::unacceptableContentType, 200), 0},
        {"400 with an error body", reply(400, R"({"errorCode":3502})", "application/json"), QStringLiteral("BrvErrorResponse 3502"), 0},
        {"401 without a body", reply(401, "", ""), clientError(Kind::unacceptableStatusCode, 401), 0},
        {"503 without a body", reply(503, "", ""), clientError(Kind::unacceptableStatusCode, 503), 0},
        {"a time-out", silent, QStringLiteral("BrvTimeOutError"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useShortIdleTimeoutFor(c.reply);
        server.enqueue(c.reply);
        QList<QJsonObject> objects;
        // Captures standard output for this case only, so the number of log lines it wrote can be
        // counted.
        CapturedOutput output;
        EXPECT_EQ(outcome([&] {
                      objects = awaitTask(AsyncHandler::getJSON(server.url(QStringLiteral("/studies")),
                                                                {{QStringLiteral("PatientID"), QStringLiteral("P 1")}},
                                                                QString::fromLatin1(dicomJson),
                                                                AsyncHandler::Encoding::methodDefault,
                                                                {{QStringLiteral("DeviceId"), QStringLiteral("device-1")}}));
                  }),
                  c.expected);
        EXPECT_EQ(objects.size(), c.count);
        // Every result other than a value or BrvUnknownError counts as a transport failure.
        // "BrvErrorResponse 3502", for example, counts, so exactly one line is expected for it.
        const bool failedInTransport = c.expected != QLatin1String("value") && c.expected != QLatin1String("BrvUnknownError");
        EXPECT_EQ(output.lines().size(), failedInTransport ? 1 : 0) << output.text().toStdString();
        EXPECT_FALSE(output.text().contains(storedToken));
        // Even a failed case has reached the server, so the last recorded request shows the query
        // "P 1" encoded as P%201 and the extra DeviceId header.
        const RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.target, "/studies?PatientID=P%201");
        EXPECT_EQ(sent.header("Accept"), dicomJson);
        EXPECT_EQ(sent.header("DeviceId"), "device-1");
    }
    EXPECT_EQ(NetworkSettings::token(), storedToken);
}

TEST_F(AsyncHandlerTest, ReplyDatesMustBeWholeSecondsInUtc)
{
    const struct {
        const char* name;
        QByteArray date;
        QString expected;
    } cases[] = {
        {"whole seconds, Z", "2024-03-01T10:20:30Z", QStringLiteral("value")},
        {"fractional seconds", "2024-03-01T10:20:30.123Z", QStringLiteral("BrvUnknownError")},
        {"an offset", "2024-03-01T10:20:30+01:00", QStringLiteral("BrvUnknownError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is built around each date text, giving {"created":"<date>"}.
        server.enqueue(reply(200, R"({"created":")" + c.date + R"("})"));
        DatedRecord decoded;
        EXPECT_EQ(outcome([&] { decoded = awaitTask(AsyncHandler::request<DatedRecord>(BrvHttpMethod::get, server.url())); }),
                  c.expected);
        if (c.expected == QLatin1String("value")) {
            // Only whole seconds with Z decode, and they decode to a UTC time.
            EXPECT_EQ(decoded.created, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
        }
    }
}

TEST_F(AsyncHandlerTest, AnOperationThatNeedsTheUserIdSendsNothingWithoutOne)
{
    const QUrl base = server.url();
    auto getUser = [base]() -> QCoro::Task<BrvEmptyResponse> {
        // requireUserId runs before any URL is built, so with no user id stored the call fails as
        // BrvUnknownError and the server's request count stays at 1.
        const qint64 userId = AsyncHandler::requireUserId();
        const QUrl url = UrlPath::appendingPathComponents(UrlPath::appendingPath(base, QStringLiteral("api/user")),
                                                          {QString::number(userId)});
        co_return co_await AsyncHandler::request<BrvEmptyResponse>(BrvHttpMethod::get, url);
    };
    awaitTask(getUser());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, "/api/user/77");

    NetworkSettings::setUserId(std::nullopt);
    EXPECT_EQ(outcome([&] { awaitTask(getUser()); }), QStringLiteral("BrvUnknownError"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AsyncHandlerTest, UploadsReportProgressWriteOneLineAndCanBeCancelled)
{
    // 2 MiB of content; the last progress report must equal all 2,097,152 bytes, and the server
    // must receive the same bytes.
    const QByteArray content(2 * 1024 * 1024, 'u');
    auto uploadRequest = [&] {
        // The "secret" query value lets the test check that the log line leaves out the query
        // string.
        BrvHttpRequest request = AsyncHandler::makeRequest(BrvHttpMethod::post, server.url(QStringLiteral("/api/files/upload?x=secret")),
                                                           {}, AsyncHandler::headers(AsyncHandler::jsonMediaType()));
        // The Content-Type is set after the JSON headers are built, so the body goes out as
        // octet-stream.
        request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
        request.body = content;
        return request;
    };

    server.enqueue(reply(200, R"({"path":"files/u.bin","sizeKb":2048})"));
    QList<qint64> sent;
    FileUploadResponseModel stored;
    {
        CapturedOutput output;
        stored = awaitTask(AsyncHandler::upload<FileUploadResponseModel>(uploadRequest(), [&](qint64 bytes, qint64) {
            // Progress must be reported on the application's main thread.
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            sent << bytes;
        }));
        const QStringList lines = output.lines();
        ASSERT_EQ(lines.size(), 1);
        // Exactly one line is written for the upload, and it ends with the method and the path
        // without its query.
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("\"POST /api/files/upload\""))) << lines.first().toStdString();
        EXPECT_FALSE(output.text().contains(storedToken));
        EXPECT_FALSE(output.text().contains(QStringLiteral("secret")));
    }
    EXPECT_EQ(stored, (FileUploadResponseModel{QStringLiteral("files/u.bin"), 2048}));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), content.size());
    EXPECT_TRUE(server.requests().last().body == content);

    ScriptedReply silent;
    silent.fault = ScriptedReply::Fault::stall;
    server.enqueue(silent);
    BrvCancellationToken token;
    int reportsAfterCancel = 0;
    // The slot cancels a copy of the token once the server has the request. The call must still
    // end as explicitlyCancelled, so this relies on copies sharing their cancellation.
    QObject::connect(&server, &ApiTestServer::requestReceived, &server, [token] { token.cancel(); });
    EXPECT_EQ(outcome([&] {
                  awaitTask(AsyncHandler::upload<FileUploadResponseModel>(uploadRequest(), [&](qint64, qint64) {
                      // A progress report arriving after the cancel would be counted here; none
                      // may arrive.
                      if (token.isCancelled())
                          ++reportsAfterCancel;
                  }, token));
              }),
              clientError(Kind::explicitlyCancelled));
    EXPECT_EQ(reportsAfterCancel, 0);
}

TEST_F(AsyncHandlerTest, NoTokenReachesStandardOutput)
{
    CapturedOutput output;
    server.enqueue(reply(401, "", ""));
    // A 401 and a 500 are used so that both the typed request and the query write their failure
    // lines, and neither may show the token or the Authorization header name.
    outcome([&] { awaitTask(AsyncHandler::request<FileUploadResponseModel>(BrvHttpMethod::get, server.url())); });
    server.enqueue(reply(500, "", ""));
    outcome([&] {
        awaitTask(AsyncHandler::getJSON(server.url(), {}, AsyncHandler::dicomJsonMediaType(), AsyncHandler::Encoding::methodDefault));
    });
    EXPECT_FALSE(output.text().contains(storedToken)) << output.text().toStdString();
    EXPECT_FALSE(output.text().contains(QStringLiteral("Authorization")));
}

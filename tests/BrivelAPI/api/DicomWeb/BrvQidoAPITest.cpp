/*
 * Checks the search calls and the study questions against the shared, scripted peer server.
 * Searches are GET requests whose targets hold the percent-encoded filters in ascending tag order,
 * followed by a fixed tail. They accept only DICOM JSON and return records in reply order. Study
 * questions speak plain JSON and handle a 401 differently. The fixture restores the session
 * timeouts after each test because one test shortens them. The tests cover exact targets, parsing,
 * error mapping for each kind of reply, log contents, and the refusal of malformed UIDs before
 * sending.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/ExpectThrows.h"

#include <gtest/gtest.h>

#include <chrono>

using Kind = BrvHttpClientError::Kind;
using namespace std::chrono_literals;

namespace {

const auto* const brvQidoAPITestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

const QString qidoToken = QStringLiteral("qido-token");
// Fixed tails that follow any filters. The study, series and instance searches each request their
// own set of extra attributes.
const QByteArray seriesQuery = "fuzzymatching=true&includefield=00080060&includefield=00080021&includefield=00201209&includefield=00200011";
const QByteArray studyQuery = "fuzzymatching=true&includefield=00080060&includefield=00201208&includefield=00081030";
const QByteArray instanceQuery = "fuzzymatching=true&includefield=00080060&includefield=00080021&includefield=00201209";

// Defaults to the content type that searches accept; other types are passed in to test refusal.
ScriptedReply dicomJson(int status, const QByteArray& body, const QByteArray& type = "application/dicom+json")
{
    return ScriptedReply::typed(status, type, body);
}

// How many results a search gave, whatever their type.
template <typename T>
QCoro::Task<qsizetype> count(QCoro::Task<QList<T>> search)
{
    const QList<T> results = co_await std::move(search);
    co_return results.size();
}

class BrvQidoAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setHandler({});
        m_firstRequest = server.requests().size();
        NetworkSettings::setToken(qidoToken);
    }
    // The error test sets a 300 ms request timeout on the shared session manager. Restoring the
    // defaults here keeps it from slowing down or failing later tests.
    void TearDown() override
    {
        BrvSessionManager::shared().setTimeouts(BrvSessionManager::defaultRequestTimeout,
                                                BrvSessionManager::defaultResourceTimeout);
    }
    QList<RecordedRequest> sent() const { return server.requests().mid(m_firstRequest); }

    ApiTestServer& server = CloudPeerEnvironment::server();

private:
    qsizetype m_firstRequest = 0;
};

} // namespace

TEST_F(BrvQidoAPITest, SearchesSendTheExactQueryStrings)
{
    // Only the name and modality are set. In the target, the name gains a trailing asterisk,
    // encoded as %2A.
    BrvQidoQueryRequest smith(QStringLiteral("SMITH"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, QStringLiteral("CT"));
    // Every filter is set, with characters that need escaping: an apostrophe becomes %27, a caret
    // %5E, a plus %2B, a comma %2C and a space %20, and á becomes its UTF-8 bytes %C3%A1. The
    // slash in the ID stays as it is.
    BrvQidoQueryRequest everything(QStringLiteral("O'Brien^Seán"), QStringLiteral("ID 7/8"), QStringLiteral("A+1"),
                                   QStringLiteral("Head, neck"), QStringLiteral("Who^Doctor"), QStringLiteral("St. Mary's"),
                                   QStringLiteral("19700101"), QStringLiteral("20260101-20260131"), QStringLiteral("MR"));
    const struct {
        const char* name;
        std::function<QCoro::Task<qsizetype>()> run;
        QByteArray target;
    } cases[] = {
        {"study search without filters", [] { return count(BrvQidoAPI::getAll({})); }, "/cloud/studies?" + studyQuery},
        {"study search by name and modality", [&] { return count(BrvQidoAPI::getAll(smith)); },
         "/cloud/studies?00080061=CT&00100010=SMITH%2A&" + studyQuery},
        {"study search by every filter", [&] { return count(BrvQidoAPI::getAll(everything)); },
         "/cloud/studies?00080020=20260101-20260131&00080050=A%2B1&00080061=MR&00080080=St.%20Mary%27s"
         "&00080090=Who%5EDoctor&00081030=Head%2C%20neck&00100010=O%27Brien%5ESe%C3%A1n%2A&00100020=ID%207/8"
         "&00100030=19700101&" + studyQuery},
        {"all series", [] { return count(BrvQidoAPI::getSeries()); }, "/cloud/series?" + seriesQuery},
        {"series of a study", [] { return count(BrvQidoAPI::getSeries(QStringLiteral("1.2.3"))); },
         "/cloud/studies/1.2.3/series?" + seriesQuery},
        {"all instances", [] { return count(BrvQidoAPI::getInstances()); }, "/cloud/instances?" + instanceQuery},
        {"instances of a study", [] { return count(BrvQidoAPI::getInstances(QStringLiteral("1.2.3"))); },
         "/cloud/studies/1.2.3/instances?" + instanceQuery},
        {"instances of a series", [] { return count(BrvQidoAPI::getInstances(QStringLiteral("1.2.3"), QStringLiteral("1.2.3.4"))); },
         "/cloud/studies/1.2.3/series/1.2.3.4/instances?" + instanceQuery},
    };
    // Every case gets an empty DICOM JSON list, so each count is 0. The JSON default is put back
    // afterwards for the tests that follow.
    server.setDefaultReply(dicomJson(200, "[]"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = sent().size();
        EXPECT_EQ(awaitTask(c.run()), 0);
        // Each search costs exactly one request.
        ASSERT_EQ(sent().size(), before + 1);
        const RecordedRequest request = sent().last();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.header("Accept"), "application/dicom+json");
        EXPECT_EQ(request.header("Authorization"), qidoToken.toUtf8());
        EXPECT_TRUE(request.header("BundleId"));
        // Searches send no DeviceId and no body, unlike the delete calls.
        EXPECT_FALSE(request.header("DeviceId"));
        EXPECT_TRUE(request.body.isEmpty());
    }
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
}

TEST_F(BrvQidoAPITest, RepliesAreGivenInOrderAndInstancesAsRecords)
{
    const QByteArray instances =
        R"([{"00080018":{"vr":"UI","Value":["1.2.3.4.1"]},"0020000E":{"vr":"UI","Value":["1.2.3.4"]},"0020000D":{"vr":"UI","Value":["1.2.3"]}},)"
        R"({"0020000E":{"vr":"UI","Value":["1.2.3.4"]},"0020000D":{"vr":"UI","Value":["1.2.3"]}},)"
        R"({"00080018":{"vr":"UI","Value":["1.2.3.4.1"]},"0020000E":{"vr":"UI","Value":["1.2.3.4"]},"0020000D":{"vr":"UI","Value":["1.2.3"]}}])";
    // A charset parameter on the content type is still accepted.
    server.enqueue(dicomJson(200, instances, "application/dicom+json; charset=utf-8"));
    const QList<BrvInstanceResponse> found = awaitTask(BrvQidoAPI::getInstances(QStringLiteral("1.2.3")));
    // Neither filtered nor de-duplicated; a missing attribute is the empty text.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0], (BrvInstanceResponse{"1.2.3.4.1", "1.2.3.4", "1.2.3"}));
    EXPECT_EQ(found[1], (BrvInstanceResponse{"", "1.2.3.4", "1.2.3"}));
    // The third record repeats the first and is kept, which shows no de-duplication.
    EXPECT_EQ(found[2], found[0]);

    server.enqueue(dicomJson(200, R"([{"a":1},{"b":2}])"));
    // Study search results come back as raw JSON objects, with no check of their keys.
    const QList<QJsonObject> studies = awaitTask(BrvQidoAPI::getAll({}));
    ASSERT_EQ(studies.size(), 2);
    EXPECT_TRUE(studies[0].contains(QStringLiteral("a")));
    EXPECT_TRUE(studies[1].contains(QStringLiteral("b")));
}

TEST_F(BrvQidoAPITest, FailedSearchesGiveTheirTypedErrors)
{
    ScriptedReply noBody;
    noBody.status = 204;
    // A stalled reply never answers, so only the shortened timeout ends this case.
    ScriptedReply stalled;
    stalled.fault = ScriptedReply::Fault::stall;
    ScriptedReply dropped;
    // The server closes the connection without any reply, which surfaces as sessionTaskFailed.
    dropped.fault = ScriptedReply::Fault::closeWithoutReply;
    const struct {
        const char* name;
        ScriptedReply reply;
        std::function<void(const std::exception_ptr&)> check;
    } cases[] = {
        {"a list holding a number", dicomJson(200, R"([{"a":1},1])"),
         [](const std::exception_ptr& thrown) { EXPECT_THROW(std::rethrow_exception(thrown), BrvUnknownError); }},
        {"an object", dicomJson(200, R"({"a":1})"),
         [](const std::exception_ptr& thrown) { EXPECT_THROW(std::rethrow_exception(thrown), BrvUnknownError); }},
        {"204 without a body", noBody,
         [](const std::exception_ptr& thrown) { EXPECT_THROW(std::rethrow_exception(thrown), BrvUnknownError); }},
        {"a list as plain JSON", dicomJson(200, "[]", "application/json"),
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvHttpClientError& error) {
                 EXPECT_EQ(error.kind(), Kind::unacceptableContentType);
             }
         }},
        {"a body that is not JSON", dicomJson(200, "[{"),
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvHttpClientError& error) {
                 EXPECT_EQ(error.kind(), Kind::responseSerializationFailed);
             }
         }},
        {"401 with an error body", ScriptedReply::json(401, R"({"errorCode":402,"message":"Token expired"})"),
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvErrorResponse& error) {
                 // The errorCode 402 in the body maps to tokenHasExpired and gives a
                 // BrvErrorResponse.
                 EXPECT_EQ(error.errorCode(), BrvErrorCodes::tokenHasExpired);
             }
         }},
        {"503 is not retried nor mapped", ScriptedReply::json(503, "busy"),
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvHttpClientError& error) {
                 EXPECT_EQ(error.responseCode(), 503);
                 EXPECT_STREQ(error.what(), "Response status code was unacceptable: 503.");
             }
         }},
        {"a dropped connection", dropped,
         [](const std::exception_ptr& thrown) {
             try {
                 std::rethrow_exception(thrown);
             } catch (const BrvHttpClientError& error) {
                 EXPECT_EQ(error.kind(), Kind::sessionTaskFailed);
             }
         }},
        {"silence", stalled,
         [](const std::exception_ptr& thrown) { EXPECT_THROW(std::rethrow_exception(thrown), BrvTimeOutError); }},
    };
    // The 300 ms request timeout lets the stalled case end quickly as a BrvTimeOutError.
    BrvSessionManager::shared().setTimeouts(300ms, BrvSessionManager::defaultResourceTimeout);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler gives this case's reply to every request, so a retry would get the same
        // failure. It captures c by reference, which stays valid through this iteration, and it is
        // cleared after the loop.
        server.setHandler([&](const RecordedRequest&) { return c.reply; });
        std::exception_ptr thrown;
        try {
            awaitTask(BrvQidoAPI::getSeries(QStringLiteral("1.2.3")));
        } catch (...) {
            thrown = std::current_exception();
        }
        // Every case must fail; check then looks at which error it was.
        ASSERT_TRUE(thrown);
        c.check(thrown);
    }
    server.setHandler({});
    EXPECT_EQ(NetworkSettings::token(), qidoToken);   // searches never clear it
}

TEST_F(BrvQidoAPITest, NoPatientDataReachesTheLog)
{
    // Collects everything written while the search fails, so the log can be searched for the query
    // values and the token.
    CapturedOutput output;
    // A 500 reply drives the failure path, which is where request details could be logged.
    server.enqueue(ScriptedReply::json(500, "oops"));
    BrvQidoQueryRequest query(QStringLiteral("Kowalski^Anna"), QStringLiteral("PID-55501"), std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, QStringLiteral("19610412"), std::nullopt, std::nullopt);
    EXPECT_THROW(awaitTask(BrvQidoAPI::getAll(query)), BrvHttpClientError);
    const QString logged = output.text();
    // Neither the name, the patient ID, the birth date nor the token may appear anywhere in the
    // output.
    for (const char* secret : {"Kowalski", "PID-55501", "19610412", "qido-token"})
        EXPECT_FALSE(logged.contains(QLatin1String(secret))) << secret;
}

TEST_F(BrvQidoAPITest, UidsThatAreNotDigitsAndDotsNeverReachAPath)
{
    // Each UID breaks the digits-and-dots form: it is empty, only dots, has a leading, trailing or
    // doubled dot, or holds a path, a query, a fragment, whitespace, an escape or letters. Each
    // one is tried in three search forms and in studyExists.
    for (const char* uid : {"", "..", ".", "1.2/../../users", "1.2.3?x=1", "1.2.3#", "1.2.3 ", "1.2.3\n", "1..2", ".1.2", "1.2.",
                            "1.2.3%2F", "abc"}) {
        SCOPED_TRACE(uid);
        for (const std::function<QCoro::Task<qsizetype>()>& run : std::initializer_list<std::function<QCoro::Task<qsizetype>()>>{
                 [uid] { return count(BrvQidoAPI::getSeries(QString::fromLatin1(uid))); },
                 [uid] { return count(BrvQidoAPI::getInstances(QString::fromLatin1(uid))); },
                 [uid] { return count(BrvQidoAPI::getInstances(QStringLiteral("1.2"), QString::fromLatin1(uid))); },
             }) {
            if (const auto error = expectThrows<BrvHttpClientError>(run())) {
                // A refused UID is reported as invalidRequest, not as a server error.
                EXPECT_EQ(error->kind(), Kind::invalidRequest);
            }
        }
        EXPECT_THROW(awaitTask(BrvQidoAPI::studyExists(QString::fromLatin1(uid))), BrvHttpClientError);
    }
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(BrvQidoAPITest, StudyQuestionsReadTheirRecordsAndFailAsJsonEndpoints)
{
    // The reply's UID differs from the one asked for, yet exists=false is still read, so the
    // returned UID is not compared.
    server.enqueue(ScriptedReply::json(200, R"({"studyInstanceUid":"9.9","exists":false})"));
    EXPECT_FALSE(awaitTask(BrvQidoAPI::studyExists(QStringLiteral("1.2.3"))));
    server.enqueue(ScriptedReply::json(200, R"({"studyInstanceUid":"1.2.3","exists":true})"));
    EXPECT_TRUE(awaitTask(BrvQidoAPI::studyExists(QStringLiteral("1.2.3"))));
    server.enqueue(ScriptedReply::json(200, R"({"studyInstanceUid":"1.2.3","numberOfInstances":12})"));
    EXPECT_EQ(awaitTask(BrvQidoAPI::numberOfInstances(QStringLiteral("1.2.3"))), 12);
    ASSERT_EQ(sent().size(), 3);
    EXPECT_EQ(sent()[0].target, "/cloud/studies/1.2.3/exists");
    EXPECT_EQ(sent()[2].target, "/cloud/studies/1.2.3/numberofinstances");
    // Study questions accept plain JSON, unlike the searches.
    EXPECT_EQ(sent()[2].header("Accept"), "application/json");

    server.enqueue(ScriptedReply::json(200, R"({"studyInstanceUid":"1.2.3"})"));
    // A reply without the exists field fails as BrvUnknownError.
    EXPECT_THROW(awaitTask(BrvQidoAPI::studyExists(QStringLiteral("1.2.3"))), BrvUnknownError);
    server.enqueue(ScriptedReply::json(200, R"({"studyInstanceUid":"1.2.3","numberOfInstances":12.5})"));
    // 12.5 is not a whole number, so the count is refused rather than rounded.
    EXPECT_THROW(awaitTask(BrvQidoAPI::numberOfInstances(QStringLiteral("1.2.3"))), BrvUnknownError);
    server.enqueue(ScriptedReply::json(503, "{}"));
    // A 503 from a study question maps to BrvBadGatewayError, whereas searches surface it as a
    // BrvHttpClientError.
    EXPECT_THROW(awaitTask(BrvQidoAPI::numberOfInstances(QStringLiteral("1.2.3"))), BrvBadGatewayError);

    // A 401 with an error body throws BrvErrorResponse and also clears the stored token.
    server.enqueue(ScriptedReply::json(401, R"({"errorCode":402})"));
    EXPECT_THROW(awaitTask(BrvQidoAPI::studyExists(QStringLiteral("1.2.3"))), BrvErrorResponse);
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);   // unlike the searches
}

// STOW attempts through the cloud client against a loopback HTTPS server: what is sent, and how
// each reply decides which files count as stored.
#include "BrivelGateway/Upload/StoreUploadStowAttempts.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Upload/StoreUploadDetails.h"
#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"
#include "tests/support/CloudPeerEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace StoreUpload;
using namespace std::chrono_literals;

namespace {

// Registers the loopback test server once for the whole test binary. Every test here shares it, so
// each test looks only at requests recorded after its own SetUp.
const auto* const storeUploadStowAttemptsTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

// Builds a DICOM JSON sequence with one item for each UID, each item holding the UID as a UI
// value. An empty list gives a sequence with no items, which differs from leaving the sequence
// out.
QJsonObject sequence(const QStringList& uids)
{
    QJsonArray items;
    for (const QString& uid : uids)
        items.append(QJsonObject{{QStringLiteral("00081155"), QJsonObject{{"vr", "UI"}, {"Value", QJsonArray{uid}}}}});
    return QJsonObject{{"vr", "SQ"}, {"Value", items}};
}

// A STOW reply body listing stored (0008,1199) and failed (0008,1198) instances; none leaves a
// sequence out.
QByteArray replyBody(const std::optional<QStringList>& stored, const std::optional<QStringList>& failed)
{
    QJsonObject reply;
    // A nullopt leaves the key out entirely. The stored-only cases below rely on this: a reply of
    // "{}" stores every file, while an empty stored list stores none.
    if (stored)
        reply.insert(QStringLiteral("00081199"), sequence(*stored));
    if (failed)
        reply.insert(QStringLiteral("00081198"), sequence(*failed));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Runs the real STOW attempt code through the cloud client against the shared server. Retries use
// the default policy with no back-off delay, so failing cases finish quickly.
class StoreUploadStowAttemptsTest : public StoreUploadFixture {
protected:
    ApiTestServer& server = CloudPeerEnvironment::server();
    // Marks how many requests the server had recorded at SetUp; sent() skips everything before
    // this index, so requests from earlier tests never count here.
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        StoreUploadFixture::SetUp();
        // Drops any handler an earlier test left, so queued replies and the default reply answer
        // this test's requests.
        server.setHandler({});
        firstRequest = server.requests().size();
        NetworkSettings::setToken(QStringLiteral("token-for-tests"));
    }
    StoreUploadServices::Collaborators collaborators() override
    {
        StoreUploadServices::Collaborators made = StoreUploadFixture::collaborators();
        made.uploader = {};   // the cloud client's own, retrying at once
        // Takes the STOW API's default retry policy but scales its exponential back-off to zero,
        // so retried attempts, such as after the 500 case below, run immediately.
        made.retryPolicy = BrvStowAPI::defaultRetryPolicy();
        made.retryPolicy->exponentialBackoffScale = 0ms;
        // collaborators() reads this flag, so it takes effect only through rebuild(). Otherwise
        // the fixture's own terms API stays, and termsChecks counts its checks.
        if (cloudTermsAPI)
            made.termsAPI = {};   // the cloud client's own
        return made;
    }
    bool cloudTermsAPI = false;
    // Returns only the requests recorded since this test's SetUp.
    QList<RecordedRequest> sent() const { return server.requests().mid(firstRequest); }

    // The pending files, prepared as they are (no compression).
    QList<PreparedCandidate> preparedFiles()
    {
        QList<PreparedCandidate> prepared;
        // Files are prepared in the order pendingContexts() gives them, under correlation id
        // RUN-A. That order is the send order the batch cases index into.
        for (const CandidateContext& context : pendingContexts()) {
            const QMap<QString, QString> details = candidateDetails(context.candidate, config);
            const CandidatePreparationResult result =
                awaitTask(services->preparer().prepare(context, config, scope("RUN-A"), details));
            prepared << *result.ready;
        }
        return prepared;
    }
    std::optional<AttemptResult> singleResult(const PreparedCandidate& prepared)
    {
        const std::optional<CandidateOutcome> outcome =
            awaitTask(services->attempts().uploadSingle(prepared, scope("RUN-A")));
        // Returns nullopt when the attempt yields no outcome; otherwise returns only its result,
        // dropping the failure kind.
        return outcome ? std::optional(outcome->result) : std::nullopt;
    }
    // What the run records of each file: a refusal of its content apart from the other failures.
    enum class Recorded { success, failed, refused };
    // Uploads all prepared files as one batch, telling the attempts the chunk holds
    // prepared.size() candidates. Each outcome maps to success, to refused when its failure kind
    // is refusedForContent, or else to failed. Files left waiting add nothing, so the list can be
    // shorter than prepared or empty.
    QList<Recorded> batchResults(const QList<PreparedCandidate>& prepared)
    {
        QList<Recorded> results;
        for (const CandidateOutcome& outcome : awaitTask(services->attempts().uploadBatch(
                 prepared, scope("RUN-A"), config,
                 {{QStringLiteral("chunk_candidate_count"), QString::number(prepared.size())}})))
            results << (outcome.result == AttemptResult::success                  ? Recorded::success
                        : outcome.failure == FailureKind::refusedForContent ? Recorded::refused
                                                                            : Recorded::failed);
        return results;
    }
};

} // namespace

TEST_F(StoreUploadStowAttemptsTest, ASingleAttemptSendsTheFileAndFeedsTheUploadSpeed)
{
    const QString uid = receive();
    const PreparedCandidate prepared = preparedFiles().first();
    // The reply confirms the one UID as stored, which a single attempt needs in order to count as
    // a success.
    server.enqueue(ScriptedReply::dicomJson(200, replyBody(QStringList{uid}, std::nullopt)));

    EXPECT_EQ(singleResult(prepared), AttemptResult::success);

    // A confirmed success is not retried, so exactly one request reaches the server.
    ASSERT_EQ(sent().size(), 1);
    const RecordedRequest request = sent().first();
    EXPECT_EQ(request.target, "/cloud/studies");
    EXPECT_EQ(request.header("DeviceId"), QByteArray("DEVICE-FOR-TESTS"));
    EXPECT_TRUE(request.header("Content-Type")->startsWith("multipart/related; type=application/dicom"))
        << "the form of STOW-RS every DICOMweb server takes";
    // The request body must carry the prepared file's bytes unchanged, since preparation here does
    // no compression.
    QFile file(prepared.uploadURL);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(request.body.contains(file.readAll()));

    const QList<GatewayLogEvent> events = logger.events();
    // Exactly two events are logged, a start and a success, both for attempt 1. Each is keyed by a
    // hash of the source file's URL but carries the size of the uploaded file.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].action, GatewayLogAction::uploadAttemptStarted);
    EXPECT_EQ(events[1].action, GatewayLogAction::uploadAttemptSucceeded);
    for (const GatewayLogEvent& event : events) {
        EXPECT_EQ(event.category, GatewayLogCategory::send);
        EXPECT_EQ(event.correlationId, QStringLiteral("RUN-A"));
        EXPECT_EQ(event.fileHash, GatewayLogger::fileHash(prepared.context.candidate.fileURL));
        EXPECT_EQ(event.fileSizeBytes, QFileInfo(prepared.uploadURL).size());
        EXPECT_EQ(event.attempt, 1);
    }
    // throughput records what the upload speed is fed. Its last entry must be this file's byte
    // count with a positive second value.
    ASSERT_FALSE(throughput.isEmpty());
    EXPECT_EQ(throughput.last().first, QFileInfo(prepared.uploadURL).size()) << "the upload speed learns of it";
    EXPECT_GT(throughput.last().second, 0);
}

TEST_F(StoreUploadStowAttemptsTest, OnlyTheInstancesAReplyStoredCountAsUploaded)
{
    const QStringList uids = receiveMany(3);
    const QList<PreparedCandidate> prepared = preparedFiles();
    QStringList order;   // the instances in the order they are sent
    for (const PreparedCandidate& candidate : prepared)
        order << candidate.sopInstanceUIDs.first();
    // The cases name files by send position rather than by the UIDs receiveMany returned. The
    // final check confirms both lists hold the same instances.
    const QString a = order[0], b = order[1], c = order[2];
    using R = Recorded;
    // Each case queues one reply for the same three-file batch. A stored list confirms only what
    // it lists, and a listed failure is refused even when also listed as stored. A 409 stores only
    // what it confirms, and without a failure list it refuses every unconfirmed file. A 400
    // without a body fails all three.
    const struct {
        const char* name;
        ScriptedReply reply;
        QList<Recorded> results;
    } cases[] = {
        {"a success naming no instance", ScriptedReply::dicomJson(200, "{}"), {R::success, R::success, R::success}},
        {"a success confirming two",
         ScriptedReply::dicomJson(200, replyBody(QStringList{a, c}, std::nullopt)),
         {R::success, R::failed, R::success}},
        {"a success confirming none",
         ScriptedReply::dicomJson(200, replyBody(QStringList{}, std::nullopt)),
         {R::failed, R::failed, R::failed}},
        {"a partial success listing one failure",
         ScriptedReply::dicomJson(202, replyBody(std::nullopt, QStringList{b})),
         {R::success, R::refused, R::success}},
        {"a success that lists an instance both ways",
         ScriptedReply::dicomJson(200, replyBody(QStringList{a, b, c}, QStringList{b})),
         {R::success, R::refused, R::success}},
        {"a conflict naming one failure stores nothing and refuses only that one",
         ScriptedReply::dicomJson(409, replyBody(std::nullopt, QStringList{b})),
         {R::failed, R::refused, R::failed}},
        {"a conflict confirming the others",
         ScriptedReply::dicomJson(409, replyBody(QStringList{a, c}, QStringList{b})),
         {R::success, R::refused, R::success}},
        {"a conflict confirming one without a failure list refuses the others",
         ScriptedReply::dicomJson(409, replyBody(QStringList{c}, std::nullopt)),
         {R::refused, R::refused, R::success}},
        {"a conflict without a body refuses every instance", ScriptedReply::json(409, ""),
         {R::refused, R::refused, R::refused}},
        {"a refusal without a body", ScriptedReply::json(400, ""), {R::failed, R::failed, R::failed}},
        {"a server failure after its retries leaves them waiting", ScriptedReply::json(500, "{}"), {}},
    };
    // Any request after a case's queued reply gets a 500. So the retries in the last case keep
    // failing, and every file is left waiting, which gives an empty list.
    server.setDefaultReply(ScriptedReply::json(500, "{}"));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        server.enqueue(test.reply);
        EXPECT_EQ(batchResults(prepared), test.results);
    }
    // Leaves the shared server answering 200 by default once the cases are done.
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()), QSet<QString>(uids.begin(), uids.end()));
}

TEST_F(StoreUploadStowAttemptsTest, ASingleFileIsUploadedOnlyWhenTheReplyStoredIt)
{
    receive();
    const PreparedCandidate prepared = preparedFiles().first();
    // A status 200 whose stored list names a UID the file does not hold still counts as failed.
    server.enqueue(ScriptedReply::dicomJson(200, replyBody(QStringList{QStringLiteral("1.2.3.4.5")}, std::nullopt)));
    EXPECT_EQ(singleResult(prepared), AttemptResult::failed);
    server.enqueue(ScriptedReply::dicomJson(
        200, replyBody(QStringList{prepared.sopInstanceUIDs.first() + QStringLiteral("\n")}, std::nullopt)));
    EXPECT_EQ(singleResult(prepared), AttemptResult::success) << "a UID padded with white space matches";
}

TEST_F(StoreUploadStowAttemptsTest, AFailedAttemptIsLoggedWithItsErrorRedacted)
{
    receive();
    const PreparedCandidate prepared = preparedFiles().first();
    // The error body's message holds patient text. The log must keep the error code readable but
    // carry the message only as a hash.
    server.enqueue(ScriptedReply::json(400, R"({"errorCode":3502,"message":"No valid DICOM for patient Doe"})"));
    EXPECT_EQ(singleResult(prepared), AttemptResult::failed);
    const QList<GatewayLogEvent> failed = eventsOf(GatewayLogAction::uploadAttemptFailed);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].level, GatewayLogLevel::error);
    ASSERT_TRUE(failed[0].error.has_value());
    // section with "; " and 0, 0 takes the text before the first "; ", so the error code must come
    // first in the logged message.
    EXPECT_EQ(failed[0].error->message.section(QStringLiteral("; "), 0, 0), QStringLiteral("Brivel Cloud error code 3502"))
        << "the kind in clear";
    EXPECT_TRUE(failed[0].error->message.contains(QStringLiteral("redacted_message_hash=")));
    EXPECT_FALSE(failed[0].toJsonLine().contains("Doe"));
    EXPECT_EQ(termsChecks, 0) << "an error body that does not speak of the terms starts no check";
}

TEST_F(StoreUploadStowAttemptsTest, ARefusedBatchAsksTheCloudForItsTermsWithTheFirstStoredFile)
{
    // Set before rebuild() so the rebuilt services use the cloud client's own terms API, which
    // asks the server's status endpoint.
    cloudTermsAPI = true;
    rebuild();
    receiveMany(2);
    const QList<PreparedCandidate> prepared = preparedFiles();
    QStringList posted;
    QObject context;
    for (const QString& name : {NotificationNames::openPreferences, NotificationNames::brivelCloudTermsRequired})
        notifications.addObserver(name, &context, [&posted, name](const QVariantMap&) { posted << name; });
    int statusRequests = 0;
    // Every upload request gets a 403 with no body, which may be about the terms. The status
    // endpoint answers that acceptance is required.
    server.setHandler([&statusRequests](const RecordedRequest& request) {
        if (request.target.endsWith("/api/brivelCloud/terms/status")) {
            ++statusRequests;
            return ScriptedReply::json(200, R"({"requiresAcceptance":true,"requiredVersion":"2026-03"})");
        }
        return ScriptedReply::json(403, "");
    });

    EXPECT_TRUE(batchResults(prepared).isEmpty()) << "files refused for the terms stay waiting";
    EXPECT_EQ(statusRequests, 1);
    EXPECT_EQ(posted, (QStringList{NotificationNames::openPreferences, NotificationNames::brivelCloudTermsRequired}));
    const QList<GatewayLogEvent> failed = eventsOf(GatewayLogAction::uploadAttemptFailed);
    // Two failure events are logged. The refused attempt is an error, then a warning carries the
    // follow-up and required version, tied to the first prepared file.
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0].level, GatewayLogLevel::error);
    EXPECT_EQ(failed[1].level, GatewayLogLevel::warning);
    EXPECT_EQ(failed[1].fileHash, GatewayLogger::fileHash(prepared.first().context.candidate.fileURL));
    EXPECT_EQ(*failed[1].details,
              (QMap<QString, QString>{{"follow_up", "brivel_cloud_terms_required"}, {"required_version", "2026-03"}}));

    // A second batch right away meets the same 403s but must not query the status again.
    batchResults(prepared);
    EXPECT_EQ(statusRequests, 1) << "no second prompt within 20 seconds";
    // Removes the handler so later tests on the shared server get queued or default replies.
    server.setHandler({});
}

TEST_F(StoreUploadStowAttemptsTest, AnInstanceTheCloudRefusesIsSentAgainOnlyAfterAGrowingDelay)
{
    config = ExecutionConfig::make(2, 2, false, false, true);   // one file a request, two at once
    receiveMany(2);
    // A third file with its own study, series and instance UIDs, so the handler can spot its
    // requests by finding its UID in the body.
    DicomFixture refusedFile;
    refusedFile.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.10.9.1");
    refusedFile.seriesInstanceUid = QStringLiteral("1.2.826.0.1.3680043.10.9.1.1");
    refusedFile.sopInstanceUid = QStringLiteral("1.2.826.0.1.3680043.10.9.1.1.1");
    const QString refused = receive(refusedFile);
    const QString signedIn = *token;
    QStringList refusalReplies;
    // The instance's UID is in the file it is sent in; the reply refuses it and stores the others.
    server.setHandler([&](const RecordedRequest& request) {
        // With one file per request, a body lacking the refused UID carries one of the other two
        // files, and that file is stored.
        if (!request.body.contains(refused.toLatin1()))
            return ScriptedReply::dicomJson(200, "{}");
        refusalReplies << refused;
        return ScriptedReply::dicomJson(202, replyBody(std::nullopt, QStringList{refused}));
    });
    // Starts one run as after a successful import and returns how many requests that run sent.
    const auto requestsOfRun = [&] {
        const qsizetype before = sent().size();
        runsAfter({QStringLiteral("receive_import_succeeded")});
        return sent().size() - before;
    };
    // Moves the fixture's clock forward instead of waiting, since the refusal delay is measured on
    // that clock.
    const auto advance = [this](std::chrono::seconds by) { clockTime = clockTime.addSecs(by.count()); };
    // Trace: the first refusal is at t=0, so nothing goes at 30 s and a resend goes at 1 min. The
    // next delay is 2 min and then 4 min, with nothing sent at 1 min or at 3 min. A token for
    // another account sends at once with its own count. Its next run waits, and a minute later it
    // sends again, as after one refusal. Receiving the instance again sends it at once.
    const struct {
        const char* name;
        std::function<void()> before;
        qsizetype requests;
    } runs[] = {
        {"first run: every file", [] {}, 3},
        {"30 s later: still waiting", [&] { advance(30s); }, 0},
        {"a minute after the refusal", [&] { advance(30s); }, 1},
        {"a minute after the second", [&] { advance(1min); }, 0},
        {"two minutes after it", [&] { advance(1min); }, 1},
        {"three minutes after the third", [&] { advance(3min); }, 0},
        {"four minutes after it", [&] { advance(1min); }, 1},
        {"another account signed in", [&] { token = QStringLiteral("token-of-another-account"); }, 1},
        {"the same account once more", [] {}, 0},
        {"a minute later, counted from the first again", [&] { advance(1min); }, 1},
        {"the instance received again", [&] { receive(refusedFile); }, 1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        run.before();
        EXPECT_EQ(requestsOfRun(), run.requests);
        EXPECT_EQ(imagesIn(1), 2);
        EXPECT_EQ(imagesIn(2), 1) << "the refused instance counts as failed all along";
    }
    EXPECT_EQ(refusalReplies.size(), 7) << "one reply a run that sent it, instead of one every run";
    // Restores the signed-in token and drops the handler so later tests start from the usual
    // account and plain replies.
    token = signedIn;
    server.setHandler({});
}

// Upload runs through the cloud client against a loopback cloud that fails as a real one does: an
// expired session, terms to accept, an outage and its end, instances it refuses. What matters is
// what the cloud saw: how many requests each failure costs.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/ManualTimers.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace StoreUpload;
using namespace std::chrono_literals;

namespace {

const auto* const storeUploadCloudFaultsTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

// The cloud's side: STOW-RS storing every instance it is sent, the terms status, and the fault of
// the moment.
struct LoopbackCloud {
    enum class Fault {
        none,
        sessionExpired,   // 401 with the cloud's error body
        termsRequired,   // 403 with the terms error; the status asks for acceptance
        outage,   // connections dropped without a reply
        serverErrors,   // 503
        conflict,   // 409 naming the instance with a Failure Reason
    };

    Fault fault = Fault::none;
    int stowRequests = 0;
    int statusRequests = 0;

    // Every reply closes its connection: no request meets a kept connection the server dropped.
    ScriptedReply answer(const RecordedRequest& request)
    {
        ScriptedReply scripted = reply(request);
        scripted.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        return scripted;
    }

    ScriptedReply reply(const RecordedRequest& request)
    {
        if (request.target.endsWith("/api/brivelCloud/terms/status")) {
            ++statusRequests;
            return ScriptedReply::json(200, fault == Fault::termsRequired
                                                ? R"({"requiresAcceptance":true,"requiredVersion":"2027-01"})"
                                                : R"({"requiresAcceptance":false,"requiredVersion":"2026-01"})");
        }
        ++stowRequests;
        switch (fault) {
        case Fault::none:
            return ScriptedReply::dicomJson(200, "{}");
        case Fault::sessionExpired:
            return ScriptedReply::json(401, R"({"errorCode":402,"message":"Token has expired for Dr Doe"})");
        case Fault::termsRequired:
            return ScriptedReply::json(403, R"({"errorCode":4100,"message":"Please accept the new terms"})");
        case Fault::outage: {
            ScriptedReply dropped;
            dropped.fault = ScriptedReply::Fault::closeWithoutReply;
            return dropped;
        }
        case Fault::serverErrors:
            return ScriptedReply::json(503, R"({"message":"maintenance"})");
        case Fault::conflict:
            return ScriptedReply::dicomJson(409, conflictBody(request));
        }
        return ScriptedReply::json(500, "{}");
    }

    // Names the first instance UID of the request as refused, with Failure Reason 0xA900.
    static QByteArray conflictBody(const RecordedRequest&)
    {
        const QJsonObject item{{QStringLiteral("00081155"), QJsonObject{{"vr", "UI"}, {"Value", QJsonArray{"1.2.3"}}}},
                               {QStringLiteral("00081197"), QJsonObject{{"vr", "US"}, {"Value", QJsonArray{43264}}}}};
        return QJsonDocument(QJsonObject{{QStringLiteral("00081198"),
                                          QJsonObject{{"vr", "SQ"}, {"Value", QJsonArray{item}}}}})
            .toJson(QJsonDocument::Compact);
    }
};

class StoreUploadCloudFaultsTest : public StoreUploadFixture {
protected:
    ApiTestServer& server = CloudPeerEnvironment::server();
    ManualTimers timers;   // the coordinator's waits before it resumes by itself
    LoopbackCloud cloud;
    QStringList posted;
    QObject context;

    void SetUp() override
    {
        StoreUploadFixture::SetUp();
        NetworkSettings::setToken(QStringLiteral("token-for-tests"));
        server.setHandler([this](const RecordedRequest& request) { return cloud.answer(request); });
        for (const QString& name : {NotificationNames::openPreferences, NotificationNames::brivelCloudTermsRequired})
            notifications.addObserver(name, &context, [this, name](const QVariantMap&) { posted << name; });
    }
    void TearDown() override
    {
        StoreUploadFixture::TearDown();
        server.setHandler({});
    }
    StoreUploadServices::Collaborators collaborators() override
    {
        StoreUploadServices::Collaborators made = StoreUploadFixture::collaborators();
        made.uploader = {};   // the cloud client's own, with its retries, without their waits
        made.retryPolicy = BrvStowAPI::defaultRetryPolicy();
        made.retryPolicy->exponentialBackoffScale = 0ms;
        made.termsAPI = {};   // the cloud's own terms endpoint
        made.token = [] { return NetworkSettings::token(); };
        made.timers = timers.factory();
        return made;
    }
    // Fires the coordinator's next wait and waits for the run it starts; false when nothing waits.
    bool resumeNext(QSignalSpy& finished)
    {
        const qsizetype before = finished.count();
        if (!timers.fireNext())
            return false;
        return eventually([&] { return finished.count() > before; }, std::chrono::seconds(30));
    }
    RunSummary runOnce()
    {
        return runsAfter({QStringLiteral("app_launch")}).first().second;
    }
};

} // namespace

TEST_F(StoreUploadCloudFaultsTest, AFailingCloudCostsOneFileItsRequestsAndNoFileIsMarkedFailed)
{
    using Fault = LoopbackCloud::Fault;
    const struct {
        const char* name;
        Fault fault;
        int stowRequests;   // one file: the first request and the client's own retries
        int resentByTheNetwork;   // at most; Qt sends a request once more when its connection drops unanswered
        int statusRequests;
        StopReason reason;
    } cases[] = {
        {"an expired session", Fault::sessionExpired, 1, 0, 0, StopReason::authenticationRefused},
        {"terms to accept", Fault::termsRequired, 1, 0, 1, StopReason::termsRefused},
        {"an outage", Fault::outage, 4, 4, 0, StopReason::cloudUnreachable},
        {"server errors", Fault::serverErrors, 4, 0, 0, StopReason::cloudUnreachable},
    };
    const struct {
        const char* name;
        ExecutionConfig config;
    } modes[] = {
        {"single", ExecutionConfig::make(2, 2, false, false, false)},
        {"parallel batches", ExecutionConfig::make(1, 3, false, true, true)},
    };
    receiveMany(6);
    for (const auto& mode : modes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
            config = mode.config;
            rebuild();
            posted.clear();
            cloud = LoopbackCloud{c.fault};

            const RunSummary summary = runOnce();
            EXPECT_GE(cloud.stowRequests, c.stowRequests);
            EXPECT_LE(cloud.stowRequests, c.stowRequests + c.resentByTheNetwork);
            EXPECT_EQ(cloud.statusRequests, c.statusRequests);
            EXPECT_EQ(summary.stopReason, c.reason);
            EXPECT_EQ(summary.failedUploads, 0);
            EXPECT_EQ(imagesIn(0), 6) << "every file still waits";
            EXPECT_EQ(posted.size(), c.fault == Fault::termsRequired ? 2 : 0);

            // The next study's run: a refused token is not sent again; the others try one file again.
            const int firstRun = cloud.stowRequests;
            const RunSummary next = runOnce();
            const int nextRun = cloud.stowRequests - firstRun;
            EXPECT_GE(nextRun, c.fault == Fault::sessionExpired ? 0 : c.stowRequests);
            EXPECT_LE(nextRun, c.fault == Fault::sessionExpired ? 0 : c.stowRequests + c.resentByTheNetwork);
            EXPECT_EQ(next.stopReason, c.fault == Fault::sessionExpired ? StopReason::tokenRefused : c.reason);
        }
    }

    // The cloud is back: the next run sends every file once, two requests for the batches of three.
    cloud = LoopbackCloud{};
    rebuild();
    const RunSummary recovered = runOnce();
    EXPECT_FALSE(recovered.stopReason.has_value());
    EXPECT_EQ(recovered.successfulUploads, 6);
    EXPECT_EQ(cloud.stowRequests, 2);
    EXPECT_EQ(imagesIn(1), 6);
}

TEST_F(StoreUploadCloudFaultsTest, AFailedAttemptSaysWhatFailedWithoutTheReplysText)
{
    using Fault = LoopbackCloud::Fault;
    const struct {
        const char* name;
        Fault fault;
        QString domain;
        qint64 code;
        QMap<QString, QString> details;
    } cases[] = {
        {"server errors", Fault::serverErrors, "BrivelAPI.HTTPStatus", 503, {{"failure_kind", "unreachable"}}},
        {"an outage", Fault::outage, "BrivelAPI.TransportFailure",
         static_cast<qint64>(BrvHttpClientError::TransportFailure::networkConnectionLost),
         {{"failure_kind", "unreachable"}}},
        {"an expired session", Fault::sessionExpired, "BrivelAPI.HTTPStatus", 401,
         {{"failure_kind", "authentication_refused"}, {"cloud_error_code", "402"}}},
        {"terms to accept", Fault::termsRequired, "BrivelAPI.HTTPStatus", 403,
         {{"failure_kind", "terms_refused"}, {"cloud_error_code", "4100"}}},
        {"a conflict", Fault::conflict, "BrivelAPI.HTTPStatus", 409,
         {{"failure_kind", "refused_for_content"}, {"failure_reasons", "43264"}}},
    };
    receive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        logger.clear();
        cloud = LoopbackCloud{c.fault};
        runOnce();
        const QList<GatewayLogEvent> failed = eventsOf(GatewayLogAction::uploadAttemptFailed);
        ASSERT_FALSE(failed.isEmpty());
        const GatewayLogEvent& event = failed.first();
        ASSERT_TRUE(event.error.has_value());
        EXPECT_EQ(event.error->domain, c.domain);
        EXPECT_EQ(event.error->code, c.code);
        for (auto detail = c.details.cbegin(); detail != c.details.cend(); ++detail)
            EXPECT_EQ(event.details->value(detail.key()), detail.value()) << qPrintable(detail.key());
        const QByteArray line = event.toJsonLine();
        // The replies' own words; "terms_refused" is the event's, not the reply's.
        for (const char* text : {"Doe", "new terms", "maintenance", "1.2.3"})
            EXPECT_FALSE(line.contains(text)) << text;
    }
}

TEST_F(StoreUploadCloudFaultsTest, AfterAnOutageUploadsResumeByThemselvesAndTheCloudMeetsOneRunPerWait)
{
    receiveMany(5);
    cloud = LoopbackCloud{LoopbackCloud::Fault::serverErrors};
    rebuild();
    QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
    coordinator->requestUpload(QStringLiteral("receive_import_succeeded"));
    ASSERT_TRUE(eventually([&] { return finished.count() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(finished.last()[1].value<RunSummary>().stopReason, StopReason::cloudUnreachable);

    // Half an hour away, and nothing asks for an upload from outside: only the coordinator's waits,
    // each twice the one before up to a quarter of an hour, start runs.
    const int requestsBefore = cloud.stowRequests;
    QList<std::chrono::minutes> waits;
    int delaysElapsed = 0;
    while (timers.now() < std::chrono::minutes(30)) {
        ASSERT_TRUE(timers.untilNext().has_value()) << "a stopped run is followed by a wait";
        waits << std::chrono::duration_cast<std::chrono::minutes>(*timers.untilNext());
        ASSERT_TRUE(resumeNext(finished));
        ++delaysElapsed;
    }
    EXPECT_EQ(waits, (QList<std::chrono::minutes>{std::chrono::minutes(1), std::chrono::minutes(2), std::chrono::minutes(4),
                                                   std::chrono::minutes(8), std::chrono::minutes(15)}));
    const int retries = BrvStowAPI::defaultRetryPolicy().retryLimit;
    const int requestsWhileAway = cloud.stowRequests - requestsBefore;
    EXPECT_GT(requestsWhileAway, 0);
    EXPECT_LE(requestsWhileAway, delaysElapsed * (1 + retries));
    EXPECT_EQ(imagesIn(0), 5) << "every file still waits, none failed";

    // The cloud is back: the next wait's run sends every waiting file, and no wait follows it.
    cloud.fault = LoopbackCloud::Fault::none;
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(std::chrono::minutes(15)));
    ASSERT_TRUE(resumeNext(finished));
    const RunSummary resumed = finished.last()[1].value<RunSummary>();
    EXPECT_FALSE(resumed.stopReason.has_value());
    EXPECT_EQ(resumed.successfulUploads, 5);
    EXPECT_EQ(imagesIn(1), 5);
    EXPECT_FALSE(timers.untilNext().has_value()) << "a run that met no refusal starts nothing";
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunStarted).last().details->value(QStringLiteral("trigger")),
              QStringLiteral("cloud_unreachable_retry"));
}

TEST_F(StoreUploadCloudFaultsTest, RunsThatReceivedImagesStartDuringAnOutageDoNotPushTheNextAttempt)
{
    receiveMany(3);
    cloud = LoopbackCloud{LoopbackCloud::Fault::serverErrors};
    rebuild();
    QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
    // The first run fails at 0 s; a study received during it owes a deferred run, which fails at 7 s.
    QObject::connect(
        coordinator.get(), &StoreUploadCoordinator::runFinished, &context,
        [this, &finished] {
            if (finished.count() == 1)
                timers.advance(7s);   // queued: after the first run's finish, before the deferred run starts
        },
        Qt::QueuedConnection);
    coordinator->requestUpload(QStringLiteral("receive_import_succeeded"));
    coordinator->requestUpload(QStringLiteral("receive_import_succeeded"));
    ASSERT_TRUE(eventually([&] { return finished.count() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(timers.now(), 7s);
    EXPECT_EQ(finished.last()[1].value<RunSummary>().stopReason, StopReason::cloudUnreachable);
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunStarted).last().details->value(QStringLiteral("trigger")),
              StoreUploadCoordinator::deferredReason);
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(53s)) << "due 1 min after the first failure";

    ASSERT_TRUE(resumeNext(finished));   // at 60 s, still away
    EXPECT_EQ(finished.last()[1].value<RunSummary>().stopReason, StopReason::cloudUnreachable);

    timers.advance(150s - timers.now());
    cloud.fault = LoopbackCloud::Fault::none;   // back at 150 s
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(30s)) << "the next attempt at 180 s";
    ASSERT_TRUE(resumeNext(finished));
    EXPECT_EQ(timers.now(), 180s);
    EXPECT_EQ(finished.last()[1].value<RunSummary>().successfulUploads, 3);
    EXPECT_EQ(imagesIn(1), 3);
    EXPECT_FALSE(timers.untilNext().has_value()) << "a run that synced ends the outage";
}

TEST_F(StoreUploadCloudFaultsTest, AFileRefusedForItsContentIsSentAgainWhenItsDelayEnds)
{
    DicomFixture refused;
    refused.sopInstanceUid = QStringLiteral("1.2.3");   // the one the conflict names
    receive(refused);
    cloud = LoopbackCloud{LoopbackCloud::Fault::conflict};
    rebuild();
    QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
    coordinator->requestUpload(QStringLiteral("receive_import_succeeded"));
    ASSERT_TRUE(eventually([&] { return finished.count() == 1; }, std::chrono::seconds(30)));
    EXPECT_FALSE(finished.last()[1].value<RunSummary>().stopReason.has_value());
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(std::chrono::minutes(1)));

    cloud.fault = LoopbackCloud::Fault::none;
    clockTime = clockTime.addSecs(60);   // the database judges the delay by its clock
    ASSERT_TRUE(resumeNext(finished));
    EXPECT_EQ(finished.last()[1].value<RunSummary>().successfulUploads, 1);
    EXPECT_EQ(imagesIn(1), 1);
    EXPECT_EQ(eventsOf(GatewayLogAction::uploadRunStarted).last().details->value(QStringLiteral("trigger")),
              QStringLiteral("refusal_delay_ended"));
    EXPECT_FALSE(timers.untilNext().has_value());
}

TEST_F(StoreUploadCloudFaultsTest, RunsStoppedForTheTermsOrTheTokenWaitForTheUserNotForAClock)
{
    using Fault = LoopbackCloud::Fault;
    receive();
    for (const Fault fault : {Fault::termsRequired, Fault::sessionExpired}) {
        SCOPED_TRACE(static_cast<int>(fault));
        cloud = LoopbackCloud{fault};
        rebuild();
        runOnce();
        EXPECT_FALSE(timers.untilNext().has_value());
    }
}

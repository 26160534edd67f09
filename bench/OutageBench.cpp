// The gateway through an outage of the cloud: 500 images wait for upload while the cloud's service
// (Orthanc, behind a loopback front in a private network) cannot be reached for 20 s, and an upload
// is asked for every 10 s, as arriving studies would. Counts the requests the front saw during the
// outage and times, from the service's return, until the last image is synced; first, the time the
// same number of uploads takes when nothing fails. Then a second outage of 30 s during which nothing
// asks for an upload from outside: the engine resumes by itself, its waits shortened (2 s, doubling,
// at most 8 s). Last, a third outage during which an upload is asked for every 10 s again, the
// engine's waits 10 s, doubling, at most 60 s: the service comes back between two of the engine's own
// attempts, and the time from its return to the first image synced is held against the wait in force
// then, which runs started by the requests must not have stretched. The gateway's upload settings are
// tuned (two batches of 2 at a time, no compression; a new gateway sends one image a request,
// compressed); Orthanc runs configured for speed. Both are printed. Run it through bench/outage.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"
#include "bench/CloudFront.h"
#include "bench/SyncCounter.h"
#include "tests/e2e/EndToEndGateway.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/OrthancCloud.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

constexpr int imageCount = 500;
constexpr int imageSide = 256;   // 256 x 256 x 16 bits: 128 KB an image
constexpr auto outage = std::chrono::seconds(20);
constexpr auto requestInterval = std::chrono::seconds(10);
constexpr auto unattendedOutage = std::chrono::seconds(30);
const StoreUploadResumeSchedule::Delays shortResumeDelays{std::chrono::seconds(2), std::chrono::seconds(8)};
// Tuned: parallel batches, no compression (a new gateway sends single images with JPEG-LS).
const EndToEndGateway::UploadSettings uploadSettings{
    .parallel = true, .batchEnabled = true, .maxConcurrent = 2, .batchSize = 2, .compressToLS = false};

using Clock = std::chrono::steady_clock;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A gateway in its own folder with imageCount images of a new study waiting for upload.
void importStudy(EndToEndGateway& gateway, const QString& sourceFolder)
{
    QDir().mkpath(sourceFolder);
    DicomFixture fixture;
    fixture.rows = imageSide;
    fixture.columns = imageSide;
    fixture.studyInstanceUid.clear();
    for (int index = 0; index < imageCount; ++index) {
        fixture.sopInstanceUid.clear();
        const QString file = QDir(sourceFolder).filePath(QStringLiteral("image%1.dcm").arg(index));
        fixture.writeTo(file);
        gateway.application.dbService().importFile(file);
    }
    if (gateway.images(SyncState::notSynced) != imageCount)
        qFatal("%lld of %d images wait for upload", static_cast<long long>(gateway.images(SyncState::notSynced)), imageCount);
}

// A phase's gateway in a folder of its own, tuned, with imageCount images waiting for upload, and the
// counter of its synced images.
struct WaitingGateway {
    WaitingGateway(const TestHome& home, const QString& phase, const StoreUploadResumeSchedule::Delays& resumeDelays = {})
        : gateway(home.filePath(phase + QStringLiteral("/gateway")), counter, resumeDelays)
    {
        gateway.configure(0, uploadSettings);
        importStudy(gateway, home.filePath(phase + QStringLiteral("/modality")));
    }

    SyncCounter counter{imageCount};
    EndToEndGateway gateway;
};

// Runs the event loop until every image is synced; ends the program when that takes five minutes.
void waitUntilSynced(EndToEndGateway& gateway, const SyncCounter& counter, const char* phase)
{
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!counter.done()) {
        if (deadline.hasExpired())
            qFatal("%s: %lld of %d images synced in time", phase,
                   static_cast<long long>(gateway.images(SyncState::synced)), imageCount);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

// Asks for an upload now and every requestInterval until every image is synced or the deadline passed.
void uploadUntilSynced(EndToEndGateway& gateway, SyncCounter& counter, const char* phase)
{
    StoreUploadCoordinator& coordinator = gateway.store.uploadCoordinator();
    QTimer asking;
    asking.setInterval(requestInterval);
    QObject::connect(&asking, &QTimer::timeout, &coordinator,
                     [&coordinator] { coordinator.requestUpload(QStringLiteral("receive_import_succeeded")); });
    coordinator.requestUpload(QStringLiteral("receive_import_succeeded"));
    asking.start();
    waitUntilSynced(gateway, counter, phase);
}

struct Recovery {
    qint64 requestsDuringOutage = 0;
    double seconds = 0;   // from the service's return to the last image synced
};

// The service out for the outage while an upload is asked for every requestInterval. A gateway of
// its own, gone before the next phase makes another: one application object at a time.
Recovery recoverFromOutage(const TestHome& home, CloudFront& front)
{
    WaitingGateway waiting(home, QStringLiteral("outage"));
    SyncCounter& counter = waiting.counter;
    EndToEndGateway& gateway = waiting.gateway;
    front.setServiceOut(true);
    const Clock::time_point outageStart = Clock::now();
    Clock::time_point serviceBack;
    Recovery recovery;
    QTimer::singleShot(outage, &front, [&] {
        recovery.requestsDuringOutage = front.refusedRequests();
        front.setServiceOut(false);
        serviceBack = Clock::now();
    });
    uploadUntilSynced(gateway, counter, "through the outage");
    if (serviceBack == Clock::time_point())
        qFatal("every image was synced while the service was out");
    recovery.seconds = secondsBetween(serviceBack, counter.lastSyncedAt());
    say(QStringLiteral("outage: %1 s; all synced %2 s after it began")
            .arg(secondsBetween(outageStart, serviceBack), 0, 'f', 2)
            .arg(secondsBetween(outageStart, counter.lastSyncedAt()), 0, 'f', 2));
    return recovery;
}

struct Resumed {
    qint64 requestsWhileAway = 0;
    double seconds = 0;   // from the service's return to the last image synced
};

// One upload asked for as the service goes out, none after it: what brings the images to the cloud
// once it is back is the engine's own resumption.
Resumed resumeUnattended(const TestHome& home, CloudFront& front)
{
    WaitingGateway waiting(home, QStringLiteral("unattended"), shortResumeDelays);
    SyncCounter& counter = waiting.counter;
    EndToEndGateway& gateway = waiting.gateway;
    front.setServiceOut(true);
    const qint64 refusedBefore = front.refusedRequests();
    Resumed resumed;
    Clock::time_point serviceBack;
    QTimer::singleShot(unattendedOutage, &front, [&] {
        resumed.requestsWhileAway = front.refusedRequests() - refusedBefore;
        front.setServiceOut(false);
        serviceBack = Clock::now();
    });
    gateway.store.uploadCoordinator().requestUpload(QStringLiteral("receive_import_succeeded"));
    waitUntilSynced(gateway, counter, "unattended");
    if (serviceBack == Clock::time_point())
        qFatal("unattended: every image was synced while the service was out");
    resumed.seconds = secondsBetween(serviceBack, counter.lastSyncedAt());
    return resumed;
}

// The third outage: runs asked for every requestInterval throughout, as studies arriving meanwhile
// would, and the engine's waits scaled down from minutes to seconds. The service comes back between
// two of the engine's own attempts, once the second is past, at a moment when no run is under way
// or about to start, and the asking stops with the outage.
const StoreUploadResumeSchedule::Delays askedResumeDelays{std::chrono::seconds(10), std::chrono::seconds(60)};
constexpr auto askedOutageAtLeast = std::chrono::seconds(35);   // from the first failed run
constexpr auto quietBeforeReturn = std::chrono::seconds(1);   // since the last request and the last run's end

struct ResumedWhileAsked {
    double returnAfterFirstFailure = 0;   // seconds
    double attemptBefore = 0;   // the engine's attempts around the return, seconds after the first failure
    double attemptAfter = 0;
    double secondsAfterReturn = 0;   // from the service's return to the first image synced
};

ResumedWhileAsked resumeWhileAsked(const TestHome& home, CloudFront& front)
{
    WaitingGateway waiting(home, QStringLiteral("asked"), askedResumeDelays);
    StoreUploadCoordinator& coordinator = waiting.gateway.store.uploadCoordinator();
    front.setServiceOut(true);

    QObject context;   // goes before the gateway: its connections with it
    std::optional<Clock::time_point> firstFailure;
    Clock::time_point lastFinished, lastAsked, serviceBack;
    QObject::connect(&coordinator, &StoreUploadCoordinator::runFinished, &context,
                     [&](const QString&, const StoreUpload::RunSummary& summary) {
                         lastFinished = Clock::now();
                         if (!firstFailure && summary.stopReason == StoreUpload::StopReason::cloudUnreachable)
                             firstFailure = lastFinished;
                     });
    const auto ask = [&] {
        lastAsked = Clock::now();
        coordinator.requestUpload(QStringLiteral("receive_import_succeeded"));
    };
    QTimer asking;
    asking.setInterval(requestInterval);
    QObject::connect(&asking, &QTimer::timeout, &context, ask);
    QTimer watching;
    watching.setInterval(std::chrono::milliseconds(100));
    QObject::connect(&watching, &QTimer::timeout, &context, [&] {
        const Clock::time_point now = Clock::now();
        if (!firstFailure || now - *firstFailure < askedOutageAtLeast || coordinator.isRunInProgress()
            || now - lastAsked < quietBeforeReturn || now - lastFinished < quietBeforeReturn)
            return;
        watching.stop();
        asking.stop();
        front.setServiceOut(false);
        serviceBack = now;
    });
    ask();
    asking.start();
    watching.start();
    waitUntilSynced(waiting.gateway, waiting.counter, "asked");
    if (serviceBack == Clock::time_point() || waiting.counter.firstSyncedAt() < serviceBack)
        qFatal("asked: an image was synced while the service was out");

    ResumedWhileAsked resumed;
    resumed.returnAfterFirstFailure = secondsBetween(*firstFailure, serviceBack);
    resumed.secondsAfterReturn = secondsBetween(serviceBack, waiting.counter.firstSyncedAt());
    // The engine's timetable from the first failure: each wait twice the one before, at most the longest.
    std::chrono::milliseconds wait = askedResumeDelays.first;
    std::chrono::milliseconds attempt = wait;
    while (std::chrono::duration<double>(attempt).count() <= resumed.returnAfterFirstFailure) {
        resumed.attemptBefore = std::chrono::duration<double>(attempt).count();
        wait = std::min(wait * 2, askedResumeDelays.longest);
        attempt += wait;
    }
    resumed.attemptAfter = std::chrono::duration<double>(attempt).count();
    return resumed;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    OrthancCloud cloud;
    CloudFront front(static_cast<quint16>(cloud.orthanc.url().port()));
    // The gateway talks to the front, which passes everything on to Orthanc while it can.
    BundleInfo::setMain(BundleInfo(QJsonObject{
        {QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
        {QStringLiteral("BRIVEL_URL"), QStringLiteral("http://127.0.0.1:%1/dicom-web/").arg(front.serverPort())}}));
    const TestHome& home = cloud.home;
    say(QStringLiteral("%1 images of %2 KB waiting; batches of %3, %4 at a time; an upload asked for every %5 s; "
                       "the service out for %6 s")
            .arg(imageCount)
            .arg(imageSide * imageSide * 2 / 1024)
            .arg(uploadSettings.batchSize)
            .arg(uploadSettings.maxConcurrent)
            .arg(requestInterval.count())
            .arg(outage.count()));
    say(QStringLiteral("peer: Orthanc %1").arg(cloud.orthanc.settingsText()));

    double withoutFailure = 0;
    {
        SyncCounter counter(imageCount);
        EndToEndGateway gateway(home.filePath(QStringLiteral("no-failure/gateway")), counter);
        gateway.configure(0, uploadSettings);
        say(QStringLiteral("ours, tuned: %1").arg(gateway.uploadSettingsText()));
        importStudy(gateway, home.filePath(QStringLiteral("no-failure/modality")));
        const Clock::time_point start = Clock::now();
        uploadUntilSynced(gateway, counter, "without failure");
        withoutFailure = secondsBetween(start, counter.lastSyncedAt());
    }
    say(QStringLiteral("no_failure_s=%1").arg(withoutFailure, 0, 'f', 2));

    const Recovery recovery = recoverFromOutage(home, front);
    say(QStringLiteral("goal: requests_during_outage <= 10, recovery_s <= %1").arg(10 + withoutFailure, 0, 'f', 2));
    say(QStringLiteral("requests_during_outage=%1").arg(recovery.requestsDuringOutage));
    say(QStringLiteral("recovery_s=%1").arg(recovery.seconds, 0, 'f', 2));

    const Resumed resumed = resumeUnattended(home, front);
    say(QStringLiteral("goal: requests_while_away <= 20, resumed_s <= %1 (one capped wait plus no_failure_s=%2)")
            .arg(std::chrono::duration<double>(shortResumeDelays.longest).count() + withoutFailure, 0, 'f', 2)
            .arg(withoutFailure, 0, 'f', 2));
    say(QStringLiteral("requests_while_away=%1").arg(resumed.requestsWhileAway));
    say(QStringLiteral("resumed_s=%1").arg(resumed.seconds, 0, 'f', 2));

    const ResumedWhileAsked asked = resumeWhileAsked(home, front);
    say(QStringLiteral("an upload asked for every %1 s through a third outage, the engine's waits %2 s, doubling, at most "
                       "%3 s; the service back %4 s after the first failed run, between the engine's attempts at %5 s "
                       "and %6 s")
            .arg(requestInterval.count())
            .arg(std::chrono::duration<double>(askedResumeDelays.first).count(), 0, 'f', 0)
            .arg(std::chrono::duration<double>(askedResumeDelays.longest).count(), 0, 'f', 0)
            .arg(asked.returnAfterFirstFailure, 0, 'f', 2)
            .arg(asked.attemptBefore, 0, 'f', 0)
            .arg(asked.attemptAfter, 0, 'f', 0));
    say(QStringLiteral("goal: resumed_after_return_s <= %1 (the wait in force at the return)")
            .arg(asked.attemptAfter - asked.attemptBefore, 0, 'f', 2));
    say(QStringLiteral("resumed_after_return_s=%1").arg(asked.secondsAfterReturn, 0, 'f', 2));
    return 0;
}

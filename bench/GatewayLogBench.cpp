// What a transfer-log event costs its producer, and what the writing thread spends on one.
#include "BrivelGateway/Log/GatewayLogger.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

GatewayLogEvent typicalEvent()
{
    GatewayLogEvent event;
    event.eventId = GatewayLogEvent::newEventId();
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.level = GatewayLogLevel::info;
    event.category = GatewayLogCategory::send;
    event.action = GatewayLogAction::uploadAttemptSucceeded;
    event.outcome = GatewayLogOutcome::succeeded;
    event.correlationId = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    event.fileHash = GatewayLogger::fileHash(QStringLiteral("/home/user/Documents/Orlun Data/1/IMG0001.dcm"));
    event.fileSizeBytes = 524288;
    event.attempt = 1;
    event.details = QMap<QString, QString>{{QStringLiteral("mode"), QStringLiteral("parallel_batch")},
                                           {QStringLiteral("batch_size"), QStringLiteral("2")},
                                           {QStringLiteral("duration_ms"), QStringLiteral("412")}};
    return event;
}

} // namespace

// The producer's side: a copy of the event and a hand-over to the writing thread.
static void logCall(benchmark::State& state)
{
    QTemporaryDir dir;
    GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes, dir.path()),
                         [](int, const QByteArray&) {});
    const GatewayLogEvent event = typicalEvent();
    for (auto _ : state)
        logger.log(event);
}
// A fixed count: the logger writes everything queued before the benchmark ends.
BENCHMARK(logCall)->Unit(benchmark::kNanosecond)->Iterations(50000);

// The writing thread's side for the file: encoding, a size query and one open-append-close.
static void fileSinkWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    GatewayLogFileSink sink(GatewayLogFileSink::defaultMaxFileSizeBytes, dir.path());
    const GatewayLogEvent event = typicalEvent();
    for (auto _ : state)
        sink.write(event);
}
BENCHMARK(fileSinkWrite)->Unit(benchmark::kMicrosecond);

static void jsonLine(benchmark::State& state)
{
    const GatewayLogEvent event = typicalEvent();
    for (auto _ : state)
        benchmark::DoNotOptimize(event.toJsonLine());
}
BENCHMARK(jsonLine)->Unit(benchmark::kMicrosecond);

static void systemLogEntry(benchmark::State& state)
{
    const GatewayLogEvent event = typicalEvent();
    for (auto _ : state)
        benchmark::DoNotOptimize(GatewayLogger::systemLogEntry(event));
}
BENCHMARK(systemLogEntry)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

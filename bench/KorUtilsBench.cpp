// What a setting assignment (a durable write) and a console line cost.
#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/Published.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

// Everything before the loop is untimed setup: only the assignment inside the loop is measured,
// with 40 other settings held in the same defaults file.
static void publishedAssignment(benchmark::State& state)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("user-defaults.json")));
    // A store of realistic size: the gateway keeps a few dozen settings.
    std::vector<std::unique_ptr<Published<QString>>> others;
    for (int i = 0; i < 40; ++i)
        others.push_back(std::make_unique<Published<QString>>(QStringLiteral("setting%1").arg(i), QStringLiteral("value"), defaults));
    Published<qint64> counter(QStringLiteral("counter"), 0, defaults);
    // Pre-incremented, so each assignment stores a value different from the one before it.
    qint64 next = 0;
    for (auto _ : state)
        counter = ++next;
}
BENCHMARK(publishedAssignment)->Unit(benchmark::kMicrosecond);

static void logLine(benchmark::State& state)
{
    // Console lines go to /dev/null, so a terminal's drawing speed does not enter the figure.
    FILE* sink = std::freopen("/dev/null", "w", stdout);
    benchmark::DoNotOptimize(sink);
    for (auto _ : state)
        Log::d(QStringLiteral("upload finished"), LogSite(QStringLiteral("upload()"), QStringLiteral("/src/Api.cpp"), 42));
}
BENCHMARK(logLine);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

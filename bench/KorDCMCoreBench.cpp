// What reading a DICOM file's elements and a JPEG-LS lossless conversion cost, alone and on
// several threads at once.
#include "KorDCMCore/DicomConverterWrapper.h"
#include "KorDCMCore/DicomFile.h"
#include "tests/support/DicomFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

// A function-local static, so the temporary folder is made on first call and removed with
// everything in it when the program exits; every source file below lives in it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One source file per kind, written on first use and shared by all threads.
QString source(DicomFixture::Pixels pixels, int size, int frames)
{
    // Held across the existence check and the write, so two threads of one ThreadRange run neither
    // write the same file together nor open one still being written.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // Each combination of pixel kind, side and frame count gets its own file name, so the
    // single-frame and ten-frame 256 cases never share a file.
    const QString path = folder().filePath(QStringLiteral("%1-%2-%3.dcm").arg(int(pixels)).arg(size).arg(frames));
    if (!QFileInfo::exists(path)) {
        DicomFixture fixture;
        fixture.pixels = pixels;
        fixture.rows = size;
        fixture.columns = size;
        fixture.frames = frames;
        fixture.writeTo(path);
    }
    return path;
}

void readElements(benchmark::State& state)
{
    // A static local is initialised once, by the first thread to reach it; the other threads wait
    // and then read the same file.
    static const QString path = source(DicomFixture::Pixels::grey16, 512, 1);   // 0.5 MB
    for (auto _ : state) {
        const std::optional<DicomFile> file = DicomFile::open(path);
        if (!file)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(file->dicomElements());
    }
    // One item per open, so the items-per-second figure is files read per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(readElements)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 8)->UseRealTime();

void convert(benchmark::State& state, DicomFixture::Pixels pixels, int size, int frames)
{
    const QString path = source(pixels, size, frames);
    for (auto _ : state) {
        std::optional<QString> error;
        const std::optional<QString> converted = DicomConverterWrapper::convertToJPEGLossless(path, &error);
        if (!converted) {
            state.SkipWithError(error.value_or(QString()).toUtf8().constData());
            break;
        }
        // Each iteration's output is deleted so converted files do not pile up over thousands of
        // iterations.
        QFile::remove(*converted);
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the source file's size for every conversion, so the byte rate is input converted per
    // second.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK_CAPTURE(convert, grey16_512, DicomFixture::Pixels::grey16, 512, 1)
    ->Unit(benchmark::kMillisecond)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(convert, rgb8_512, DicomFixture::Pixels::rgb8, 512, 1)
    ->Unit(benchmark::kMillisecond)->ThreadRange(1, 8)->UseRealTime();
// The multi-frame case runs on one thread only, with no ThreadRange.
BENCHMARK_CAPTURE(convert, grey16_256_x10frames, DicomFixture::Pixels::grey16, 256, 10)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

/*
 * Encodes, saves, resizes, flips, composites and compares QImages, mostly by converting them to
 * 32-bit RGBA first. PNG and JPEG saving goes through one helper that writes the file and logs a
 * failure instead of reporting it to the caller. The comparison copies both images' pixel bytes
 * and sums their absolute differences on a thread pool in eight parts, and a coroutine awaits
 * those parts. Failures come back as an empty optional, a null image or a log line; nothing here
 * throws.
 */
#include "KorUtils/Image/ImageOperations.h"

#include "KorUtils/Files/FileUrl.h"
#include "KorUtils/Log.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdio>
#include <limits>

namespace ImageOperations {

namespace {

void write(const QImage& image, const QString& path, const char* format, const QString& function)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format)) {
        // The file's own error text is preferred, and the fixed text is used only when that text
        // is empty.
        const QString reason = file.errorString().isEmpty() ? QStringLiteral("The image could not be encoded.")
                                                            : file.errorString();
        Log::d(reason, LogSite(function, QStringLiteral(__FILE__), __LINE__));
    }
}

// Sums the byte differences over the half-open range [from, to), so neighbouring parts never count
// a byte twice.
double differenceOf(const uchar* a, const uchar* b, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += std::fabs(double(a[i]) - double(b[i]));
    return sum;
}

} // namespace

QImage bitmap32bit(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGBA8888);
}

std::optional<QByteArray> pngData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is converted to RGBA8888 first, so the PNG always carries an alpha channel.
    if (!bitmap32bit(image).save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

QImage resize(const QImage& image, int width)
{
    if (image.width() <= 0 || image.height() <= 0)
        return image;
    // The height is truncated, not rounded. For example, 400×300 resized to width 200 gives
    // 300·200/400 = 150, while 101×3 resized to width 10 gives 0.297, which becomes 0, so the
    // image is null.
    const double height = std::trunc(image.height() * static_cast<double>(width) / image.width());
    // At four bytes per pixel, wider rows would overflow an int byte count.
    constexpr int mostPixelsInARow = std::numeric_limits<int>::max() / 4;   // a row's bytes are counted in an int
    // Writing !(height >= 1) also rejects NaN, which fails every comparison.
    if (width < 1 || width > mostPixelsInARow || !(height >= 1) || height > std::numeric_limits<int>::max())
        return {};   // no pixels, or more than an image can hold
    return image.scaled(width, static_cast<int>(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QImage> resized(const QImage& image, QSizeF size, double scale, Qt::TransformationMode mode)
{
    // For example, size 100×50 at scale 2 gives 200×100. Fractions are dropped by the int casts
    // below.
    const double width = size.width() * scale;
    const double height = size.height() * scale;
    // Widths and heights above 1e5 are refused, so the int casts stay in range.
    if (image.isNull() || !(width >= 1) || !(height >= 1) || width > 1e5 || height > 1e5)
        return std::nullopt;
    return image.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio, mode);
}

QImage flipped(const QImage& image)
{
    // Mirroring both axes turns the image by 180°.
    return image.mirrored(true, true);
}

QImage flipHorizontal(const QImage& image)
{
    return image.mirrored(true, false);
}

std::optional<QImage> combine(const QImage& image, const QImage& top)
{
    if (image.size() != top.size()) {
        std::fputs("Images must have the same size\n", stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
    // Painting happens on a premultiplied copy, so `image` itself is left unchanged.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // With SourceOver, top's alpha decides how much of the image below still shows through.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, top);
    // The painter must end before `result` is returned, or it would still be painting on it.
    painter.end();
    return result;
}

void writeToTemp(const QImage& image, const QString& name)
{
    // A refused name gives no path, so nothing is logged or written.
    const std::optional<QString> path = FileUrl::fileInside(QDir::tempPath(), name);
    if (!path)
        return;
    Log::d(QString::fromLatin1(QCryptographicHash::hash(path->toUtf8(), QCryptographicHash::Sha256).toHex()),
           LogSite(QStringLiteral("writeToTemp(name:)"), QStringLiteral(__FILE__), __LINE__));
    // An image that yields no PNG, or a file that fails to open, is skipped without a log line.
    if (const std::optional<QByteArray> png = pngData(image)) {
        QFile file(*path);
        if (file.open(QIODevice::WriteOnly))
            file.write(*png);
    }
}

void savePNG(const QImage& image, const QString& folder, const QString& name)
{
    if (const std::optional<QString> path = FileUrl::fileInside(folder, name + QStringLiteral(".png")))
        write(image, *path, "PNG", QStringLiteral("savePNG(path:name:)"));
}

std::optional<QString> saveJPEG(const QImage& image, const QString& folder, const QString& name)
{
    const std::optional<QString> path = FileUrl::fileInside(folder, name + QStringLiteral(".jpg"));
    if (path)
        write(image, *path, "JPEG", QStringLiteral("saveJPEG(to:name:)"));
    // The path comes back even when `write` logged a failure.
    return path;
}

QCoro::Task<std::optional<double>> similarity(QImage image, QImage other)
{
    if (image.size() != other.size())
        co_return std::nullopt;
    const QDateTime start = QDateTime::currentDateTime();
    // Both images are converted to the same premultiplied format, so fully transparent pixels
    // become all-zero bytes and their hidden colour does not count.
    const QImage a = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage b = other.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // RGBA8888 rows are exactly width × 4 bytes, so the pixels form one contiguous block of
    // `count` bytes.
    const qsizetype count = qsizetype(a.width()) * a.height() * 4;
    // Two empty images of equal size count as identical.
    if (count == 0)
        co_return 0.0;
    // The bytes are copied into byte arrays so the pool's tasks own data that outlives the images
    // here.
    const QByteArray bytesA(reinterpret_cast<const char*>(a.constBits()), count);
    const QByteArray bytesB(reinterpret_cast<const char*>(b.constBits()), count);
    const double total = co_await calculateDifferenceAsync(bytesA, bytesB, count);
    Log::timeInterval(start, LogSite(QStringLiteral("similarity(from:)"), QStringLiteral(__FILE__), __LINE__));
    // For example, a 2×1 image has 8 bytes; a total of 255 gives 255 / 255 / 8 = 0.125.
    co_return total / 255.0 / static_cast<double>(count);
}

QCoro::Task<double> calculateDifferenceAsync(QByteArray data1, QByteArray data2, qsizetype count, QThreadPool* pool)
{
    // Clamping to both array sizes keeps every index inside both buffers.
    count = std::min({count, data1.size(), data2.size()});
    QThreadPool& workers = pool ? *pool : *QThreadPool::globalInstance();
    constexpr int parts = 8;
    // For example, count 20 gives chunk 2, parts 0 to 6 take 2 bytes each and the last takes bytes
    // 14 to 20. Below 8 bytes, chunk is 0 and the last part takes everything.
    const qsizetype chunk = count / parts;
    QList<QFuture<double>> running;
    for (int k = 0; k < parts; ++k) {
        const qsizetype from = k * chunk;
        const qsizetype to = k == parts - 1 ? count : (k + 1) * chunk;   // the last part takes the rest
        // The arrays are captured by value, so each task holds its own reference to the shared
        // bytes.
        running << QtConcurrent::run(&workers, [data1, data2, from, to] {
            return differenceOf(reinterpret_cast<const uchar*>(data1.constData()),
                                reinterpret_cast<const uchar*>(data2.constData()), from, to);
        });
    }
    double total = 0;
    // The parts are awaited in order and summed. Addition order is fixed, so the total does not
    // depend on which task finishes first.
    for (QFuture<double>& part : running)
        total += co_await part;
    co_return total;
}

} // namespace ImageOperations

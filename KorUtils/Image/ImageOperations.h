#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QThreadPool;

// Image operations of the family's views on QImage: conversions, resizing, flipping and
// compositing, PNG and JPEG files, and a byte-wise comparison of two images.
namespace ImageOperations {

// The image as 32-bit RGBA, alpha last, rows of width × 4 bytes.
QImage bitmap32bit(const QImage& image);
std::optional<QByteArray> pngData(const QImage& image);

// Aspect-preserving resize to the width (the height truncated); an image without area comes back as
// it is. A null image when the new size has no pixels, or more rows or row bytes than an int counts.
QImage resize(const QImage& image, int width);
// A new image of size × scale pixels, drawn smoothly or fast; none for an image without pixels or
// a target without area.
std::optional<QImage> resized(const QImage& image, QSizeF size, double scale, Qt::TransformationMode mode);
QImage flipped(const QImage& image);          // turned by 180°
QImage flipHorizontal(const QImage& image);   // mirrored left to right
// `top` drawn over `image`; none (and the line "Images must have the same size" on standard
// output) when their sizes differ.
std::optional<QImage> combine(const QImage& image, const QImage& top);

// PNG into the temporary folder; the destination is logged by its hash only.
void writeToTemp(const QImage& image, const QString& name);
// `name` + ".png" / ".jpg" in the folder; a name that would leave the folder (absolute, "..") is
// refused and nothing is written; a failed write is logged. saveJPEG returns the path
// whether or not it was written, none for a refused name.
void savePNG(const QImage& image, const QString& folder, const QString& name);
std::optional<QString> saveJPEG(const QImage& image, const QString& folder, const QString& name);

// Mean absolute byte difference of the two images as RGBA, 0 (same bytes) to 1; none when their
// sizes differ.
QCoro::Task<std::optional<double>> similarity(QImage image, QImage other);
// The sum of |a[i] − b[i]| over the first `count` bytes, in eight parts on the pool; every byte counts.
QCoro::Task<double> calculateDifferenceAsync(QByteArray data1, QByteArray data2, qsizetype count,
                                             QThreadPool* pool = nullptr);

} // namespace ImageOperations

/*
 * Exercises ImageOperations: the flips, width-based and scaled resizing with their refusal cases,
 * compositing, JPEG and PNG saving confined to a folder, and byte-difference and similarity tasks
 * awaited through awaitTask. marked builds a small RGBA image with one odd pixel, so orientation
 * and byte counts can be checked by hand. CapturedOutput collects what the code logs, and TestHome
 * supplies a scratch folder for files.
 */
#include "KorUtils/Image/ImageOperations.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestHome.h"

#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Left half red, right half blue, top-left pixel green.
QImage marked(int width = 4, int height = 2)
{
    // RGBA8888 uses four bytes per pixel, which the byte counts below rely on.
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? Qt::red : Qt::blue);
    }
    // The green corner breaks the symmetry, so each flip shows where the corner went.
    image.setPixelColor(0, 0, Qt::green);
    return image;
}

} // namespace

TEST(ImageOperationsTest, FlipsMirrorAndTurn)
{
    const QImage image = marked();
    // The horizontal flip moves green from (0, 0) to (3, 0) and puts blue at the left of row 1.
    const QImage mirrored = ImageOperations::flipHorizontal(image);
    EXPECT_EQ(mirrored.pixelColor(3, 0), QColor(Qt::green));
    EXPECT_EQ(mirrored.pixelColor(0, 1), QColor(Qt::blue));
    EXPECT_NE(mirrored, image);
    // flipped turns both axes, sending green to the opposite corner (3, 1).
    const QImage turned = ImageOperations::flipped(image);
    EXPECT_EQ(turned.pixelColor(3, 1), QColor(Qt::green));
}

TEST(ImageOperationsTest, ResizingAndCompositing)
{
    // resize keeps the aspect ratio: 200×100 at width 50 becomes 50×25.
    EXPECT_EQ(ImageOperations::resize(QImage(200, 100, QImage::Format_RGBA8888), 50).size(), QSize(50, 25));
    const QImage empty;
    EXPECT_TRUE(ImageOperations::resize(empty, 50).isNull());
    // Null comes back for a width of zero or less and for a height that rounds below one row
    // (200×1 at 50 gives 0.25). It also comes back when height times width overflows int:
    // 3000·1000000, or 1·int max for a 3×1 image.
    const struct { const char* name; QSize from; int width; QSize size; } sizes[] = {
        {"taller than an int counts", QSize(1, 3000), 1000000, QSize()},
        {"a width at the end of an int", QSize(3, 1), std::numeric_limits<int>::max(), QSize()},
        {"no width", QSize(200, 100), 0, QSize()},
        {"a negative width", QSize(200, 100), -50, QSize()},
        {"less than one row", QSize(200, 1), 50, QSize()},
        {"one row", QSize(200, 4), 50, QSize(50, 1)},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        const QImage result = ImageOperations::resize(QImage(c.from, QImage::Format_RGBA8888), c.width);
        EXPECT_EQ(result.isNull(), c.size.isEmpty());
        if (!result.isNull()) {
            EXPECT_EQ(result.size(), c.size);
        }
    }
    // resized multiplies the size by the scale (8×4·2 = 16×8) and gives nullopt for a zero side.
    EXPECT_EQ(ImageOperations::resized(marked(), QSizeF(8, 4), 2, Qt::FastTransformation)->size(), QSize(16, 8));
    EXPECT_EQ(ImageOperations::resized(marked(), QSizeF(0, 4), 2, Qt::FastTransformation), std::nullopt);

    CapturedOutput output;
    // Differing sizes give nullopt and exactly one logged line.
    EXPECT_EQ(ImageOperations::combine(QImage(100, 100, QImage::Format_RGBA8888), QImage(100, 101, QImage::Format_RGBA8888)),
              std::nullopt);
    EXPECT_EQ(output.lines(), QStringList{QStringLiteral("Images must have the same size")});

    QImage half(4, 2, QImage::Format_RGBA8888);
    half.fill(Qt::transparent);
    half.setPixelColor(1, 1, Qt::yellow);
    // combine draws the second image over the first: the yellow pixel replaces red at (1, 1), and
    // the transparent pixels leave green at (0, 0).
    const std::optional<QImage> combined = ImageOperations::combine(marked(), half);
    ASSERT_TRUE(combined.has_value());
    EXPECT_EQ(combined->pixelColor(1, 1), QColor(Qt::yellow));
    EXPECT_EQ(combined->pixelColor(0, 0), QColor(Qt::green));
}

TEST(ImageOperationsTest, SavedFilesStayInsideTheirFolder)
{
    TestHome home;
    const QString folder = home.filePath(QStringLiteral("images"));
    QDir().mkpath(folder);
    // saveJPEG returns folder/name.jpg. Only the size is checked for the JPEG, since it is lossy,
    // while the PNG must match pixel for pixel.
    const std::optional<QString> saved = ImageOperations::saveJPEG(marked(), folder, QStringLiteral("scan"));
    EXPECT_EQ(saved, folder + QStringLiteral("/scan.jpg"));
    EXPECT_EQ(QImageReader(*saved).size(), QSize(4, 2));
    ImageOperations::savePNG(marked(), folder, QStringLiteral("scan"));
    EXPECT_EQ(QImage(folder + QStringLiteral("/scan.png")).convertToFormat(QImage::Format_RGBA8888), marked());

    // A parent step, an absolute path and a nested escape must each give nullopt and write
    // nothing. savePNG returns nothing, so the only check is that no file appeared.
    for (const char* name : {"../outside", "/tmp/outside", "a/../../outside"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ImageOperations::saveJPEG(marked(), folder, QString::fromLatin1(name)), std::nullopt);
        ImageOperations::savePNG(marked(), folder, QString::fromLatin1(name));
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("outside.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("outside.png"))));

    // A folder that does not exist: the path comes back and the failure is logged.
    CapturedOutput output;
    const QString missing = home.filePath(QStringLiteral("missing"));
    EXPECT_EQ(ImageOperations::saveJPEG(marked(), missing, QStringLiteral("scan")), missing + QStringLiteral("/scan.jpg"));
    // A failed write still returns the path, and the failure costs exactly one log line.
    EXPECT_EQ(output.lines().size(), 1);
}

TEST(ImageOperationsTest, DifferencesCountEveryByte)
{
    // Each byte differs by 1, so the sum must equal the count. Counts of 7 and 19 are not
    // multiples of eight, so bytes left over by any split into parts must still be counted.
    const struct { const char* name; qsizetype count; double expected; } cases[] = {
        {"sixteen bytes", 16, 16}, {"none", 0, 0}, {"seven bytes, fewer than the parts", 7, 7},
        {"a remainder after eight parts", 19, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray a(c.count, char(10));
        const QByteArray b(c.count, char(11));
        EXPECT_EQ(awaitTask(ImageOperations::calculateDifferenceAsync(a, b, c.count)), c.expected);
    }
    const QImage image = marked(3, 3);   // 36 bytes: 4 past the eight parts of 4
    // Identical images score 0, and images of different sizes give nullopt.
    EXPECT_EQ(awaitTask(ImageOperations::similarity(image, image)), 0.0);
    EXPECT_EQ(awaitTask(ImageOperations::similarity(image, marked(3, 4))), std::nullopt);
    QImage changedLast = image;
    changedLast.setPixelColor(2, 2, Qt::black);   // blue to black: one byte of 255 in 36
    // One byte differs by the full 255 among 36 bytes, so the mean difference scaled to 0..1 is
    // (255/255)/36.
    EXPECT_DOUBLE_EQ(*awaitTask(ImageOperations::similarity(image, changedLast)), 1.0 / 36);
}

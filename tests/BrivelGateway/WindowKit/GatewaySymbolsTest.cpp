/*
 * Checks the gateway's symbols: each name maps to a bundled SVG with a 24 by 24 view box, renders
 * tinted and centred into a square pixmap, and renders unlike every other symbol. It also checks a
 * doubled device pixel ratio and the icon's two sizes. Unknown names, path-like names, an empty
 * name and a zero size all draw nothing.
 */
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// Every symbol the header declares.
const QString everySymbol[] = {
    GatewaySymbols::cloudFill,
    GatewaySymbols::folderFill,
    GatewaySymbols::trayAndArrowUpFill,
    GatewaySymbols::exclamationmarkTriangleFill,
    GatewaySymbols::lockFill,
    GatewaySymbols::checkmarkCircleFill,
    GatewaySymbols::arrowClockwiseCircleFill,
    GatewaySymbols::arrowTriangle2CirclepathCircleFill,
    GatewaySymbols::ellipsisCircle,
    GatewaySymbols::arrowClockwise,
    GatewaySymbols::arrowDown,
    GatewaySymbols::arrowUp,
    GatewaySymbols::arrowUpDocFill,
    GatewaySymbols::calendar,
    GatewaySymbols::chevronDown,
    GatewaySymbols::dotRadiowavesLeftAndRight,
    GatewaySymbols::gearshapeFill,
    GatewaySymbols::listBulletRectangle,
    GatewaySymbols::paperplaneFill,
    GatewaySymbols::squareAndArrowDownFill,
    GatewaySymbols::squareGrid2x2Fill,
    GatewaySymbols::tablecells,
    GatewaySymbols::trayAndArrowDownFill,
    GatewaySymbols::folder,
    GatewaySymbols::magnifyingglass,
    GatewaySymbols::line3HorizontalDecreaseCircle,
    GatewaySymbols::trash,
    GatewaySymbols::docTextMagnifyingglass,
    GatewaySymbols::clock,
    GatewaySymbols::xmark,
    GatewaySymbols::xmarkCircleFill,
    GatewaySymbols::tray,
    GatewaySymbols::squareStack3dUp,
    GatewaySymbols::checkmark,
    GatewaySymbols::checkmarkShieldFill,
    GatewaySymbols::lockShieldFill,
    GatewaySymbols::checkmarkSealFill,
    GatewaySymbols::network,
    GatewaySymbols::xmarkOctagonFill,
    GatewaySymbols::clockFill,
    GatewaySymbols::squareAndArrowUp,
    GatewaySymbols::personCropCircle,
    GatewaySymbols::antennaRadiowavesLeftAndRight,
    GatewaySymbols::arrowDownCircleFill,
};

// Unlike black or white, so an opaque pixel in any other colour shows the tint was not applied.
const QColor tint(20, 120, 220);

// The smallest rectangle holding every pixel that is at least half covered.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

TEST(GatewaySymbolsTest, EverySymbolIsABundledPictureDrawnCentredInTheColourAsked)
{
    for (const QString& name : everySymbol) {
        SCOPED_TRACE(name.toStdString());
        const QString path = GatewaySymbols::resourcePath(name);
        // Names map straight to ":/symbols/" plus the name plus ".svg" in the Qt resources.
        ASSERT_EQ(path, QStringLiteral(":/symbols/") + name + QStringLiteral(".svg"));
        ASSERT_TRUE(QFile::exists(path));
        QSvgRenderer renderer(path);
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 24, 24));

        const QImage image = GatewaySymbols::pixmap(name, tint, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(48, 48));
        const QRect ink = inkBounds(image);
        ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
        // In the 48-pixel square the ink must span at least half the width and a quarter of the
        // height. Its centre must lie within 3 pixels of 23.5, the middle of pixels 0 to 47.
        EXPECT_GE(ink.width(), 24) << "fills most of its square";
        EXPECT_GE(ink.height(), 12);
        EXPECT_NEAR(ink.center().x(), 23.5, 3.0) << "centred across";
        EXPECT_NEAR(ink.center().y(), 23.5, 3.0) << "centred down";
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Only fully opaque pixels are compared, since anti-aliased edges blend with
                // transparency.
                if (qAlpha(pixel) == 255) {
                    ASSERT_EQ(QColor(pixel), tint) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GatewaySymbolsTest, NoTwoSymbolsShareAPicture)
{
    std::vector<std::pair<QString, QImage>> drawn;
    for (const QString& name : everySymbol) {
        // Each symbol is rendered in black at 24 pixels and compared with every earlier one, so n
        // symbols make n(n-1)/2 comparisons.
        const QImage image = GatewaySymbols::pixmap(name, Qt::black, 24).toImage();
        for (const auto& [other, picture] : drawn)
            EXPECT_NE(image, picture) << name.toStdString() << " looks like " << other.toStdString();
        drawn.emplace_back(name, image);
    }
}

TEST(GatewaySymbolsTest, ASymbolIsSharpOnADoubledScreenAndANameWithoutPictureDrawsNothing)
{
    // 16 logical pixels at ratio 2 give a 32 by 32 pixmap that keeps ratio 2.
    const QPixmap doubled = GatewaySymbols::pixmap(GatewaySymbols::gearshapeFill, tint, 16, 2.0);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
    // The icon holds both the 1x and 2x renderings.
    const QIcon icon = GatewaySymbols::icon(GatewaySymbols::gearshapeFill, tint, 16);
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));

    // A name with no bundled picture, a name holding a path and an empty name map to no resource
    // and draw a null pixmap.
    for (const QString& name : {QStringLiteral("gearshape"), QStringLiteral("../symbols/lock.fill"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(GatewaySymbols::resourcePath(name), QString());
        EXPECT_TRUE(GatewaySymbols::pixmap(name, tint, 16).isNull());
    }
    // A size of 0 also draws a null pixmap, even for a known symbol.
    EXPECT_TRUE(GatewaySymbols::pixmap(GatewaySymbols::lockFill, tint, 0).isNull());
}

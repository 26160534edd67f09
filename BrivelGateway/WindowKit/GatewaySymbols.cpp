/*
 * Maps symbol names to bundled SVG resources and paints them as square, one-colour pixmaps and
 * icons. pixmap looks up the path with resourcePath and hands it to tintedPicture, which renders
 * the SVG and recolours its shape. icon calls pixmap at ratios 1 and 2. An unknown name, a
 * non-positive size or an unreadable picture each end in a null pixmap.
 */
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace GatewaySymbols {

QString resourcePath(const QString& name)
{
    // Built once, on the first call. Only names listed here resolve, so a symbol left out of this
    // list yields an empty path even though its constant exists.
    static const QString known[] = {cloudFill,
                                    folderFill,
                                    trayAndArrowUpFill,
                                    exclamationmarkTriangleFill,
                                    lockFill,
                                    checkmarkCircleFill,
                                    arrowClockwiseCircleFill,
                                    arrowTriangle2CirclepathCircleFill,
                                    ellipsisCircle,
                                    arrowClockwise,
                                    arrowDown,
                                    arrowUp,
                                    arrowUpDocFill,
                                    calendar,
                                    chevronDown,
                                    dotRadiowavesLeftAndRight,
                                    gearshapeFill,
                                    listBulletRectangle,
                                    paperplaneFill,
                                    squareAndArrowDownFill,
                                    squareGrid2x2Fill,
                                    tablecells,
                                    trayAndArrowDownFill,
                                    folder,
                                    magnifyingglass,
                                    line3HorizontalDecreaseCircle,
                                    trash,
                                    docTextMagnifyingglass,
                                    clock,
                                    xmark,
                                    xmarkCircleFill,
                                    tray,
                                    squareStack3dUp,
                                    checkmark,
                                    checkmarkShieldFill,
                                    lockShieldFill,
                                    checkmarkSealFill,
                                    network,
                                    xmarkOctagonFill,
                                    clockFill,
                                    squareAndArrowUp,
                                    personCropCircle,
                                    antennaRadiowavesLeftAndRight,
                                    arrowDownCircleFill};
    // The search is linear and exact, so "cloud.fill" becomes ":/symbols/cloud.fill.svg".
    for (const QString& symbol : known) {
        if (symbol == name)
            return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
    }
    return {};
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    return tintedPicture(resourcePath(name), color, size, devicePixelRatio);
}

QPixmap tintedPicture(const QString& path, const QColor& color, int size, qreal devicePixelRatio)
{
    if (path.isEmpty() || size <= 0)
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Counted in device pixels and rounded up so the picture is never short: size 13 at ratio 1.25
    // gives 16.25, so 17.
    const int pixels = int(std::ceil(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined data, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so it has finished with the image before the image is
        // converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The picture is scaled into the whole square.
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // The picture's shape, filled with the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // With SourceIn the fill keeps each pixel's alpha from the rendered picture, so
        // antialiased edges stay partly transparent.
        painter.fillRect(image.rect(), color);
    }
    // This makes the logical size size × size again on a high-density screen.
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(image));
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    QIcon made;
    // Two pixmaps of one logical size, one per ratio, let QIcon pick the sharper one on a doubled
    // screen.
    for (const qreal ratio : {1.0, 2.0})
        made.addPixmap(pixmap(name, color, size, ratio));
    return made;
}

} // namespace GatewaySymbols

/*
 * Paints a fixed 30-pixel tile: a rounded square filled with a diagonal brand gradient, then the
 * cloud twice. A faint dark copy one pixel lower makes a shadow, and the white cloud goes over it.
 * The cloud comes from the application's SVG resource when that exists, otherwise from the shared
 * symbol set.
 */
#include "BrivelGateway/Tray/GatewayIconTile.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int side = 30;
constexpr int margin = 6;
const QString applicationCloud = QStringLiteral(":/brivelGatewayCloud.fill.svg");

QPixmap cloud(const QColor& color, qreal ratio)
{
    // 30 minus two 6-pixel margins leaves an 18-pixel cloud, which sits centred when drawn at the
    // margin.
    const int size = side - 2 * margin;
    if (QFile::exists(applicationCloud))
        return GatewaySymbols::tintedPicture(applicationCloud, color, size, ratio);
    return GatewaySymbols::pixmap(GatewaySymbols::cloudFill, color, size, ratio);
}

} // namespace

GatewayIconTile::GatewayIconTile(QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void GatewayIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(QPointF(0, 0), QPointF(side, side));
    gradient.setColorAt(0, GatewayColors::brandTileTop());
    gradient.setColorAt(1, GatewayColors::brandTileBottom());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    painter.fillPath(tile, gradient);
    const qreal ratio = devicePixelRatioF();
    // Drawn first, so the white cloud at the same x covers all of it but a one-pixel lower rim.
    painter.drawPixmap(QPointF(margin, margin + 1), cloud(GatewayColors::withOpacity(Qt::black, 0.2), ratio));
    painter.drawPixmap(QPointF(margin, margin), cloud(Qt::white, ratio));
}

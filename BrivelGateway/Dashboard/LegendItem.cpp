/*
 * Shows a legend entry as a label inset from the left, with a dot in the entry's colour that the
 * widget paints itself into the margin the inset leaves.
 */
#include "BrivelGateway/Dashboard/LegendItem.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int legendDotSize = 10;
constexpr int legendDotSpacing = 6;

} // namespace

LegendItem::LegendItem(const QString& label, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
{
    auto* layout = new QHBoxLayout(this);
    // The left margin is the dot plus its gap, 10 + 6 = 16 pixels, which is the room paintEvent's
    // dot needs.
    layout->setContentsMargins(legendDotSize + legendDotSpacing, 0, 0, 0);
    layout->addWidget(dashboardLabel(label, GatewayFonts::system(12), GatewayColors::white(0.85), this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Centred vertically: at a height of 20 the dot's top is at (20 − 10) / 2 = 5.
    painter.drawEllipse(QRectF(0, (height() - legendDotSize) / 2.0, legendDotSize, legendDotSize));
}

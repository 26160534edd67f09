/*
 * Paints an antialiased rounded rectangle with the current fill and a one-pixel stroke; setColors
 * repaints only when a colour actually changes.
 */
#include "BrivelGateway/WindowKit/RoundedCard.h"

#include <QPainter>
#include <QPainterPath>

RoundedCard::RoundedCard(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {}

void RoundedCard::setColors(const QColor& fill, const QColor& stroke)
{
    if (m_fill == fill && m_stroke == stroke)
        return;
    m_fill = fill;
    m_stroke = stroke;
    update();
}

void RoundedCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke's one-pixel line sits inside the widget's bounds.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // The same radius on both axes gives circular corners.
    path.addRoundedRect(bounds, m_radius, m_radius);
    painter.fillPath(path, m_fill);
    painter.setPen(QPen(m_stroke, 1.0));
    painter.drawPath(path);
}

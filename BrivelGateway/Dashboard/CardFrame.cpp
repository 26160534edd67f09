/*
 * Lays a card's rows out in a vertical layout and paints behind them a rounded rectangle with a
 * diagonal gradient and a faint outline. Both fill colours start equal, so the card looks flat
 * until setFillGradient gives it two different colours.
 */
#include "BrivelGateway/Dashboard/CardFrame.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CardFrame::CardFrame(QWidget* parent)
    : QWidget(parent), m_rows(new QVBoxLayout(this)), m_fillFrom(GatewayColors::white(0.04)),
      m_fillTo(GatewayColors::white(0.04))
{
    // These margins and spacing set how far the rows sit from the card's edges and from each
    // other.
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(10);
    setMinimumHeight(minimumCardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CardFrame::setFillGradient(const QColor& from, const QColor& to)
{
    m_fillFrom = from;
    m_fillTo = to;
    update();
}

QPainterPath CardFrame::outline() const
{
    QPainterPath path;
    // The one-point stroke lies inside the card's bounds.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    return path;
}

QWidget* CardFrame::divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // The one-high widget has no content of its own, so it appears only through its palette's
    // window colour, which needs autofill on.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, GatewayColors::white(0.18));
    line->setPalette(palette);
    return line;
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    // The gradient spans the whole widget from top-left to bottom-right, so its ends lie at the
    // card's corners.
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, m_fillFrom);
    fill.setColorAt(1, m_fillTo);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(GatewayColors::white(0.08), 1));
    painter.drawPath(shape);
}

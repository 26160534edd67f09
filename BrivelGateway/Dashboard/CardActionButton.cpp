/*
 * Paints a capsule button sized by its bold title plus fixed padding. setLook changes the title
 * and the gradient colours, and asks the layout for a new size only when the title changed.
 */
#include "BrivelGateway/Dashboard/CardActionButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;

} // namespace

CardActionButton::CardActionButton(QWidget* parent) : QAbstractButton(parent)
{
    setFont(GatewayFonts::system(12, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CardActionButton::setLook(const QString& title, const QColor& fillFrom, const QColor& fillTo)
{
    // The comparison comes before setText so the layout is redone only when the text, and with it
    // sizeHint, changes.
    const bool resized = title != text();
    setText(title);
    m_fillFrom = fillFrom;
    m_fillTo = fillTo;
    if (resized)
        updateGeometry();
    update();
}

QSize CardActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a title 60 wide in a font 15 high gives a hint of 84 by 27.
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void CardActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF area = rect();
    QLinearGradient fill(area.topLeft(), area.bottomRight());
    fill.setColorAt(0, m_fillFrom);
    fill.setColorAt(1, m_fillTo);
    QPainterPath capsule;
    // Radii of half the height turn both short ends into semicircles.
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, fill);
    // A black wash at 15 % over the fill marks the pressed state.
    if (isDown())
        painter.fillPath(capsule, GatewayColors::black(0.15));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter, text());
}

/*
 * Paints each button itself: a rounded rectangle with a diagonal gradient, an optional outline, a
 * darkening while pressed, and then the symbol and title centred together as one row. sizeHint
 * measures the same row (symbol width plus the title's advance) and adds the padding. The fixed
 * size policy makes layouts use exactly that size. PrimaryButton and CapsuleButton only choose a
 * Look; setLook lets subclasses swap it later, and it remeasures and repaints.
 */
#include "BrivelGateway/WindowKit/DashboardButtons.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal dashboardButtonCornerRadius = 8;

} // namespace

DashboardButton::DashboardButton(const QString& title, const QString& icon, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_look(look)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions: the button keeps its sizeHint and never stretches in a layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DashboardButton::setLook(const Look& look)
{
    m_look = look;
    // updateGeometry is needed because a new font size, padding or icon size changes sizeHint.
    updateGeometry();
    update();
}

QFont DashboardButton::labelFont() const
{
    return GatewayFonts::system(m_look.fontSize, QFont::DemiBold);
}

QSize DashboardButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int labelWidth = symbolWidth() + metrics.horizontalAdvance(text());
    // The symbol counts toward the height only when there is one, and then as the taller of the
    // two.
    const int labelHeight = m_icon.isEmpty() ? metrics.height() : std::max(metrics.height(), iconSize());
    return {labelWidth + m_look.padding.left() + m_look.padding.right(),
            labelHeight + m_look.padding.top() + m_look.padding.bottom()};
}

void DashboardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The gradient runs from the top-left to the bottom-right corner, so fillFrom and fillTo meet
    // along the diagonal.
    QLinearGradient fill(bounds.topLeft(), bounds.bottomRight());
    fill.setColorAt(0, m_look.fillFrom);
    fill.setColorAt(1, m_look.fillTo);
    QPainterPath shape;
    // A stroke's one-point line lies inside the button's bounds.
    const qreal inset = m_look.stroke.isValid() ? 0.5 : 0;
    shape.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), dashboardButtonCornerRadius, dashboardButtonCornerRadius);
    painter.fillPath(shape, fill);
    if (m_look.stroke.isValid()) {
        painter.setPen(QPen(m_look.stroke, 1));
        painter.drawPath(shape);
    }
    // Pressing lays 15% black over the same shape, darkening the fill and the outline alike.
    if (isDown())
        painter.fillPath(shape, GatewayColors::black(0.15));

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int iconSize = this->iconSize();
    const int labelWidth = symbolWidth() + metrics.horizontalAdvance(text());
    // Centres the symbol and title as one block; for example, a 60-wide label in a 120-wide button
    // starts at 30.
    const qreal left = (width() - labelWidth) / 2.0;
    const qreal middle = height() / 2.0;
    // The pixmap is made at the widget's device pixel ratio so the symbol stays sharp on
    // high-density screens.
    if (!m_icon.isEmpty())
        painter.drawPixmap(QPointF(left, middle - iconSize / 2.0),
                           GatewaySymbols::pixmap(m_icon, m_look.foreground, iconSize, devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(m_look.foreground);
    // The text rectangle starts after the symbol and spans the full height, so AlignVCenter
    // centres the title on the same middle as the symbol.
    const QRectF textArea(left + symbolWidth(), 0, metrics.horizontalAdvance(text()) + 1, height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text());
}

// With no stroke the shape is not inset, so the gradient reaches the edges; iconSize 0 sizes the
// symbol to the 14-point font.
PrimaryButton::PrimaryButton(const QString& title, const QString& icon, QWidget* parent)
    : DashboardButton(title, icon,
                      {.fontSize = 14,
                       .foreground = Qt::white,
                       .padding = QMargins(18, 10, 18, 10),
                       .fillFrom = GatewayColors::withOpacity(GatewayColors::blue(), 0.65),
                       .fillTo = GatewayColors::withOpacity(GatewayColors::blue(), 0.5),
                       .stroke = {},
                       .iconSize = 0},
                      parent)
{
}

// A flat faint fill: both stops are the same 6% white, with no outline.
CapsuleButton::CapsuleButton(const QString& title, const QString& icon, QWidget* parent)
    : DashboardButton(title, icon,
                      {.fontSize = 13,
                       .foreground = GatewayColors::white(0.9),
                       .padding = QMargins(16, 8, 16, 8),
                       .fillFrom = GatewayColors::white(0.06),
                       .fillTo = GatewayColors::white(0.06),
                       .stroke = {},
                       .iconSize = 0},
                      parent)
{
}

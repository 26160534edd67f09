/*
 * Paints a fixed 38 by 22 checkable switch centred in whatever size the widget gets; the checked
 * state picks the track colour and the knob's side.
 */
#include "BrivelGateway/WindowKit/ToggleSwitch.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QColor& tint, QWidget* parent) : QAbstractButton(parent), m_tint(tint)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {38, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(0, 0, 38, 22).translated((width() - 38) / 2.0, (height() - 22) / 2.0);
    QColor trackColor = isChecked() ? m_tint : GatewayColors::white(0.22);
    // A disabled switch halves the track's existing alpha, so the unchecked 0.22 white becomes
    // 0.11.
    if (!isEnabled())
        trackColor = GatewayColors::withOpacity(trackColor, trackColor.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    // The 18-pixel knob keeps a 2-pixel margin, so in a 38-wide track it sits at x 2 when off and
    // at x 18 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    // A faint dark copy of the knob, half a pixel lower, reads as its shadow.
    painter.setBrush(GatewayColors::withOpacity(Qt::black, 0.18));
    painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

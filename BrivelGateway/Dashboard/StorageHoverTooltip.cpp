/*
 * Draws a fading, dark text bubble with a soft shadow. setText resizes the bubble to its text.
 * setShown retargets a single opacity animation from the current opacity, so a reversal mid-fade
 * carries on smoothly. Each animation step repaints at the new opacity, and the end of a fade-out
 * hides the widget. Mouse events pass through to the widgets beneath.
 */
#include "BrivelGateway/Dashboard/StorageHoverTooltip.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 7;
constexpr qreal cornerRadius = 8;
constexpr int fadeMilliseconds = 120;
constexpr qreal shadowRadius = 5;
constexpr qreal shadowOffset = 2;

QFont bubbleFont()
{
    return GatewayFonts::system(11, QFont::Medium);
}

} // namespace

StorageHoverTooltip::StorageHoverTooltip(QWidget* parent) : QWidget(parent)
{
    // The bubble never takes the pointer, so showing it under the pointer does not move hover away
    // from the figures.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    // finished also fires after a fade-in; the m_shown check keeps the bubble visible then.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    hide();
}

void StorageHoverTooltip::setText(const QString& text)
{
    // Unchanged text skips the resize and the repaint.
    if (text == m_text)
        return;
    m_text = text;
    resize(sizeHint());
    update();
}

void StorageHoverTooltip::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_fade.stop();
    // Starting from the current opacity makes a reversal continue smoothly. For example, hiding at
    // 0.6 during a fade-in fades from 0.6 to 0 over the full 120 ms.
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        // The resize comes before show, so the first frame already has the text's size.
        resize(sizeHint());
        show();
        raise();
    }
    m_fade.start();
}

QSize StorageHoverTooltip::sizeHint() const
{
    // The bubble as large as its lines, with room around it for the shadow.
    const QSize text = QFontMetrics(bubbleFont()).size(0, m_text);
    // For example, a 100 × 28 text gives 100 + 20 + 16 = 136 by 28 + 14 + 16 = 58.
    return {text.width() + 2 * horizontalPadding + 2 * shadowMargin,
            text.height() + 2 * verticalPadding + 2 * shadowMargin};
}

void StorageHoverTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF bubble = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);

    // A soft shadow: rings of falling opacity about the bubble, moved down.
    painter.setPen(Qt::NoPen);
    const int rings = 5;
    // Five rings, growing 5, 4, 3, 2 and 1 px beyond the bubble and moved 2 px down, each add 5%
    // black. The shadow is darkest close to the bubble, where all five rings overlap.
    for (int ring = rings; ring >= 1; --ring) {
        const qreal grow = shadowRadius * ring / rings;
        QPainterPath shadow;
        shadow.addRoundedRect(bubble.translated(0, shadowOffset).adjusted(-grow, -grow, grow, grow), cornerRadius + grow,
                              cornerRadius + grow);
        painter.fillPath(shadow, GatewayColors::black(0.25 / rings));
    }

    QPainterPath shape;
    shape.addRoundedRect(bubble, cornerRadius, cornerRadius);
    // The 82% black fill covers the inner rings, so only the ring edges outside the bubble show as
    // shadow.
    painter.fillPath(shape, GatewayColors::black(0.82));
    painter.setPen(QPen(GatewayColors::white(0.16), 1));
    painter.drawPath(shape);

    painter.setFont(bubbleFont());
    painter.setPen(GatewayColors::white(0.96));
    painter.drawText(bubble.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
                     Qt::AlignLeft | Qt::AlignTop, m_text);
}

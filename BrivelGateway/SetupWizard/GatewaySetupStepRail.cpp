/*
 * Paints the wizard's left rail by hand: a brand header, a vertical progress track with one row
 * per step, and a Step N of M box at the bottom. setStep() starts two animations from wherever
 * they stand, one moving the filled track and progress bar, the other sliding the row highlight,
 * while a looping pulse grows and fades a ring around the current indicator. The pulse runs only
 * while it is active and the widget is shown, and its frames are throttled and repaint only the
 * ring's rectangle. paintEvent draws just the parts the exposed rectangle reaches, which keeps
 * those frequent ring repaints cheap.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupStepRail.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStepTexts.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdlib>

using namespace GatewayColors;

namespace {

constexpr int railHorizontalPadding = 22;
constexpr int railVerticalPadding = 24;
constexpr int columnSpacing = 20;
constexpr int brandCircle = 36;
constexpr int brandHeight = brandCircle + 10;   // the row and the space below it
// One step row: the indicator plus its padding above and below.
constexpr int railRowHeight = GatewaySetupStepRail::stepIndicatorSize + 2 * GatewaySetupStepRail::stepRowVerticalPadding;
// 12 top padding, 16 text line, 8 gap, 6 bar and 12 bottom padding, 54 in all: the layout
// paintProgressBox() draws.
constexpr int progressBoxHeight = 12 + 16 + 8 + 6 + 12;
// The ring is 10 wider than the indicator, 5 on each side before scaling.
constexpr int ringDiameter = GatewaySetupStepRail::stepIndicatorSize + 10;
// The ring's scale swings between these two; pulseScale() interpolates on the eased phase.
constexpr qreal pulseSmallScale = 0.96;
constexpr qreal pulseLargeScale = 1.08;
// The ring grows by about two pixels and fades over 1.35 s: 20 frames a second show that smoothly (a
// tenth of a pixel a frame), and each frame is a repaint; the animation's own 60 would triple them.
constexpr int pulseFrameInterval = 50;   // milliseconds
// How far a part's drawing may reach beyond its area (the brand's texts are taller than its circle):
// a repaint this close to a part paints it.
constexpr int paintReach = 8;
// A glyph's smoothed edge past its text's rectangle.
constexpr int glyphReach = 2;

// True when the exposed rectangle touches the area grown by reach on every side, so drawing that
// spills past the area is still repainted.
bool reaches(const QRect& exposed, const QRectF& area, int reach = paintReach)
{
    return exposed.intersects(area.toAlignedRect().adjusted(-reach, -reach, reach, reach));
}

// Top-left to bottom-right gradient, used for the background, the brand circle and each indicator.
QLinearGradient diagonal(const QRectF& rect, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

} // namespace

GatewaySetupStepRail::GatewaySetupStepRail(const GatewaySetupWizardAnimations& animations, QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(width);
    // Room for top and bottom padding, the brand, five rows with four gaps between them, a column
    // gap and 8 px above the progress box, and the box itself.
    setMinimumHeight(2 * railVerticalPadding + brandHeight + columnSpacing + 5 * railRowHeight + 4 * railStepSpacing
                     + columnSpacing + 8 + progressBoxHeight);
    const QEasingCurve easeInOut = GatewaySetupWizardAnimations::easeInOut();
    m_progress.setDuration(int(animations.railProgress.count()));
    m_progress.setEasingCurve(easeInOut);
    // This animation moves m_shownIndex, read by the track fill and the bottom bar; the highlight
    // animation below moves the row background on its own timing.
    connect(&m_progress, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownIndex = value.toReal();
        update();
    });
    m_highlight.setDuration(int(animations.railHighlight.count()));
    m_highlight.setEasingCurve(easeInOut);
    connect(&m_highlight, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlightIndex = value.toReal();
        update();
    });
    // There and back, each way on the curve (pulsePhase()), for ever.
    m_pulse.setDuration(int(2 * animations.pulse.count()));
    // Linear 0 to 1 to 0 over twice the pulse time; pulsePhase() eases this value, so each half
    // eases on its own.
    m_pulse.setStartValue(0.0);
    m_pulse.setKeyValueAt(0.5, 1.0);
    m_pulse.setEndValue(0.0);
    m_pulse.setEasingCurve(QEasingCurve::Linear);
    m_pulse.setLoopCount(-1);
    // Frames closer than pulseFrameInterval are skipped: last frame at 40 ms, now 70 is skipped
    // and 95 paints; abs() also lets a frame paint when the loop wraps and the time jumps back to
    // near 0.
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        const int now = m_pulse.currentLoopTime();
        if (std::abs(now - m_pulseFrameTime) < pulseFrameInterval)
            return;
        m_pulseFrameTime = now;
        update(pulseRect());
    });
}

// Both animations start from their current shown value, so a step change during a move continues
// from where the rail is instead of jumping.
void GatewaySetupStepRail::setStep(GatewaySetupStep step)
{
    if (step == m_step)
        return;
    m_step = step;
    const qreal index = GatewaySetupSteps::rawValue(step);
    animateTo(m_progress, m_shownIndex, index);
    animateTo(m_highlight, m_highlightIndex, index);
    // Repaints once more, since with zero durations the animations emit no values.
    update();
}

void GatewaySetupStepRail::animateTo(QVariantAnimation& animation, qreal& shown, qreal target)
{
    animation.stop();
    // A zero or negative duration jumps straight to the target without animating.
    if (animation.duration() <= 0) {
        shown = target;
        return;
    }
    animation.setStartValue(shown);
    animation.setEndValue(target);
    animation.start();
}

void GatewaySetupStepRail::setStepsNeedingAttention(const QList<GatewaySetupStep>& steps)
{
    // An equal list changes nothing and needs no repaint.
    if (steps == m_needingAttention)
        return;
    m_needingAttention = steps;
    update();
}

void GatewaySetupStepRail::setPulseActive(bool active)
{
    m_pulseActive = active;
    // Stopped rather than paused, so the next activation starts the ring from the beginning.
    if (!active)
        m_pulse.stop();
    runPulseWhileShown();
    // Repaints the ring: once inactive, pulsePhase() is 0 and the ring is drawn small and faint.
    update(pulseRect());
}

void GatewaySetupStepRail::runPulseWhileShown()
{
    // Nothing to run without activity or with a zero duration; pulsePhase() then draws a fixed
    // ring.
    if (!m_pulseActive || m_pulse.duration() <= 0)
        return;
    // Paused, not stopped: the ring goes on from where it was when the window shows again.
    if (!m_isShown) {
        if (m_pulse.state() == QAbstractAnimation::Running)
            m_pulse.pause();
    } else if (m_pulse.state() == QAbstractAnimation::Paused) {
        m_pulse.resume();
    } else if (m_pulse.state() == QAbstractAnimation::Stopped) {
        m_pulse.start();
    }
}

void GatewaySetupStepRail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_isShown = true;
    runPulseWhileShown();
}

void GatewaySetupStepRail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_isShown = false;
    runPulseWhileShown();
}

// The area the ring covers at its largest scale around the current indicator, so each pulse frame
// invalidates only that.
QRect GatewaySetupStepRail::pulseRect() const
{
    const qreal radius = ringDiameter * pulseLargeScale / 2;
    const QPointF centre = indicatorCentre(stepRow(GatewaySetupSteps::rawValue(m_step)));
    // A pixel more on each side for the smoothed edge.
    return QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Inactive gives 0, a zero duration gives 1, and otherwise the animation's 0 to 1 to 0 value is
// eased.
qreal GatewaySetupStepRail::pulsePhase() const
{
    if (!m_pulseActive)
        return 0;
    if (m_pulse.duration() <= 0)
        return 1;   // no movement: the ring stays at its large end
    return GatewaySetupWizardAnimations::easeInOut().valueForProgress(m_pulse.currentValue().toReal());
}

qreal GatewaySetupStepRail::pulseScale() const
{
    // Example: phase 0.5 gives 0.96 + 0.12 × 0.5 = 1.02.
    return pulseSmallScale + (pulseLargeScale - pulseSmallScale) * pulsePhase();
}

qreal GatewaySetupStepRail::pulseOpacity() const
{
    // Opacity runs from 0.45 at phase 0 to 0.9 at phase 1.
    return 0.45 + (0.9 - 0.45) * pulsePhase();
}

qreal GatewaySetupStepRail::trackHeight()
{
    // Four row pitches: the distance from the first indicator's centre to the fifth's.
    return 4.0 * (stepIndicatorSize + 2 * stepRowVerticalPadding + railStepSpacing);
}

qreal GatewaySetupStepRail::progressHeight(qreal index)
{
    // index is the animated step value; index 2 fills half the track, and a value below zero fills
    // nothing.
    return std::max(0.0, trackHeight() * index / 4.0);
}

qreal GatewaySetupStepRail::progressBarWidth(qreal boxWidth, qreal index)
{
    // Index i fills (i + 1)/stepCount of the box, so the first step already shows a part, and
    // never less than 6 px is drawn.
    return std::max(6.0, boxWidth * (index + 1) / stepCount);
}

QString GatewaySetupStepRail::progressText(int index)
{
    // Index 0 reads Step 1 of stepCount.
    return QStringLiteral("Step %1 of %2").arg(index + 1).arg(stepCount);
}

QRectF GatewaySetupStepRail::contentRect() const
{
    return QRectF(rect()).adjusted(railHorizontalPadding, railVerticalPadding, -railHorizontalPadding,
                                   -railVerticalPadding);
}

QRectF GatewaySetupStepRail::stepRow(int index) const
{
    const QRectF content = contentRect();
    // Rows start below the brand and a column gap, each one row height plus railStepSpacing below
    // the one before.
    return QRectF(content.left(), content.top() + brandHeight + columnSpacing + index * (railRowHeight + railStepSpacing),
                  content.width(), railRowHeight);
}

QPointF GatewaySetupStepRail::indicatorCentre(const QRectF& row)
{
    // The indicator centre sits stepCenterXOffset in from the row's left, halfway down the row.
    return QPointF(row.left() + stepCenterXOffset, row.center().y());
}

void GatewaySetupStepRail::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background is filled on every repaint; the painter is clipped to the exposed region.
    painter.fillRect(rect(), diagonal(rect(), white(0.06), white(0.025)));

    // Only the parts the repaint reaches: a frame of the pulse asks for the ring alone, and laying out
    // every text of the rail for it would cost more than the ring itself.
    const QRect exposed = event->rect();
    const QRectF content = contentRect();
    const QRectF brand(content.topLeft(), QSizeF(content.width(), brandCircle));
    if (reaches(exposed, brand))
        paintBrand(painter, brand);
    // Steps are always entered; paintSteps() checks each indicator and text against the exposed
    // rectangle itself.
    paintSteps(painter, exposed);
    // The box is anchored at the content's bottom, so extra height goes between the steps and the
    // box.
    const QRectF box(content.left(), content.bottom() - progressBoxHeight, content.width(), progressBoxHeight);
    if (reaches(exposed, box))
        paintProgressBox(painter, box);
}

void GatewaySetupStepRail::paintBrand(QPainter& painter, const QRectF& area) const
{
    const QRectF circle(area.topLeft(), QSizeF(brandCircle, brandCircle));
    painter.setPen(Qt::NoPen);
    painter.setBrush(diagonal(circle, withOpacity(blue(), 0.34), withOpacity(cyan(), 0.10)));
    painter.drawEllipse(circle);
    const int symbol = 17;
    // An empty source rectangle draws the whole pixmap, which is made at the device pixel ratio so
    // it stays sharp.
    painter.drawPixmap(QRectF(circle.center() - QPointF(symbol / 2.0, symbol / 2.0), QSizeF(symbol, symbol)),
                       GatewaySymbols::pixmap(GatewaySymbols::cloudFill, white(0.95), symbol, devicePixelRatioF()),
                       QRectF());
    const qreal textX = circle.right() + 10;
    const QFont titleFont = GatewayFonts::system(17, QFont::DemiBold);
    const QFont subtitleFont = GatewayFonts::system(12, QFont::Medium);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    // Title and subtitle, with a 2 px gap, are centred as one block on the circle's centre line.
    const qreal top = circle.center().y() - (titleHeight + 2 + subtitleHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(white());
    painter.drawText(QRectF(textX, top, area.right() - textX, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Brivel Gateway"));
    painter.setFont(subtitleFont);
    painter.setPen(white(0.68));
    painter.drawText(QRectF(textX, top + titleHeight + 2, area.right() - textX, subtitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Setup Wizard"));
}

void GatewaySetupStepRail::paintSteps(QPainter& painter, const QRect& exposed) const
{
    const QRectF first = stepRow(0);
    const QPointF origin = first.topLeft();
    const qreal rowWidth = first.width();
    // The 2 px track is centred on the indicators' x and starts at the first indicator's centre.
    const QPointF trackTop = origin + QPointF(stepCenterXOffset - 1, stepIndicatorSize / 2.0 + stepRowVerticalPadding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.12));
    // The full track and the highlight are drawn on every paint, whatever was exposed.
    painter.drawRoundedRect(QRectF(trackTop, QSizeF(2, trackHeight())), 1, 1);
    // The filled length follows the animated m_shownIndex, not m_step.
    const qreal filled = progressHeight(m_shownIndex);
    if (filled > 0) {
        const QRectF bar(trackTop, QSizeF(2, filled));
        QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
        gradient.setColorAt(0, withOpacity(blue(), 0.9));
        gradient.setColorAt(1, withOpacity(cyan(), 0.55));
        painter.setBrush(gradient);
        painter.drawRoundedRect(bar, 1, 1);
    }

    // The current row's background, on its way from the row of the step before.
    const QRectF highlight(origin.x(), origin.y() + m_highlightIndex * (railRowHeight + railStepSpacing), rowWidth,
                           railRowHeight);
    painter.setPen(QPen(withOpacity(blue(), 0.24), 1));
    painter.setBrush(white(0.08));
    painter.drawRoundedRect(highlight.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);

    const int current = GatewaySetupSteps::rawValue(m_step);
    for (int index = 0; index < stepCount; ++index) {
        // Steps are taken in page order, so the loop index equals the step's raw value.
        const GatewaySetupStep step = GatewaySetupSteps::all().at(index);
        const QRectF row = stepRow(index);
        const QPointF centre = indicatorCentre(row);
        const QSizeF indicatorSize(stepIndicatorSize, stepIndicatorSize);
        // The default reach of 8 covers the glow, which extends 8 past the indicator's radius.
        if (reaches(exposed, QRectF(centre - QPointF(stepIndicatorSize / 2.0, stepIndicatorSize / 2.0), indicatorSize)))
            paintIndicator(painter, centre, index);
        // Beside the ring: a frame of the pulse leaves the texts alone.
        const qreal textX = row.left() + 10 + stepIndicatorSize + 12;
        const qreal textWidth = row.right() - 10 - textX;
        if (!reaches(exposed, QRectF(textX, row.top(), textWidth, row.height()), glyphReach))
            continue;
        const bool isCurrent = index == current;
        const QFont titleFont = GatewayFonts::system(13, isCurrent ? QFont::DemiBold : QFont::Medium);
        const QFont subtitleFont = GatewayFonts::system(11, QFont::Medium);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
        const qreal top = row.center().y() - (titleHeight + 2 + subtitleHeight) / 2;
        painter.setFont(titleFont);
        painter.setPen(white(isCurrent ? 0.98 : 0.74));
        painter.drawText(QRectF(textX, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         GatewaySetupStepTexts::railTitle(step));
        painter.setFont(subtitleFont);
        painter.setPen(white(isCurrent ? 0.58 : 0.48));
        painter.drawText(QRectF(textX, top + titleHeight + 2, textWidth, subtitleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, GatewaySetupStepTexts::railSubtitle(step));
    }
}

void GatewaySetupStepRail::paintIndicator(QPainter& painter, const QPointF& centre, int index) const
{
    const int current = GatewaySetupSteps::rawValue(m_step);
    // Needing attention changes only the look of steps before the current one; the current and
    // later steps ignore it.
    const bool needsAttention = std::any_of(m_needingAttention.begin(), m_needingAttention.end(),
                                            [index](GatewaySetupStep step) { return GatewaySetupSteps::rawValue(step) == index; });
    const qreal radius = stepIndicatorSize / 2.0;
    const QRectF circle(centre - QPointF(radius, radius), QSizeF(stepIndicatorSize, stepIndicatorSize));
    QColor from;
    QColor to;
    QColor outline = white(0.16);
    QColor glyph = white(0.88);
    if (index == current) {
        // The ring behind the circle: larger and brighter while the pulse runs.
        const qreal ring = ringDiameter * pulseScale() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(blue(), 0.24 * pulseOpacity()));
        painter.drawEllipse(centre, ring, ring);
        QRadialGradient glow(centre, radius + 8);
        // The glow's first stop sits at the circle's edge, so it fades from there to nothing 8 px
        // beyond.
        glow.setColorAt(radius / (radius + 8), withOpacity(blue(), 0.35));
        glow.setColorAt(1, withOpacity(blue(), 0));
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius + 8, radius + 8);
        from = withOpacity(blue(), 0.98);
        to = withOpacity(cyan(), 0.72);
        outline = white(0.35);
        glyph = white(0.96);
    } else if (index < current && needsAttention) {
        from = withOpacity(red(), 0.85);
        to = withOpacity(red(), 0.65);
        glyph = white();
    } else if (index < current) {
        from = withOpacity(green(), 0.9);
        to = withOpacity(green(), 0.72);
        glyph = white();
    } else {
        from = white(0.20);
        to = white(0.10);
    }
    painter.setPen(QPen(outline, 1));
    painter.setBrush(diagonal(circle, from, to));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    // Completed earlier steps show a checkmark; every other indicator shows its number, index + 1.
    if (index < current && !needsAttention) {
        const int size = 12;
        painter.drawPixmap(QRectF(centre - QPointF(size / 2.0, size / 2.0), QSizeF(size, size)),
                           GatewaySymbols::pixmap(GatewaySymbols::checkmark, glyph, size, devicePixelRatioF()),
                           QRectF());
        return;
    }
    painter.setFont(GatewayFonts::system(12, QFont::Bold));
    painter.setPen(glyph);
    painter.drawText(circle, Qt::AlignCenter, QString::number(index + 1));
}

void GatewaySetupStepRail::paintProgressBox(QPainter& painter, const QRectF& box) const
{
    painter.setPen(QPen(white(0.08), 1));
    painter.setBrush(white(0.05));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // 12 in from each side, matching the paddings counted in progressBoxHeight.
    const QRectF inner = box.adjusted(12, 12, -12, -12);
    painter.setFont(GatewayFonts::system(12, QFont::DemiBold));
    painter.setPen(white(0.72));
    // The text follows m_step at once, while the bar's width below follows the animated
    // m_shownIndex.
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                     progressText(GatewaySetupSteps::rawValue(m_step)));
    const QRectF bar(inner.left(), inner.top() + 16 + 8, inner.width(), 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.14));
    painter.drawRoundedRect(bar, 3, 3);
    const QRectF filled(bar.topLeft(), QSizeF(progressBarWidth(bar.width(), m_shownIndex), bar.height()));
    QLinearGradient gradient(filled.topLeft(), filled.topRight());
    gradient.setColorAt(0, withOpacity(blue(), 0.95));
    gradient.setColorAt(1, withOpacity(cyan(), 0.62));
    painter.setBrush(gradient);
    painter.drawRoundedRect(filled, 3, 3);
}

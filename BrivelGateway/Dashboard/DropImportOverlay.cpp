/*
 * Draws a dimmed rounded panel with a dashed gradient outline, an icon, a title and a fixed
 * message. One animation carries a progress value from 0 to 1, which drives both the opacity
 * effect and the painted scale. The card sets the content and asks for show or hide; the widget
 * shows itself before fading in and hides itself once a fade-out finishes.
 */
#include "BrivelGateway/Dashboard/DropImportOverlay.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 12;
constexpr qreal strokeWidth = 2;
constexpr int iconSize = 28;
constexpr qreal startScale = 0.98;

// A centred, word-wrapped label with no text yet, used for the title and the message.
QLabel* centredLabel(const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* made = dashboardLabel(QString(), font, color, parent);
    made->setAlignment(Qt::AlignCenter);
    made->setWordWrap(true);
    return made;
}

} // namespace

DropImportOverlay::DropImportOverlay(QWidget* parent)
    : QWidget(parent),
      m_icon(new QLabel(this)),
      m_title(centredLabel(GatewayFonts::system(15, QFont::Bold), Qt::white, this)),
      m_opacity(new QGraphicsOpacityEffect(this))
{
    // Mouse events pass through to the card beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Opacity starts at 0, matching a progress of 0.
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    column->addStretch(1);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFixedHeight(iconSize);
    column->addWidget(m_icon);
    m_title->setObjectName(QStringLiteral("dropOverlayTitle"));
    column->addWidget(m_title);
    auto* message = centredLabel(GatewayFonts::system(12, QFont::Medium), GatewayColors::white(0.84), this);
    message->setText(QStringLiteral("Uses the same pipeline as Manual Import"));
    column->addWidget(message);
    column->addStretch(1);

    m_transition.setDuration(int(transition.count()));
    m_transition.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
    // Hides only if the overlay is still meant to be hidden, so a show requested during a fade-out
    // is not undone when that fade-out ends.
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    // Stays hidden until the first setShown(true).
    hide();
}

void DropImportOverlay::setContent(const QString& icon, const QString& title, qreal dashPhase)
{
    // The icon is rendered at the device pixel ratio so it stays sharp on high-density screens.
    m_icon->setPixmap(GatewaySymbols::pixmap(icon, Qt::white, iconSize, devicePixelRatioF()));
    m_title->setText(title);
    m_dashPhase = dashPhase;
    update();
}

QString DropImportOverlay::title() const
{
    return m_title->text();
}

// Each change restarts the animation from the current progress, so reversing midway continues from
// where it is without jumping.
void DropImportOverlay::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        show();
    m_transition.stop();
    m_transition.setStartValue(m_progress);
    m_transition.setEndValue(shown ? 1.0 : 0.0);
    m_transition.start();
}

void DropImportOverlay::setProgress(qreal progress)
{
    m_progress = progress;
    m_opacity->setOpacity(progress);
    update();
}

void DropImportOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the stroke width so the outline is not clipped at the widget's edge.
    const QRectF area = QRectF(rect()).adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    // Progress 0 paints at 0.98 scale and progress 1 at full size, scaled about the panel's
    // centre.
    const qreal scale = startScale + (1 - startScale) * m_progress;
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());

    QPainterPath shape;
    shape.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(shape, GatewayColors::black(0.5));

    QLinearGradient outline(area.topLeft(), area.bottomRight());
    outline.setColorAt(0, GatewayColors::white(0.9));
    outline.setColorAt(0.5, GatewayColors::withOpacity(GatewayColors::cyan(), 0.85));
    outline.setColorAt(1, GatewayColors::white(0.9));
    QPen pen(QBrush(outline), strokeWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt measures dashes in pen widths: 8 on and 6 off.
    pen.setDashPattern({8 / strokeWidth, 6 / strokeWidth});
    // The phase is also in pen widths: 6 becomes 3, which shifts the pattern by one gap.
    pen.setDashOffset(m_dashPhase / strokeWidth);
    painter.strokePath(shape, pen);
}

#include "BrivelGateway/Dashboard/StorageUsageRing.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QConicalGradient>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal ringLineWidth = 9;
constexpr qreal discInset = 11;
constexpr int sweepMilliseconds = 300;

} // namespace

StorageUsageRing::StorageUsageRing(QWidget* parent) : QWidget(parent)
{
    m_sweep.setDuration(sweepMilliseconds);
    m_sweep.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_drawnFraction = value.toDouble();
        update();
    });
}

double StorageUsageRing::clampedFraction(double fraction)
{
    if (!(fraction > 0))   // also not a number
        return 0;
    return std::min(fraction, 1.0);
}

QString StorageUsageRing::ringPercentText(double fraction)
{
    const double shown = clampedFraction(fraction);
    if (shown > 0 && shown < 0.005)
        return QStringLiteral("<1%");   // some use, which "0%" would deny
    return QString::number(static_cast<qint64>(std::round(shown * 100))) + QLatin1Char('%');
}

void StorageUsageRing::setUsedFraction(double fraction)
{
    if (fraction == m_usedFraction || (std::isnan(fraction) && std::isnan(m_usedFraction)))
        return;
    m_usedFraction = fraction;
    m_sweep.stop();
    m_sweep.setStartValue(m_drawnFraction);
    m_sweep.setEndValue(clampedFraction(fraction));
    m_sweep.start();
    update();   // the text changes at once
}

void StorageUsageRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF frame((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // The stroke is centred on the circle, so the circle sits half a line inside the frame.
    const QRectF circle = frame.adjusted(ringLineWidth / 2, ringLineWidth / 2, -ringLineWidth / 2, -ringLineWidth / 2);

    painter.setPen(QPen(GatewayColors::white(0.2), ringLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawEllipse(circle);

    const double drawn = clampedFraction(m_drawnFraction);
    if (drawn > 0) {
        // Starts at the top and runs clockwise, as the arc does.
        QConicalGradient gradient(circle.center(), 90);
        gradient.setColorAt(0, GatewayColors::white(0.96));
        gradient.setColorAt(0.5, GatewayColors::white(0.74));
        gradient.setColorAt(1, GatewayColors::white(0.9));
        // Qt's conical gradient turns counter-clockwise: mirror it so its stops follow the arc.
        painter.save();
        painter.translate(circle.center());
        painter.scale(-1, 1);
        painter.translate(-circle.center());
        painter.setPen(QPen(QBrush(gradient), ringLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // From the top, clockwise once mirrored: a positive span in the mirrored frame.
        // At least a short stroke, so that some use never looks like none.
        constexpr int leastSpan = 4 * 16;
        painter.drawArc(circle, 90 * 16, std::max(static_cast<int>(std::round(drawn * 360 * 16)), leastSpan));
        painter.restore();
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(GatewayColors::black(0.14));
    painter.drawEllipse(frame.adjusted(discInset, discInset, -discInset, -discInset));

    const QFont percentFont = GatewayFonts::system(13, QFont::Bold);
    const QFont usedFont = GatewayFonts::system(9, QFont::Medium);
    const QFontMetrics percentMetrics(percentFont);
    const QFontMetrics usedMetrics(usedFont);
    const qreal textHeight = percentMetrics.height() + 1 + usedMetrics.height();
    const qreal top = frame.center().y() - textHeight / 2;
    painter.setFont(percentFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(frame.left(), top, frame.width(), percentMetrics.height()), Qt::AlignCenter, percentText());
    painter.setFont(usedFont);
    painter.setPen(GatewayColors::white(0.78));
    painter.drawText(QRectF(frame.left(), top + percentMetrics.height() + 1, frame.width(), usedMetrics.height()),
                     Qt::AlignCenter, QStringLiteral("Used"));
}

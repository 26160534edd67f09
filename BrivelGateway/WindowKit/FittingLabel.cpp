#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// How much narrower each step of shrinking makes the font, as a share of its full size.
constexpr qreal shrinkStep = 0.02;

} // namespace

FittingLabel::FittingLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont FittingLabel::fittedFont(int width) const
{
    const QFont full = font();
    const qreal fullSize = full.pixelSize() > 0 ? full.pixelSize() : full.pointSizeF();
    const auto scaled = [&](qreal scale) {
        QFont tried = full;
        if (full.pixelSize() > 0)
            tried.setPixelSize(std::max(1, qRound(scale * fullSize)));
        else
            tried.setPointSizeF(scale * fullSize);
        if (m_tightens && scale < 1.0)
            tried.setLetterSpacing(QFont::PercentageSpacing, 100.0 - (1.0 - scale) * 10.0);
        return tried;
    };
    // From the full size down in small steps; the least size, when nothing larger fits, is the
    // one the text is then shortened in.
    for (qreal scale = 1.0; scale > m_minimumScale; scale -= shrinkStep) {
        const QFont tried = scaled(scale);
        // Fits as the text is drawn: eliding measures a little more than the advance does.
        if (elided(QFontMetrics(tried), width) == text())
            return tried;
    }
    return scaled(m_minimumScale);
}

QString FittingLabel::fittedText(int width) const
{
    return elided(QFontMetrics(fittedFont(width)), width);
}

QString FittingLabel::elided(const QFontMetrics& metrics, int width) const
{
    const QString full = text();
    if (m_keptLead > 0 && m_keptLead < full.size()) {
        const QString lead = full.left(m_keptLead);
        const int rest = width - metrics.horizontalAdvance(lead);
        if (rest >= metrics.horizontalAdvance(QStringLiteral("…")))
            return lead + metrics.elidedText(full.mid(m_keptLead), m_elideMode, rest);
    }
    return metrics.elidedText(full, m_elideMode, width);
}

QSize FittingLabel::minimumSizeHint() const
{
    // As narrow as an ellipsis; as high as the full font.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

void FittingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setFont(fittedFont(area.width()));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, fittedText(area.width()));
}

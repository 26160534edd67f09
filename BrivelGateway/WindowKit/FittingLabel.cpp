#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <numeric>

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
    if (metrics.horizontalAdvance(full) <= width || m_giveWay.isEmpty())
        return metrics.elidedText(full, m_elideMode, width);
    // The text cut into the stretches that give way and the pieces between them, in order.
    struct Piece {
        QString text;
        int giveWay = -1;   // which stretch, or -1 for a piece kept whole
    };
    QList<Piece> pieces;
    qsizetype at = 0;
    QList<int> order(m_giveWay.size());
    std::iota(order.begin(), order.end(), 0);
    QList<int> byPosition = order;
    std::sort(byPosition.begin(), byPosition.end(),
              [this](int a, int b) { return m_giveWay.at(a).start < m_giveWay.at(b).start; });
    for (const int index : byPosition) {
        const GiveWay& stretch = m_giveWay.at(index);
        if (stretch.start < at || stretch.start + stretch.length > full.size())
            return metrics.elidedText(full, m_elideMode, width);   // overlapping or outside: no stretches
        pieces.append({full.mid(at, stretch.start - at)});
        pieces.append({full.mid(stretch.start, stretch.length), index});
        at = stretch.start + stretch.length;
    }
    pieces.append({full.mid(at)});
    const auto joined = [&pieces] {
        QString made;
        for (const Piece& piece : pieces)
            made += piece.text;
        return made;
    };
    for (const int index : order) {
        for (Piece& piece : pieces) {
            if (piece.giveWay != index)
                continue;
            const int others = metrics.horizontalAdvance(joined()) - metrics.horizontalAdvance(piece.text);
            const int room = std::max(width - others, metrics.horizontalAdvance(QStringLiteral("…")));
            piece.text = metrics.elidedText(piece.text, m_giveWay.at(index).mode, room);
            if (piece.text.isEmpty())
                piece.text = QStringLiteral("…");
        }
        if (metrics.horizontalAdvance(joined()) <= width)
            return joined();
    }
    return metrics.elidedText(joined(), m_elideMode, width);
}

QSize FittingLabel::minimumSizeHint() const
{
    // As narrow as an ellipsis; as high as the full font.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

bool FittingLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QLabel::event(event);
    if (fittedText(contentsRect().width()) == text()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this, rect());
    }
    return true;
}

void FittingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setFont(fittedFont(area.width()));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, fittedText(area.width()));
}

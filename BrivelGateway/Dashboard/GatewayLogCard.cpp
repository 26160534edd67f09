/*
 * Lays out one log row as a card for a given width and draws it. The constructor places every text
 * and badge capsule once, as rectangles relative to the card, moving a y cursor down from the
 * header row through the detail lines to the details and the error; paint only replays those
 * records. The delegate builds a fresh card for each paint and each size hint, so both see the
 * same layout for the same width.
 */
#include "BrivelGateway/Dashboard/GatewayLogCard.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Dashboard/GatewayLogListModel.h"
#include "BrivelGateway/Dashboard/GatewayLogRowText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr int inset = 12;
constexpr int lineSpacing = 8;
constexpr int headerSpacing = 8;
constexpr int minimumActionGap = 8;
constexpr int detailSpacing = 4;
constexpr int badgePaddingX = 7;
constexpr int badgePaddingY = 3;
constexpr qreal cornerRadius = 10;
constexpr int detailsMaxLines = 3;
constexpr int errorMaxLines = 2;

} // namespace

QStringList GatewayLogCard::wrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0)
        return lines;
    // Line ends inside a text (a server's message) break the line, as they would in a label.
    QString laidOut = text;
    // QTextLayout breaks at a line separator but not at a plain line feed; the separators are
    // taken out of each line again below.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        // Only the line at index maxLines - 1 can cut the text: when more follows it, everything
        // from its start is joined with spaces and elided. With maxLines 2 and text needing four
        // lines, the result is the first line, then lines two to four squeezed into one ending in
        // an ellipsis.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < laidOut.size()) {
            QString rest = laidOut.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // When the whole text fits, the loop ends with the layout, so fewer than maxLines lines
        // can come back.
        QString shown = laidOut.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        lines.append(shown);
    }
    layout.endLayout();
    return lines;
}

GatewayLogCard::GatewayLogCard(const GatewayLogRow& row, int width) : m_width(width)
{
    const GatewayLogEvent& event = row.event;
    // inner is the room between the side insets, one pixel at least; inset + inner is the right
    // edge of the content.
    const int inner = std::max(width - 2 * inset, 1);
    int y = inset;

    // Time, the three badges and, at the trailing edge, the action.
    const QFont timeFont = GatewayFonts::system(11, QFont::Medium);
    const QFont badgeFont = GatewayFonts::system(10, QFont::Bold);
    const QFont actionFont = GatewayFonts::system(12, QFont::DemiBold);
    const QFontMetrics timeMetrics(timeFont);
    const QFontMetrics badgeMetrics(badgeFont);
    const QFontMetrics actionMetrics(actionFont);
    const int badgeHeight = badgeMetrics.height() + 2 * badgePaddingY;
    const int headerHeight = std::max({timeMetrics.height(), badgeHeight, actionMetrics.height()});
    // Reads y by reference, which still holds the header's top while the header is laid out.
    const auto centred = [&](int height) { return y + (headerHeight - height) / 2; };
    int x = inset;
    const QString time = GatewayLogRowText::timeText(event.timestamp);
    const int timeWidth = timeMetrics.horizontalAdvance(time);
    m_texts.append({time, timeFont, GatewayColors::white(0.78), QRect(x, centred(timeMetrics.height()), timeWidth,
                                                                       timeMetrics.height())});
    x += timeWidth + headerSpacing;
    for (const GatewayLogRowText::Badge& badge : GatewayLogRowText::badges(event)) {
        const int textWidth = badgeMetrics.horizontalAdvance(badge.text);
        // The text's rectangle is the capsule less its padding, so the text sits inside the fill.
        const QRect capsule(x, centred(badgeHeight), textWidth + 2 * badgePaddingX, badgeHeight);
        m_badges.append({capsule, badge.fill});
        m_texts.append({badge.text, badgeFont, Qt::white,
                        capsule.adjusted(badgePaddingX, badgePaddingY, -badgePaddingX, -badgePaddingY)});
        x = capsule.right() + 1 + headerSpacing;
    }
    // The action takes minimumActionGap in place of the last header spacing and all the width left
    // up to the right edge, drawn right-aligned and elided; for a 300-pixel card with x at 200
    // after the badges, that is 288 - 200 = 88 pixels, and zero when nothing is left.
    const int actionLeft = x - headerSpacing + minimumActionGap;
    const int actionRoom = std::max(inset + inner - actionLeft, 0);
    const QString action = actionMetrics.elidedText(event.action.rawValue(), Qt::ElideRight, actionRoom);
    m_texts.append({action, actionFont, Qt::white,
                    QRect(actionLeft, centred(actionMetrics.height()), actionRoom, actionMetrics.height()), true});
    y += headerHeight;

    // Detail lines: a label and its value, the value broken over as many lines as it needs.
    const QFont labelFont = GatewayFonts::system(10, QFont::DemiBold);
    const QFont valueFont = GatewayFonts::system(10, QFont::Medium);
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    for (const GatewayLogRowText::DetailLine& detail : GatewayLogRowText::detailLines(event)) {
        y += lineSpacing;
        const int labelWidth = labelMetrics.horizontalAdvance(detail.label);
        const int valueLeft = inset + labelWidth + detailSpacing;
        const int valueWidth = std::max(inset + inner - valueLeft, 1);
        // A value is never cut: it gets as many lines as the width right of the label needs.
        const QStringList lines =
            wrappedLines(detail.value, valueFont, valueWidth, std::numeric_limits<int>::max());
        const int valueHeight = static_cast<int>(lines.size()) * valueMetrics.height();
        const int height = std::max(labelMetrics.height(), valueHeight);
        // Label and value block are each centred in the row, which is as tall as the taller of
        // them: beside three value lines of 13 pixels, a 13-pixel label sits 13 pixels down a
        // 39-pixel row.
        m_texts.append({detail.label, labelFont, GatewayColors::white(0.5),
                        QRect(inset, y + (height - labelMetrics.height()) / 2, labelWidth, labelMetrics.height())});
        int lineTop = y + (height - valueHeight) / 2;
        for (const QString& line : lines) {
            m_texts.append({line, valueFont, GatewayColors::white(0.82),
                            QRect(valueLeft, lineTop, valueWidth, valueMetrics.height())});
            lineTop += valueMetrics.height();
        }
        y += height;
    }

    // The details and the error, each cut after a few lines.
    const auto addBlock = [&](const QString& text, const QFont& font, const QColor& color, int maxLines) {
        // An empty block adds no spacing, so the card ends right after the lines above it.
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(font);
        y += lineSpacing;
        for (const QString& line : wrappedLines(text, font, inner, maxLines)) {
            m_texts.append({line, font, color, QRect(inset, y, inner, metrics.height())});
            y += metrics.height();
        }
    };
    addBlock(GatewayLogRowText::detailsText(event), GatewayFonts::system(11, QFont::Medium), GatewayColors::white(0.8),
             detailsMaxLines);
    addBlock(GatewayLogRowText::errorText(event), GatewayFonts::system(11, QFont::DemiBold),
             GatewayColors::withOpacity(GatewayColors::red(), 0.92), errorMaxLines);
    m_height = y + inset;
}

void GatewayLogCard::paint(QPainter& painter, QPoint topLeft) const
{
    painter.save();
    painter.translate(topLeft);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel offset and one pixel less in size keep the one-pixel outline wholly inside
    // the card's width and height.
    card.addRoundedRect(QRectF(0.5, 0.5, m_width - 1, m_height - 1), cornerRadius, cornerRadius);
    painter.fillPath(card, GatewayColors::white(0.05));
    painter.setPen(QPen(GatewayColors::white(0.08), 1));
    painter.drawPath(card);
    // Capsules go first so badge texts are drawn over their fills; a radius of half the height
    // rounds the ends fully.
    for (const Capsule& badge : m_badges) {
        QPainterPath capsule;
        capsule.addRoundedRect(badge.rect, badge.rect.height() / 2.0, badge.rect.height() / 2.0);
        painter.fillPath(capsule, badge.fill);
    }
    for (const Text& text : m_texts) {
        painter.setFont(text.font);
        painter.setPen(text.color);
        painter.drawText(text.rect, Qt::TextSingleLine | Qt::AlignVCenter | (text.alignRight ? Qt::AlignRight : Qt::AlignLeft),
                         text.text);
    }
    painter.restore();
}

QStringList GatewayLogCard::texts() const
{
    QStringList texts;
    for (const Text& text : m_texts)
        texts.append(text.text);
    return texts;
}

void GatewayLogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const GatewayLogListModel*>(index.model());
    if (!model)
        return;
    // Nothing of the layout is kept between paints: each call lays the row out again at the item's
    // width.
    GatewayLogCard(model->row(index.row()), option.rect.width()).paint(*painter, option.rect.topLeft());
}

QSize GatewayLogRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const GatewayLogListModel*>(index.model());
    if (!model)
        return {};
    // The same layout at the same width as paint, so the size given is the size drawn.
    return {option.rect.width(), GatewayLogCard(model->row(index.row()), option.rect.width()).height()};
}

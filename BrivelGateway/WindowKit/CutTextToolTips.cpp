/*
 * On each tooltip request, decides whether a cell's text is cut by asking the view's style for the
 * cell's text rectangle and eliding the text to fit it; the full text shows only when it is cut. A
 * cell with its own ToolTipRole data, and any other help event, keeps the default handling.
 */
#include "BrivelGateway/WindowKit/CutTextToolTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

bool CutTextToolTips::isCut(const QAbstractItemView& view, const QStyleOptionViewItem& option)
{
    const QStyle* style = view.style();
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    // The style keeps this margin on either side of a cell's text, and elides to what is left.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int room = textArea.width() - 2 * margin;
    const bool elided = option.fontMetrics.elidedText(option.text, Qt::ElideRight, room) != option.text;
    // The text is also cut when the cell runs past the viewport's edge, for example a 300-wide
    // cell of which only 180 pixels are in view.
    const QRect visible = option.rect.intersected(view.viewport()->rect());
    return elided || visible.width() < option.rect.width();
}

bool CutTextToolTips::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !view || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem cell = option;
    // initStyleOption takes the cell's text and font from the index's data, so the check measures
    // what the cell draws.
    initStyleOption(&cell, index);
    if (cell.text.isEmpty() || !isCut(*view, cell)) {
        QToolTip::hideText();
        // Returning true stops the default tooltip, and hideText removes one still showing from
        // another cell.
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), cell.text, view->viewport(), option.rect);
    return true;
}

#pragma once

#include <QStyledItemDelegate>

// A table's cells drawn as usual, and a cell whose text the table cuts (shortened with an ellipsis, or
// running past the visible part of the table) shows its whole text as a tooltip; a cell shown whole
// has none.
class CutTextToolTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // Whether the cell's text is shown cut in that view.
    static bool isCut(const QAbstractItemView& view, const QStyleOptionViewItem& option);
};

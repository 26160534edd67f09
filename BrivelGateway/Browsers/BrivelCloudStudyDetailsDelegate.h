#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

// The Details button of a cloud study row, painted: a rounded blue box with "Details", dimmed for a
// row that cannot be opened. The screen takes the clicks on it before the table's selection sees them.
class BrivelCloudStudyDetailsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a row's button sits in its cell, for drawing and for finding the row under the mouse.
    static QRectF buttonBox(const QRect& cell, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

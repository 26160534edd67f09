#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPersistentModelIndex>

class QAbstractItemDelegate;
class QAbstractItemModel;

// A vertical list of variable-height items that lays out only what is in view, so a list of a
// hundred thousand items scrolls as easily as one of ten: each item's height is asked of the delegate
// when the item comes near the view and kept until the width or the model changes. Scrolling is by
// pixels; the scroll bar counts items. After a reset the item that was at the top stays there when
// it is still listed (Qt::UserRole holds an item's identity).
class GatewayLogListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    GatewayLogListView(QAbstractItemModel& model, QAbstractItemDelegate& delegate, QWidget* parent = nullptr);

    static constexpr int itemSpacing = 10;
    static constexpr int verticalInset = 2;

    // The first item in view and how far its top lies above the view's top.
    int topItem() const { return m_topItem; }
    int topOffset() const { return m_topOffset; }
    // Scrolls by pixels (down for positive); stops at either end.
    void scrollByPixels(int pixels);
    void scrollToItem(int item);
    // The items painted in the view now, top to bottom.
    QList<int> visibleItems() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int itemCount() const;
    int itemHeight(int item) const;
    int contentWidth() const;
    // The top item and offset at which the last item's bottom meets the view's bottom.
    std::pair<int, int> lastTop() const;
    void clampTop();
    void syncScrollBar();
    void rememberTop();
    void restoreTop();

    QAbstractItemModel& m_model;
    QAbstractItemDelegate& m_delegate;
    int m_topItem = 0;
    int m_topOffset = 0;   // pixels of the top item (or of the inset above the first) above the view
    mutable QHash<int, int> m_heights;
    QVariant m_topIdentity;
    bool m_syncingScrollBar = false;
};

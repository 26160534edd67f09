/*
 * Scrolls items of varying height drawn by a delegate, keeping its place by item: the top item and
 * how many pixels of its slot (its height plus the space above it) lie above the view fix what is
 * shown, and the scroll bar's value is the top item's index. Heights come from the delegate's size
 * hint at the viewport's width and are cached until the width or the model changes. Each move
 * clamps the place so the list's end never rises above the bottom, then resyncs the scroll bar.
 */
#include "BrivelGateway/Dashboard/GatewayLogListView.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int wheelStepPixels = 40;   // one notch of a wheel without pixel deltas

} // namespace

GatewayLogListView::GatewayLogListView(QAbstractItemModel& model, QAbstractItemDelegate& delegate, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model), m_delegate(delegate)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A thin light bar that suits the dark window, whatever the desktop's style.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 56); border-radius: 4px; min-height: 28px;"
        " margin: 0 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::WheelFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The top item's id is read while the old rows are still there and looked for among the new
    // ones once the reset is done.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, &GatewayLogListView::rememberTop);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &GatewayLogListView::restoreTop);
    // Other changes than a reset (this view's own models only reset) keep the top item's place.
    const auto relayout = [this] {
        m_heights.clear();
        clampTop();
        syncScrollBar();
        viewport()->update();
    };
    connect(&m_model, &QAbstractItemModel::dataChanged, this, relayout);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, relayout);
    syncScrollBar();
}

int GatewayLogListView::itemCount() const
{
    return m_model.rowCount();
}

int GatewayLogListView::contentWidth() const
{
    return viewport()->width();
}

int GatewayLogListView::itemHeight(int item) const
{
    // Cached by item index, so anything that moves or resizes items must clear m_heights.
    const auto known = m_heights.constFind(item);
    if (known != m_heights.constEnd())
        return *known;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, contentWidth(), 0);
    const int height = m_delegate.sizeHint(option, m_model.index(item, 0)).height();
    m_heights.insert(item, height);
    return height;
}

std::pair<int, int> GatewayLogListView::lastTop() const
{
    // Walks up from the end until the items fill the view.
    const int count = itemCount();
    // Takes slots off the room, from the last item up, until one does not fit: that item is the
    // last top, with the overflowing part as its offset. With a 500-pixel viewport, verticalInset
    // and itemSpacing of 10 and items 100 high, room goes 490, 380, 270, 160, 50, and item count -
    // 5 becomes the top at offset 60.
    int room = viewport()->height() - verticalInset;
    for (int item = count - 1; item >= 0; --item) {
        const int height = itemHeight(item) + (item > 0 ? itemSpacing : verticalInset);
        if (height >= room)
            return {item, height - room};
        room -= height;
    }
    return {0, 0};
}

void GatewayLogListView::clampTop()
{
    const int count = itemCount();
    if (count == 0) {
        m_topItem = 0;
        m_topOffset = 0;
        return;
    }
    m_topItem = std::clamp(m_topItem, 0, count - 1);
    m_topOffset = std::max(m_topOffset, 0);
    const auto [lastItem, lastOffset] = lastTop();
    // Further down, empty space would show below the last item.
    if (m_topItem > lastItem || (m_topItem == lastItem && m_topOffset > lastOffset)) {
        m_topItem = lastItem;
        m_topOffset = lastOffset;
    }
}

void GatewayLogListView::syncScrollBar()
{
    // The flag keeps the changes below from being taken in scrollContentsBy as a move by the user.
    m_syncingScrollBar = true;
    QScrollBar* bar = verticalScrollBar();
    const auto [lastItem, lastOffset] = itemCount() > 0 ? lastTop() : std::pair{0, 0};
    // One more step when the last top has an offset, so the bar's end reaches the bottom: that
    // value is clamped back to the last top.
    bar->setRange(0, lastItem + (lastOffset > 0 ? 1 : 0));
    bar->setPageStep(std::max(1, static_cast<int>(visibleItems().size()) - 1));
    bar->setSingleStep(1);
    bar->setValue(m_topItem);
    m_syncingScrollBar = false;
}

void GatewayLogListView::scrollContentsBy(int, int)
{
    if (m_syncingScrollBar)
        return;
    // The scroll bar was moved by the user: its value is the top item.
    m_topItem = verticalScrollBar()->value();
    m_topOffset = 0;
    clampTop();
    syncScrollBar();
    viewport()->update();
}

void GatewayLogListView::scrollByPixels(int pixels)
{
    // The space above an item (the inset for the first, the spacing for the others) belongs to it.
    const auto slot = [this](int item) { return itemHeight(item) + (item > 0 ? itemSpacing : verticalInset); };
    if (itemCount() == 0)
        return;
    // The loops carry the offset into neighbouring slots: top item 3 at offset 20, scrolled by
    // -50, becomes item 2 at its slot's height less 30.
    m_topOffset += pixels;
    while (m_topOffset < 0 && m_topItem > 0) {
        --m_topItem;
        m_topOffset += slot(m_topItem);
    }
    while (m_topItem < itemCount() - 1 && m_topOffset >= slot(m_topItem)) {
        m_topOffset -= slot(m_topItem);
        ++m_topItem;
    }
    // Only a negative offset on the first item or one past the last item's slot is left; clampTop
    // bounds both.
    clampTop();
    syncScrollBar();
    viewport()->update();
}

void GatewayLogListView::scrollToItem(int item)
{
    m_topItem = item;
    m_topOffset = 0;
    clampTop();
    syncScrollBar();
    viewport()->update();
}

QList<int> GatewayLogListView::visibleItems() const
{
    QList<int> items;
    const int count = itemCount();
    int y = -m_topOffset;
    // Same walk as paintEvent; an item counts once any part of it lies below the view's top edge.
    for (int item = m_topItem; item < count && y < viewport()->height(); ++item) {
        y += item > 0 ? itemSpacing : verticalInset;
        const int height = itemHeight(item);
        if (y + height > 0)
            items.append(item);
        y += height;
    }
    return items;
}

void GatewayLogListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    option.initFrom(this);
    const int count = itemCount();
    int y = -m_topOffset;
    // Starting at minus the offset puts the scrolled-past part of the top slot above the view;
    // drawing stops at the first item starting below it.
    for (int item = m_topItem; item < count && y < viewport()->height(); ++item) {
        y += item > 0 ? itemSpacing : verticalInset;
        const int height = itemHeight(item);
        option.rect = QRect(0, y, contentWidth(), height);
        m_delegate.paint(&painter, option, m_model.index(item, 0));
        y += height;
    }
}

void GatewayLogListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_heights.clear();   // heights follow the width
    clampTop();
    syncScrollBar();
}

void GatewayLogListView::wheelEvent(QWheelEvent* event)
{
    // A pixel delta is used as given; else an angle delta of 120, one notch, moves
    // wheelStepPixels. Both are negated, a positive delta meaning upward.
    const int pixels = !event->pixelDelta().isNull() ? -event->pixelDelta().y()
                                                       : -event->angleDelta().y() * wheelStepPixels / 120;
    scrollByPixels(pixels);
    event->accept();
}

void GatewayLogListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        scrollByPixels(wheelStepPixels);
        break;
    case Qt::Key_Up:
        scrollByPixels(-wheelStepPixels);
        break;
    case Qt::Key_PageDown:
        // One wheel step less than the view's height, so a strip of what was shown stays in view.
        scrollByPixels(viewport()->height() - wheelStepPixels);
        break;
    case Qt::Key_PageUp:
        scrollByPixels(-(viewport()->height() - wheelStepPixels));
        break;
    case Qt::Key_Home:
        scrollToItem(0);
        break;
    case Qt::Key_End:
        // An index past the last is pulled by clampTop to the last top, showing the end.
        scrollToItem(itemCount());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void GatewayLogListView::rememberTop()
{
    // At the very top the list stays at the top, so newer items come into view.
    const bool atTop = m_topItem == 0 && m_topOffset == 0;
    m_topIdentity = itemCount() > 0 && !atTop ? m_model.index(m_topItem, 0).data(Qt::UserRole) : QVariant();
}

void GatewayLogListView::restoreTop()
{
    m_heights.clear();
    int item = 0;
    int offset = 0;
    if (m_topIdentity.isValid()) {
        // Linear, but only once per reset.
        for (int candidate = 0; candidate < itemCount(); ++candidate) {
            if (m_model.index(candidate, 0).data(Qt::UserRole) == m_topIdentity) {
                item = candidate;
                // The old offset is kept and bounded by clampTop; when the id is gone the list
                // goes to the top.
                offset = m_topOffset;
                break;
            }
        }
    }
    m_topItem = item;
    m_topOffset = offset;
    clampTop();
    syncScrollBar();
    viewport()->update();
}

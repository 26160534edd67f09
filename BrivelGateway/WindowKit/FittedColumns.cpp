/*
 * Keeps chosen table columns as wide as their contents, within the viewport width that the other
 * columns leave. fit takes each other visible column's width from the viewport width, counting a
 * stretching column at its least width. Then share caps the chosen columns' wanted widths so their
 * sum fits. Fitting runs on construction, on each viewport resize through the event filter, and on
 * model resets, layout changes, inserted rows and data changes. The object is parented to the
 * table, so it is deleted with it.
 */
#include "BrivelGateway/WindowKit/FittedColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <numeric>

FittedColumns::FittedColumns(QTableView& table, QList<int> columns)
    : QObject(&table), m_table(table), m_columns(std::move(columns))
{
    QHeaderView* header = m_table.horizontalHeader();
    for (const int column : m_columns)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    m_table.viewport()->installEventFilter(this);
    // The model is read once here, so the table must already have its model when this object is
    // made.
    QAbstractItemModel* model = m_table.model();
    connect(model, &QAbstractItemModel::modelReset, this, &FittedColumns::fit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FittedColumns::fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FittedColumns::fit);
    connect(model, &QAbstractItemModel::dataChanged, this, &FittedColumns::fit);
    fit();
}

// For example, wanted {300, 80}, floors {60, 60} and room 250 settle on cap 170, giving {170, 80}.
// When even the floors exceed the room, cap 0 leaves every column at its floor.
QList<int> FittedColumns::share(const QList<int>& wanted, const QList<int>& floors, int room)
{
    const auto widthsUnder = [&](int cap) {
        QList<int> widths;
        for (qsizetype i = 0; i < wanted.size(); ++i)
            widths << std::max(floors.value(i), std::min(wanted[i], cap));
        return widths;
    };
    const auto total = [](const QList<int>& widths) { return std::accumulate(widths.cbegin(), widths.cend(), 0); };
    // The largest cap whose widths fit, found by halving: widths grow with the cap.
    int low = 0;
    // Caps range from 0 to the widest wanted width; at the top, every column gets all it wants.
    int high = wanted.isEmpty() ? 0 : *std::max_element(wanted.cbegin(), wanted.cend());
    while (low < high) {
        // Rounding the midpoint up makes low = cap always move, so the loop ends: with low 4 and
        // high 5 it tries 5.
        const int cap = (low + high + 1) / 2;
        if (total(widthsUnder(cap)) <= room)
            low = cap;
        else
            high = cap - 1;
    }
    return widthsUnder(low);
}

void FittedColumns::fit()
{
    const QHeaderView* header = m_table.horizontalHeader();
    int room = m_table.viewport()->width();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column) || m_columns.contains(column))
            continue;
        const bool stretchesLast = header->stretchLastSection() && column == header->count() - 1;
        const bool stretches = stretchesLast || header->sectionResizeMode(column) == QHeaderView::Stretch;
        // A stretching column keeps its title; the last one also the header's default width, below
        // which the header does not stretch it.
        const int least = std::max({header->minimumSectionSize(), header->sectionSizeHint(column),
                                    stretchesLast ? header->defaultSectionSize() : 0});
        room -= stretches ? least : header->sectionSize(column);
    }
    QList<int> wanted;
    QList<int> floors;
    for (const int column : m_columns) {
        const int title = header->sectionSizeHint(column);
        const QAbstractItemView& view = m_table;   // where the width of a column's texts is public
        // The wanted width is the wider of the widest cell and the title; the floor keeps the
        // title and the header's least section size.
        wanted << std::max(view.sizeHintForColumn(column), title);
        floors << std::max(header->minimumSectionSize(), title);
    }
    const QList<int> widths = share(wanted, floors, room);
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_table.horizontalHeader()->resizeSection(m_columns[i], widths[i]);
}

bool FittedColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table.viewport() && event->type() == QEvent::Resize)
        fit();
    // Passes every event on, so the viewport still handles its own resizes.
    return QObject::eventFilter(watched, event);
}

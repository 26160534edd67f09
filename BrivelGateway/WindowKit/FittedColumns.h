#pragma once

#include <QList>
#include <QObject>

class QTableView;

// Columns of a table that take the width of their texts, as long as the table has the room: when it
// has not, the widest of them give way first, down to one width for all that are cut, so that the
// narrow columns beside them (an accession, a date) stay whole and in view. Columns of a fixed width
// keep it; a stretching column keeps at least the width of its title. Fitted again when the table
// changes size and when its rows change; the user can still resize each column.
class FittedColumns : public QObject {
    Q_OBJECT
public:
    FittedColumns(QTableView& table, QList<int> columns);

    // The widths of columns that want `wanted` in `room`: each its wanted width, but none above one
    // cap chosen as large as fits, and none below its floor.
    static QList<int> share(const QList<int>& wanted, const QList<int>& floors, int room);

    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& m_table;
    QList<int> m_columns;
};

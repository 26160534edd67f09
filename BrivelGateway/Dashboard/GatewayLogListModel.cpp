/*
 * Keeps its own copies of the view model's filtered rows and of the indexes into them, so a view
 * reads unchanged data between resets; row maps an item through the indexes into the copied rows.
 */
#include "BrivelGateway/Dashboard/GatewayLogListModel.h"

#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"

#include <algorithm>

GatewayLogListModel::GatewayLogListModel(GatewayLogsViewModel& logs, QObject* parent)
    : QAbstractListModel(parent), m_logs(logs)
{
    connect(&m_logs, &GatewayLogsViewModel::filtersApplied, this, &GatewayLogListModel::follow);
    // Takes what is filtered already, so the list is filled before any filter is next applied.
    follow();
}

int GatewayLogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_indexes.size());
}

QVariant GatewayLogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_indexes.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row(index.row()).event.action.rawValue();
    case Qt::UserRole:
        return row(index.row()).id;
    default:
        return {};
    }
}

int GatewayLogListModel::itemWithId(const QString& id) const
{
    for (qsizetype item = 0; item < m_indexes.size(); ++item) {
        if (row(static_cast<int>(item)).id == id)
            return static_cast<int>(item);
    }
    return -1;
}

void GatewayLogListModel::follow()
{
    const QList<GatewayLogRow>& source = m_logs.filteredSource();
    const QList<qsizetype>& indexes = m_logs.filteredIndexes();
    // A refresh that found nothing new changes nothing on screen.
    const bool same = indexes.size() == m_indexes.size()
        && std::equal(indexes.cbegin(), indexes.cend(), m_indexes.cbegin(), [&](qsizetype a, qsizetype b) {
               return source[a].id == m_source[b].id;
           });
    // Equal means the same ids in the same order: the copies are still replaced, so row() returns
    // the new rows, but no reset is signalled, so a view has nothing to rebuild.
    if (same) {
        m_source = source;
        m_indexes = indexes;
        return;
    }
    beginResetModel();
    m_source = source;
    m_indexes = indexes;
    endResetModel();
}

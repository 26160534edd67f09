#pragma once

#include "BrivelGateway/Dashboard/GatewayLogReader.h"

#include <QAbstractListModel>
#include <QList>

class GatewayLogsViewModel;

// The log viewer's filtered rows as a list for a view: one item per row that passes the filters,
// newest first. It follows the log model each time the filters are applied, and resets only when
// what it lists has changed.
class GatewayLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit GatewayLogListModel(GatewayLogsViewModel& logs, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The row's id under Qt::UserRole, its action under Qt::DisplayRole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const GatewayLogRow& row(int item) const { return m_source[m_indexes[item]]; }
    // The first item showing the row with this id; -1 when none does.
    int itemWithId(const QString& id) const;

private:
    void follow();

    GatewayLogsViewModel& m_logs;
    QList<GatewayLogRow> m_source;
    QList<qsizetype> m_indexes;
};

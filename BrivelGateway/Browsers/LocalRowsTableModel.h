#pragma once

#include "BrivelGateway/Browsers/LocalRowsViewModel.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

// The rows a local screen's view model shows, as a table: one row per filtered row, the columns'
// texts as they are, and a click on a column header sorting the view model by that column's key.
class LocalRowsTableModelBase : public QAbstractTableModel {
public:
    // Widths: 0 leaves the column to share what the fixed ones leave, unless it fits its texts: what
    // tells whose study a row is shows whole while there is room, and gives way, widest first, when
    // there is not; the columns that share take what is left.
    struct Width {
        int minimum = 0;
        int ideal = 0;
        int maximum = 0;
        bool fitsTexts = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    virtual QString idAt(int row) const = 0;
    virtual Width widthOf(int column) const = 0;
    // The column and direction of the view model's first sort key.
    virtual std::pair<int, Qt::SortOrder> sortIndicator() const = 0;
};

template <typename Row>
class LocalRowsTableModel final : public LocalRowsTableModelBase {
public:
    struct Column {
        QString title;
        std::function<QString(const Row&)> text;
        typename Row::Field sortField;
        Width width;
    };

    LocalRowsTableModel(LocalRowsViewModel<Row>& viewModel, std::vector<Column> columns, QObject* parent = nullptr)
        : LocalRowsTableModelBase(parent), m_viewModel(viewModel), m_columns(std::move(columns))
    {
        connect(&m_viewModel, &LocalTableViewModel::rowsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_viewModel.filteredRows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[size_t(index.column())].text(m_viewModel.filteredRows().at(index.row()));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && size_t(section) < m_columns.size())
            return m_columns[size_t(section)].title;
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter));
        return {};
    }
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || size_t(column) >= m_columns.size())
            return;
        const LocalSortKey<typename Row::Field> key{m_columns[size_t(column)].sortField, order};
        if (m_viewModel.sortOrder() != QList{key})
            m_viewModel.setSortOrder({key});
    }

    QString idAt(int row) const override
    {
        return row >= 0 && row < rowCount() ? m_viewModel.filteredRows().at(row).id : QString();
    }
    Width widthOf(int column) const override { return m_columns.at(size_t(column)).width; }
    std::pair<int, Qt::SortOrder> sortIndicator() const override
    {
        if (m_viewModel.sortOrder().isEmpty())
            return {-1, Qt::AscendingOrder};
        const auto& first = m_viewModel.sortOrder().first();
        for (size_t column = 0; column < m_columns.size(); ++column) {
            if (m_columns[column].sortField == first.field)
                return {int(column), first.order};
        }
        return {-1, Qt::AscendingOrder};
    }

private:
    LocalRowsViewModel<Row>& m_viewModel;
    std::vector<Column> m_columns;
};

#pragma once

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Browsers/LocalSortKey.h"
#include "BrivelGateway/Browsers/LocalTableViewModel.h"
#include "KorUtils/Concurrency/NextEmission.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

// A local view model over rows of one kind: the rows of the last load in the store's order, those a
// search leaves in the sort order, the load, and the deletion of rows by id. Texts sort as a file
// browser sorts names (by the user's locale, case-insensitive, runs of digits by their value), numbers
// by value; rows equal under every key keep the store's order. The derived class says how rows are
// read and deleted. Lives on the GUI thread.
template <typename Row>
class LocalRowsViewModel : public LocalTableViewModel {
public:
    using Field = typename Row::Field;
    using SortKey = LocalSortKey<Field>;

    const QList<Row>& allRows() const { return m_allRows; }
    const QList<Row>& filteredRows() const { return m_filteredRows; }
    qsizetype filteredCount() const override { return m_filteredRows.size(); }
    qsizetype allCount() const override { return m_allRows.size(); }
    const QList<SortKey>& sortOrder() const { return m_sortOrder; }
    // Sorts and filters again.
    void setSortOrder(QList<SortKey> order)
    {
        m_sortOrder = std::move(order);
        m_orderIsStale = true;
        applySearchAndSort();
    }

    QCoro::Task<> reload() override
    {
        if (m_isLoading) {
            m_reloadAgain = true;
            co_await nextEmission(static_cast<LocalTableViewModel*>(this), &LocalTableViewModel::reloaded);
            co_return;
        }
        m_isLoading = true;
        emit changed();
        QPointer<LocalTableViewModel> self(this);
        QThreadPool& workers = *m_services.workers;   // outlives the read: see LocalBrowserServices
        do {
            m_reloadAgain = false;
            auto load = [read = reader()] {
                Loaded loaded;
                loaded.rows = read();
                loaded.searchTexts.reserve(loaded.rows.size());
                for (const Row& row : loaded.rows)
                    loaded.searchTexts << row.searchText();
                return loaded;
            };
            std::optional<Loaded> loaded;
            try {
                loaded = co_await runOnWorker(workers, std::move(load));
            } catch (const std::exception& error) {
                Log::error(error);
            }
            if (!self)
                co_return;
            if (loaded) {
                m_allRows = std::move(loaded->rows);
                m_searchTexts = std::move(loaded->searchTexts);
                m_collationKeys.clear();
                m_orderIsStale = true;
                m_lastError.reset();
                m_lastUpdatedAt = m_services.clock();
            } else {
                // The rows shown stay: an unreadable store is not an empty one.
                m_lastError = loadFailedText();
            }
            applySearchAndSort();
        } while (m_reloadAgain);
        m_isLoading = false;
        emit changed();
        emit reloaded();
    }

    void applySearchAndSort() override
    {
        if (m_orderIsStale)
            sortAll();
        const QString query = m_searchText.trimmed().toLower();
        QList<Row> filtered;
        filtered.reserve(qsizetype(m_order.size()));
        for (const qsizetype index : m_order) {
            if (query.isEmpty() || m_searchTexts.at(index).contains(query))
                filtered << m_allRows.at(index);
        }
        m_filteredRows = std::move(filtered);
        emit rowsChanged();
    }

    // Deletes the given rows by their ids in one call of the store, refreshes the dashboard's figures
    // when any went, loads again and leaves the summary. Ignored while a deletion runs.
    QCoro::Task<> deleteRows(QList<Row> rows)
    {
        if (m_isDeleting)
            co_return;
        QStringList ids;
        for (const Row& row : rows)
            ids << row.id;
        if (ids.isEmpty()) {
            m_lastError = emptySelectionText();
            emit changed();
            co_return;
        }
        m_isDeleting = true;
        emit changed();
        QPointer<LocalTableViewModel> self(this);
        QThreadPool& workers = *m_services.workers;
        GatewayAppState& state = m_services.state;   // outlives this screen
        std::function<LocalDeleteResult()> remove = remover(ids);
        // A deletion the store could not save deleted nothing.
        LocalDeleteResult result{ids.size(), 0, ids.size()};
        try {
            result = co_await runOnWorker(workers, std::move(remove));
        } catch (const std::exception& error) {
            Log::error(error);
        }
        if (result.deleted > 0)
            state.refreshRecords();
        if (!self)
            co_return;
        co_await reload();
        if (!self)
            co_return;
        m_lastError = deletionSummary(result);   // after the reload, which clears the line
        m_isDeleting = false;
        emit changed();
    }

    QCoro::Task<bool> deleteRowsWithIDs(QSet<QString> ids) override
    {
        QList<Row> rows;
        for (const Row& row : m_allRows) {
            if (ids.contains(row.id))
                rows << row;
        }
        if (rows.isEmpty())
            co_return false;
        co_await deleteRows(std::move(rows));
        co_return true;
    }

protected:
    LocalRowsViewModel(LocalBrowserServices services, QString noun, QList<SortKey> sortOrder, QObject* parent)
        : LocalTableViewModel(std::move(services), std::move(noun), parent), m_sortOrder(std::move(sortOrder))
    {
    }

    // Reads the rows; runs on a worker, so it captures only what outlives it.
    virtual std::function<QList<Row>()> reader() const = 0;
    // Deletes the rows of these ids; runs on a worker, like the reader.
    virtual std::function<LocalDeleteResult()> remover(QStringList ids) const = 0;

private:
    struct Loaded {
        QList<Row> rows;
        QStringList searchTexts;
    };

    // The order of all rows under the sort order, kept until the rows or the order change.
    void sortAll()
    {
        m_order.resize(m_allRows.size());
        std::iota(m_order.begin(), m_order.end(), qsizetype(0));
        for (const SortKey& key : m_sortOrder) {
            if (Row::isText(key.field) && !m_collationKeys.contains(key.field))
                m_collationKeys.emplace(key.field, collationKeys(key.field));
        }
        std::stable_sort(m_order.begin(), m_order.end(), [this](qsizetype left, qsizetype right) {
            for (const SortKey& key : m_sortOrder) {
                const int compared = compare(key.field, left, right);
                if (compared != 0)
                    return key.order == Qt::AscendingOrder ? compared < 0 : compared > 0;
            }
            return false;
        });
        m_orderIsStale = false;
    }

    // The user's locale; in the C locale, where Qt orders by code point alone, English.
    static QLocale collationLocale()
    {
        const QLocale locale;
        return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    }

    std::vector<QCollatorSortKey> collationKeys(Field field) const
    {
        QCollator collator{collationLocale()};
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(m_allRows.size()));
        for (const Row& row : m_allRows)
            keys.push_back(collator.sortKey(row.text(field)));
        return keys;
    }

    int compare(Field field, qsizetype left, qsizetype right) const
    {
        if (Row::isText(field)) {
            const std::vector<QCollatorSortKey>& keys = m_collationKeys.at(field);
            return keys[size_t(left)].compare(keys[size_t(right)]);
        }
        const double a = m_allRows.at(left).number(field);
        const double b = m_allRows.at(right).number(field);
        return a < b ? -1 : (b < a ? 1 : 0);
    }

    QList<Row> m_allRows;
    QList<Row> m_filteredRows;
    QStringList m_searchTexts;   // of m_allRows, lower-cased, by index
    QList<SortKey> m_sortOrder;
    std::vector<qsizetype> m_order;
    bool m_orderIsStale = true;
    std::map<Field, std::vector<QCollatorSortKey>> m_collationKeys;
};

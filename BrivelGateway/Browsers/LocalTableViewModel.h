#pragma once

#include "BrivelGateway/Browsers/LocalBrowserServices.h"
#include "BrivelGateway/LocalStore/DicomDBRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the local studies and series view models share, whatever their rows: the search text, the
// load and deletion flags, the message line and the time of the last load, and the texts of their
// deletions' outcomes. Lives on the GUI thread; the store is read and written on the services'
// workers.
class LocalTableViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY changed)

public:
    ~LocalTableViewModel() override;

    const QString& searchText() const { return m_searchText; }
    // Filters and sorts again.
    void setSearchText(const QString& text);
    bool isLoading() const { return m_isLoading; }
    bool isDeleting() const { return m_isDeleting; }
    // The message line: an empty selection, a deletion's summary, or a load that failed.
    const std::optional<QString>& lastError() const { return m_lastError; }
    const std::optional<QDateTime>& lastUpdatedAt() const { return m_lastUpdatedAt; }

    // Reads the rows again on a worker, then filters and sorts them. Asked for while one runs, it
    // makes that one read once more and ends with it, so a change that came meanwhile is seen.
    virtual QCoro::Task<> reload() = 0;
    // Filters the rows by the search text and sorts them by the sort order.
    virtual void applySearchAndSort() = 0;
    // Deletes the rows whose ids are given, as deleteSelected... does with the rows of the full list
    // (also those the search hides) in their order; false, with nothing done, when no row has one.
    virtual QCoro::Task<bool> deleteRowsWithIDs(QSet<QString> ids) = 0;
    virtual qsizetype filteredCount() const = 0;
    virtual qsizetype allCount() const = 0;

    // The deletion's summary for the message line; none when nothing failed.
    std::optional<QString> deletionSummary(const LocalDeleteResult& result) const;

signals:
    void changed();
    void rowsChanged();
    void searchTextChanged();
    // A reload ended, with those folded into it.
    void reloaded();

protected:
    // noun: "studies" or "series", as the texts name what is deleted.
    LocalTableViewModel(LocalBrowserServices services, QString noun, QObject* parent);

    QString emptySelectionText() const;
    QString loadFailedText() const;

    LocalBrowserServices m_services;
    const QString m_noun;
    QString m_searchText;
    bool m_isLoading = false;
    bool m_isDeleting = false;
    bool m_reloadAgain = false;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastUpdatedAt;
};

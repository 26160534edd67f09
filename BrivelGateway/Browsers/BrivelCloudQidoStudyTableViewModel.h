#pragma once

#include "BrivelGateway/Browsers/BrivelCloudBrowserRuns.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"

#include "BrivelAPI/api/DicomWeb/BrvQidoQueryRequest.h"
#include "KorUtils/MetaEnumCases.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class GatewayLogging;

// A namespace of its own gives the enumeration the meta information its cases are read from.
namespace BrivelCloudStudyDateFilterModes {
Q_NAMESPACE

// The study-date part of a study search.
enum class Mode { any, today, yesterday, custom };
Q_ENUM_NS(Mode)

} // namespace BrivelCloudStudyDateFilterModes

using BrivelCloudStudyDateFilterMode = BrivelCloudStudyDateFilterModes::Mode;
QString rawValue(BrivelCloudStudyDateFilterMode mode);   // "any", "today", "yesterday", "custom"
QString studyDateFilterModeTitle(BrivelCloudStudyDateFilterMode mode);   // "Any", "Today", "Yesterday", "Custom"
std::optional<BrivelCloudStudyDateFilterMode> studyDateFilterModeFromRaw(const QString& raw);
inline const QList<BrivelCloudStudyDateFilterMode>& allStudyDateFilterModes()
{
    return metaEnumCases<BrivelCloudStudyDateFilterMode>();
}

// The filter form of the cloud studies screen.
struct BrivelCloudQidoStudyFilters {
    QString patientNameFilter;
    QString patientIDFilter;
    QString accessionNumberFilter;
    QString studyDescriptionFilter;
    QString referringPhysicianFilter;
    QString institutionNameFilter;
    QString modalityFilter;   // modalities in study
    bool usePatientBirthDateFilter = false;
    QDateTime patientBirthDateFilter;
    BrivelCloudStudyDateFilterMode studyDateFilterMode = BrivelCloudStudyDateFilterMode::any;
    QDateTime customStudyDateFilter;

    bool operator==(const BrivelCloudQidoStudyFilters&) const = default;
};

// The studies in the cloud for the signed-in account: turns the filter form into a QIDO-RS study
// search, keeps the rows of the last good search, searches and sorts them on the client and deletes
// selected studies one by one. Every search and deletion run is logged to the transfer log, UIDs
// as hashes. Lives on the GUI thread; a call under way when the object is destroyed ends without
// touching it.
class BrivelCloudQidoStudyTableViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY changed)
    Q_PROPERTY(bool hasExecutedQuery READ hasExecutedQuery NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)

public:
    enum class Field {
        patientName,
        patientID,
        studyDescription,
        modality,
        accessionNumber,
        studyDateRaw,
        studyTimeRaw,
        numberOfImages,
        studyInstanceUID,
    };
    using SortKey = BrivelCloudBrowser::SortKey<Field>;
    using Clock = BrivelCloudBrowser::Clock;
    using DeviceId = std::function<QString()>;
    using QueryCall = std::function<QCoro::Task<QList<QJsonObject>>(BrvQidoQueryRequest)>;
    using DeleteCall = std::function<QCoro::Task<>(QString studyInstanceUID, QString deviceId)>;

    // Empty clock, device id and calls are the system's clock, Settings::shared().deviceId() and the
    // cloud client's QIDO-RS search and DELETE.
    explicit BrivelCloudQidoStudyTableViewModel(GatewayLogging& logger, Clock clock = {}, DeviceId deviceId = {},
                                                QObject* parent = nullptr);
    // For a benchmark or a test that feeds replies itself.
    void setCalls(QueryCall query, DeleteCall remove);

    GatewayLogging& logger() const { return m_logger; }
    const QList<BrivelCloudQidoStudyRow>& allRows() const { return m_allRows; }
    const QList<BrivelCloudQidoStudyRow>& filteredRows() const { return m_filteredRows; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const QList<SortKey>& sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QList<SortKey>& order);
    static QList<SortKey> defaultSortOrder();

    const BrivelCloudQidoStudyFilters& filters() const { return m_filters; }
    void setFilters(const BrivelCloudQidoStudyFilters& filters);

    bool isLoading() const { return m_isLoading; }
    bool isDeleting() const { return m_isDeleting; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const std::optional<QDateTime>& lastUpdatedAt() const { return m_lastUpdatedAt; }
    bool hasExecutedQuery() const { return m_hasExecutedQuery; }

    // One search with the filters as they are now; nothing while one runs. trigger only goes into
    // the log ("manual_query_button", "filter_submit", "post_delete").
    QCoro::Task<> runQuery(QString trigger);
    // Deletes the studies of the rows (the selected rows of allRows, also those the search hides)
    // and searches again; nothing while a deletion runs.
    QCoro::Task<> deleteSelectedStudies(QList<BrivelCloudQidoStudyRow> rows);
    // The filters back to empty and today; rows, search and sort stay.
    void clearFilters();
    // Rows, search text, error, last update and hasExecutedQuery back to their start; filters stay.
    void clearResults();
    void applySearchAndSort();

    BrvQidoQueryRequest makeQueryRequest() const;
    std::optional<QString> studyDateQueryValue() const;
    std::optional<QString> birthDateQueryValue() const;

    static QString searchedText(const BrivelCloudQidoStudyRow& row);
    static int compare(const BrivelCloudQidoStudyRow& a, const BrivelCloudQidoStudyRow& b, Field field);

signals:
    void changed();

private:
    QDateTime now() const { return BrivelCloudBrowser::now(m_clock); }
    // This view model's fields as the shared fetch and deletion runs change them.
    BrivelCloudBrowser::RunTarget<BrivelCloudQidoStudyRow> runTarget();

    GatewayLogging& m_logger;
    Clock m_clock;
    DeviceId m_deviceId;
    QueryCall m_query;
    DeleteCall m_delete;
    QList<BrivelCloudQidoStudyRow> m_allRows;
    QList<BrivelCloudQidoStudyRow> m_filteredRows;
    QString m_searchText;
    QList<SortKey> m_sortOrder = defaultSortOrder();
    BrivelCloudQidoStudyFilters m_filters;
    bool m_isLoading = false;
    bool m_isDeleting = false;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastUpdatedAt;
    bool m_hasExecutedQuery = false;
};

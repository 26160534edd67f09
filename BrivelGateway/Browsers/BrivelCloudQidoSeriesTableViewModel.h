#pragma once

#include "BrivelGateway/Browsers/BrivelCloudBrowserRuns.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class GatewayLogging;

// The series of one study in the cloud, for the series sheet: fetches them by QIDO-RS, searches and
// sorts them on the client and deletes selected series one by one, logging every fetch and run with
// UIDs as hashes. Lives on the GUI thread; a call under way when the object is destroyed ends
// without touching it.
class BrivelCloudQidoSeriesTableViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)

public:
    // seriesNumberSort is the starting order's number; the "Series #" column sorts by the text it shows.
    enum class Field {
        seriesNumberSort,
        seriesNumberDisplay,
        seriesDescription,
        modality,
        seriesDateRaw,
        numberOfImages,
        seriesInstanceUID
    };
    using SortKey = BrivelCloudBrowser::SortKey<Field>;
    using Clock = BrivelCloudBrowser::Clock;
    using DeviceId = std::function<QString()>;
    using SeriesCall = std::function<QCoro::Task<QList<QJsonObject>>(QString studyInstanceUID)>;
    using DeleteCall = std::function<QCoro::Task<>(QString studyInstanceUID, QString seriesInstanceUID, QString deviceId)>;

    // The text shown when the study has no UID to ask for.
    inline static const QString noStudyUidMessage = QStringLiteral("The study has no valid Study UID.");

    // Empty clock, device id and calls are the system's clock, Settings::shared().deviceId() and the
    // cloud client's QIDO-RS series search and DELETE.
    BrivelCloudQidoSeriesTableViewModel(BrivelCloudSeriesStudyContext study, GatewayLogging& logger, Clock clock = {},
                                        DeviceId deviceId = {}, QObject* parent = nullptr);
    void setCalls(SeriesCall series, DeleteCall remove);

    const BrivelCloudSeriesStudyContext& study() const { return m_study; }
    const QList<BrivelCloudQidoSeriesRow>& allRows() const { return m_allRows; }
    const QList<BrivelCloudQidoSeriesRow>& filteredRows() const { return m_filteredRows; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const QList<SortKey>& sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QList<SortKey>& order);
    static QList<SortKey> defaultSortOrder();

    bool isLoading() const { return m_isLoading; }
    bool isDeleting() const { return m_isDeleting; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const std::optional<QDateTime>& lastUpdatedAt() const { return m_lastUpdatedAt; }

    // Fetches the series; nothing while a fetch runs, and no request for a study without a UID.
    // trigger: "sheet_open", "auth_state_changed", "manual_refresh_button", "post_series_delete".
    QCoro::Task<> refresh(QString trigger);
    QCoro::Task<> deleteSelectedSeries(QList<BrivelCloudQidoSeriesRow> rows);
    // Drops every row and message, for a sign-out.
    void clearResults();
    void applySearchAndSort();

    static QString searchedText(const BrivelCloudQidoSeriesRow& row);
    static int compare(const BrivelCloudQidoSeriesRow& a, const BrivelCloudQidoSeriesRow& b, Field field);

signals:
    void changed();

private:
    QDateTime now() const { return BrivelCloudBrowser::now(m_clock); }
    // This view model's fields as the shared fetch and deletion runs change them.
    BrivelCloudBrowser::RunTarget<BrivelCloudQidoSeriesRow> runTarget();

    BrivelCloudSeriesStudyContext m_study;
    GatewayLogging& m_logger;
    Clock m_clock;
    DeviceId m_deviceId;
    SeriesCall m_series;
    DeleteCall m_delete;
    QList<BrivelCloudQidoSeriesRow> m_allRows;
    QList<BrivelCloudQidoSeriesRow> m_filteredRows;
    QString m_searchText;
    QList<SortKey> m_sortOrder = defaultSortOrder();
    bool m_isLoading = false;
    bool m_isDeleting = false;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastUpdatedAt;
};

/*
 * Loads the series of one study through the Qido API and deletes selected series through the
 * delete API. It keeps the full row list, the searched and sorted rows the sheet shows, and the
 * loading, deleting, error and last-update state. The shared BrivelCloudBrowser helpers fetchRows,
 * deleteRows and searchedAndSorted do the runs. This class gives them the series log names, the
 * search text, the comparisons and the calls, and hands them its state through runTarget. Every
 * change reaches the sheet through changed.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableViewModel.h"

#include "BrivelAPI/api/DicomWeb/BrvDeleteAPI.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"
#include "BrivelGateway/Log/GatewayLogging.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QPointer>

namespace {

using namespace BrivelCloudBrowser;

// The log actions of a load's start, success and failure.
const FetchRunNames seriesFetchNames{
    GatewayLogAction::brivelCloudSeriesFetchStarted,
    GatewayLogAction::brivelCloudSeriesFetchSucceeded,
    GatewayLogAction::brivelCloudSeriesFetchFailed,
};

// The log actions of a deletion batch and of each item, the log field names for the UIDs, their
// hashes and the requested, deleted and failed lists, the reason and message used when no selected
// row has a usable UID, and the noun for the rows.
const DeleteRunNames seriesDeleteNames{
    GatewayLogAction::brivelCloudSeriesDeleteBatchStarted,
    GatewayLogAction::brivelCloudSeriesDeleteBatchCompleted,
    GatewayLogAction::brivelCloudSeriesDeleteBatchFailed,
    GatewayLogAction::brivelCloudSeriesDeleteItemStarted,
    GatewayLogAction::brivelCloudSeriesDeleteItemSucceeded,
    GatewayLogAction::brivelCloudSeriesDeleteItemFailed,
    QStringLiteral("series_instance_uid"),
    QStringLiteral("series_uid_hash"),
    QStringLiteral("requested_series_instance_uids"),
    QStringLiteral("deleted_series_instance_uids"),
    QStringLiteral("failed_series_instance_uids"),
    QStringLiteral("no_valid_series_uid"),
    QStringLiteral("Selected rows do not contain valid Series UID values."),
    QStringLiteral("series"),
};

} // namespace

BrivelCloudQidoSeriesTableViewModel::BrivelCloudQidoSeriesTableViewModel(BrivelCloudSeriesStudyContext study,
                                                                         GatewayLogging& logger, Clock clock,
                                                                         DeviceId deviceId, QObject* parent)
    : QObject(parent), m_study(std::move(study)), m_logger(logger), m_clock(std::move(clock)),
      m_deviceId(std::move(deviceId))
{
    // An empty device id function falls back to the shared settings.
    if (!m_deviceId)
        m_deviceId = [] { return Settings::shared().deviceId(); };
    // Empty calls are replaced by the API calls, so after construction both calls are always set.
    setCalls({}, {});
}

void BrivelCloudQidoSeriesTableViewModel::setCalls(SeriesCall series, DeleteCall remove)
{
    m_series = series ? std::move(series)
                      : SeriesCall([](QString study) { return BrvQidoAPI::getSeries(std::move(study)); });
    m_delete = remove ? std::move(remove) : DeleteCall([](QString study, QString seriesUid, QString device) {
        return BrvDeleteAPI::deleteSeries(std::move(study), std::move(seriesUid), std::move(device));
    });
}

QList<BrivelCloudQidoSeriesTableViewModel::SortKey> BrivelCloudQidoSeriesTableViewModel::defaultSortOrder()
{
    // Ascending series number; rows without a whole number hold the largest value and so come
    // last.
    return {{Field::seriesNumberSort, Qt::AscendingOrder}};
}

void BrivelCloudQidoSeriesTableViewModel::setSearchText(const QString& text)
{
    m_searchText = text;
    applySearchAndSort();
}

void BrivelCloudQidoSeriesTableViewModel::setSortOrder(const QList<SortKey>& order)
{
    m_sortOrder = order;
    applySearchAndSort();
}

QString BrivelCloudQidoSeriesTableViewModel::searchedText(const BrivelCloudQidoSeriesRow& row)
{
    // Only the shown number, description, modality and UID are searched; dates and image counts
    // are not.
    return QStringList{row.seriesNumberDisplay, row.seriesDescription, row.modality, row.seriesInstanceUID}.join(
        QLatin1Char(' '));
}

// Negative, zero or positive, as a before, equal to, or after b for that one field.
int BrivelCloudQidoSeriesTableViewModel::compare(const BrivelCloudQidoSeriesRow& a, const BrivelCloudQidoSeriesRow& b,
                                                 Field field)
{
    switch (field) {
    case Field::seriesNumberSort:
        return compareNumber(a.seriesNumberSort, b.seriesNumberSort);
    case Field::seriesNumberDisplay:
        // The shown numbers in their order (9 before 10); any other text after them, as text.
        if (a.seriesNumberSort != BrivelCloudQidoSeriesRow::noSeriesNumber
            && b.seriesNumberSort != BrivelCloudQidoSeriesRow::noSeriesNumber)
            return compareNumber(a.seriesNumberSort, b.seriesNumberSort);
        return compareText(a.seriesNumberDisplay, b.seriesNumberDisplay);
    case Field::seriesDescription:
        return compareText(a.seriesDescription, b.seriesDescription);
    case Field::modality:
        return compareText(a.modality, b.modality);
    case Field::seriesDateRaw:
        // A raw date is "yyyyMMdd" or empty, so plain text order is date order, and an empty date
        // comes before every real date in ascending order.
        return a.seriesDateRaw.compare(b.seriesDateRaw);
    case Field::numberOfImages:
        return compareNumber(a.numberOfImages, b.numberOfImages);
    case Field::seriesInstanceUID:
        return compareText(a.seriesInstanceUID, b.seriesInstanceUID);
    }
    return 0;
}

void BrivelCloudQidoSeriesTableViewModel::applySearchAndSort()
{
    // Filters and sorts the full list again on every change; the shown rows are never patched in
    // place.
    m_filteredRows = searchedAndSorted(m_allRows, m_searchText, m_sortOrder, &searchedText, &compare);
    emit changed();
}

void BrivelCloudQidoSeriesTableViewModel::clearResults()
{
    // Drops the rows, the search text, the error and the refresh time but keeps the sort order.
    m_allRows.clear();
    m_searchText.clear();
    m_lastError.reset();
    m_lastUpdatedAt.reset();
    applySearchAndSort();
}

QCoro::Task<> BrivelCloudQidoSeriesTableViewModel::refresh(QString trigger)
{
    // A refresh during a load is dropped, not queued.
    if (m_isLoading)
        co_return;
    // Without a study UID no request is sent and the sheet shows the error.
    if (m_study.studyInstanceUIDRaw.trimmed().isEmpty()) {
        m_lastError = noStudyUidMessage;
        emit changed();
        co_return;
    }
    // The log records the trigger and a hash of the study UID, not the UID itself.
    FetchRun fetch(m_logger, m_clock, seriesFetchNames,
                   {{QStringLiteral("trigger"), trigger},
                    {QStringLiteral("study_instance_uid"), uidHash(m_study.studyInstanceUIDRaw)}});
    // The call and the study UID are copied into the fetch, so a later setCalls does not change a
    // load already running.
    QCoro::Task<> fetching = fetchRows(runTarget(), std::move(fetch), [series = m_series, study = m_study.studyInstanceUIDRaw] {
        return series(study);
    });
    co_await std::move(fetching);
}

QCoro::Task<> BrivelCloudQidoSeriesTableViewModel::deleteSelectedSeries(QList<BrivelCloudQidoSeriesRow> rows)
{
    // A second deletion during one that is running is dropped.
    if (m_isDeleting)
        co_return;
    DeleteRun run(m_logger, m_clock, seriesDeleteNames,
                  {{QStringLiteral("study_instance_uid"), uidHash(m_study.studyInstanceUIDRaw)}});
    QStringList selected;
    // Raw UIDs, which may be empty; deleteRows is given the message to use when none of them is
    // usable.
    for (const BrivelCloudQidoSeriesRow& row : rows)
        selected << row.seriesInstanceUIDRaw;
    // The device id is read once per batch and used for every item.
    const QString deviceId = m_deviceId();
    const QString study = m_study.studyInstanceUIDRaw;
    DeleteCall remove = m_delete;
    // A study UID that is not made of digits and dots makes each item throw before any request is
    // sent.
    std::function<QCoro::Task<>(QString)> deleteOne = [remove, study, deviceId](QString uid) {
        if (!isUsableDicomUid(study))
            throw std::invalid_argument("The study UID is not a valid DICOM UID.");
        return remove(study, std::move(uid), deviceId);
    };
    // After the batch the list is loaded again, with its own trigger in the log.
    std::function<QCoro::Task<>()> fetchAfter = [this] { return refresh(QStringLiteral("post_series_delete")); };
    QCoro::Task<> deleting = deleteRows(runTarget(), std::move(run), std::move(selected),
                                        &BrivelCloudQidoSeriesRow::seriesInstanceUIDRaw, std::move(deleteOne),
                                        std::move(fetchAfter), seriesDeleteNames.noUidMessage);
    co_await std::move(deleting);
}

BrivelCloudBrowser::RunTarget<BrivelCloudQidoSeriesRow> BrivelCloudQidoSeriesTableViewModel::runTarget()
{
    // The helpers get references to this model's state together with callbacks for changed, for
    // filtering again and for the shown row count. These stay valid only while this model lives,
    // and this model also serves as their QObject context.
    return {this,
            m_allRows,
            m_lastError,
            m_lastUpdatedAt,
            m_isLoading,
            m_isDeleting,
            [this] { emit changed(); },
            [this] { applySearchAndSort(); },
            [this] { return m_filteredRows.size(); },
            m_clock};
}

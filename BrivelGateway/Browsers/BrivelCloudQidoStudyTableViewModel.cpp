/*
 * Turns the filter form into a QIDO-RS study search, runs it, and deletes studies through the
 * shared fetch and deletion runs, which write into this view model's fields through runTarget.
 * Fetched rows land in m_allRows, and applySearchAndSort rebuilds m_filteredRows from them with
 * the search text and sort keys, then emits changed. runQuery and deleteSelectedStudies return at
 * once while their own loading or deleting flag is set. A deletion ends by asking for a new search
 * with the trigger "post_delete". The study-date modes are also mapped here to their raw strings
 * and titles.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"

#include "BrivelAPI/api/DicomWeb/BrvDeleteAPI.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"
#include "BrivelGateway/Log/GatewayLogging.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QPointer>

namespace {

using namespace BrivelCloudBrowser;

// A blank filter leaves its field out of the request: "  Smith " becomes "Smith", and "   "
// becomes nullopt.
std::optional<QString> normalised(const QString& filter)
{
    const QString trimmed = filter.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Eight digits, year then month then day, zero padded, so month 3, day 5 ends in "0305".
QString queryDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// The log actions for the start, success and failure of each study search.
const FetchRunNames studyFetchNames{
    GatewayLogAction::brivelCloudQidoFetchStarted,
    GatewayLogAction::brivelCloudQidoFetchSucceeded,
    GatewayLogAction::brivelCloudQidoFetchFailed,
};

// The names the shared deletion run uses: batch and per-study log actions, log field keys, and the
// code and message for a selection with no usable Study UID.
const DeleteRunNames studyDeleteNames{
    GatewayLogAction::brivelCloudDeleteBatchStarted,
    GatewayLogAction::brivelCloudDeleteBatchCompleted,
    GatewayLogAction::brivelCloudDeleteBatchFailed,
    GatewayLogAction::brivelCloudDeleteStudyStarted,
    GatewayLogAction::brivelCloudDeleteStudySucceeded,
    GatewayLogAction::brivelCloudDeleteStudyFailed,
    QStringLiteral("study_instance_uid"),
    QStringLiteral("study_uid_hash"),
    QStringLiteral("requested_study_instance_uids"),
    QStringLiteral("deleted_study_instance_uids"),
    QStringLiteral("failed_study_instance_uids"),
    QStringLiteral("no_valid_study_uid"),
    QStringLiteral("Selected rows do not contain valid Study UID values."),
    QStringLiteral("studies"),
};

} // namespace

// studyDateFilterModeFromRaw matches against these strings, so changing one also changes what it
// accepts. The empty return is reached only for a value outside the listed cases.
QString rawValue(BrivelCloudStudyDateFilterMode mode)
{
    switch (mode) {
    case BrivelCloudStudyDateFilterMode::any:
        return QStringLiteral("any");
    case BrivelCloudStudyDateFilterMode::today:
        return QStringLiteral("today");
    case BrivelCloudStudyDateFilterMode::yesterday:
        return QStringLiteral("yesterday");
    case BrivelCloudStudyDateFilterMode::custom:
        return QStringLiteral("custom");
    }
    return {};
}

QString studyDateFilterModeTitle(BrivelCloudStudyDateFilterMode mode)
{
    switch (mode) {
    case BrivelCloudStudyDateFilterMode::any:
        return QStringLiteral("Any");
    case BrivelCloudStudyDateFilterMode::today:
        return QStringLiteral("Today");
    case BrivelCloudStudyDateFilterMode::yesterday:
        return QStringLiteral("Yesterday");
    case BrivelCloudStudyDateFilterMode::custom:
        return QStringLiteral("Custom");
    }
    return {};
}

// A linear scan over every case of the enumeration with an exact match. A title such as "Today"
// gives nullopt, because the raw strings are lower case.
std::optional<BrivelCloudStudyDateFilterMode> studyDateFilterModeFromRaw(const QString& raw)
{
    for (const BrivelCloudStudyDateFilterMode mode : allStudyDateFilterModes()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

BrivelCloudQidoStudyTableViewModel::BrivelCloudQidoStudyTableViewModel(GatewayLogging& logger, Clock clock,
                                                                       DeviceId deviceId, QObject* parent)
    : QObject(parent), m_logger(logger), m_clock(std::move(clock)), m_deviceId(std::move(deviceId))
{
    // Both date filters start at the clock's current time, so the pickers open on today.
    m_filters.patientBirthDateFilter = now();
    m_filters.customStudyDateFilter = now();
    // The fallback reads the device id each time a deletion starts, not once here.
    if (!m_deviceId)
        m_deviceId = [] { return Settings::shared().deviceId(); };
    // Empty calls install the cloud client's real QIDO-RS search and DELETE.
    setCalls({}, {});
}

// Each empty argument falls back to its real call on its own, so a test may replace only one of
// the two.
void BrivelCloudQidoStudyTableViewModel::setCalls(QueryCall query, DeleteCall remove)
{
    m_query = query ? std::move(query) : QueryCall([](BrvQidoQueryRequest request) {
        return BrvQidoAPI::getAll(std::move(request));
    });
    m_delete = remove ? std::move(remove) : DeleteCall([](QString study, QString device) {
        return BrvDeleteAPI::deleteStudy(std::move(study), std::move(device));
    });
}

QList<BrivelCloudQidoStudyTableViewModel::SortKey> BrivelCloudQidoStudyTableViewModel::defaultSortOrder()
{
    // Newest first. A raw date in eight-digit form compared as a string orders by day, as in
    // compare below.
    return {{Field::studyDateRaw, Qt::DescendingOrder}};
}

void BrivelCloudQidoStudyTableViewModel::setSearchText(const QString& text)
{
    m_searchText = text;
    applySearchAndSort();
}

void BrivelCloudQidoStudyTableViewModel::setSortOrder(const QList<SortKey>& order)
{
    m_sortOrder = order;
    applySearchAndSort();
}

// Only the next request changes. The rows stay as they are and no search starts.
void BrivelCloudQidoStudyTableViewModel::setFilters(const BrivelCloudQidoStudyFilters& filters)
{
    m_filters = filters;
    emit changed();
}

QString BrivelCloudQidoStudyTableViewModel::searchedText(const BrivelCloudQidoStudyRow& row)
{
    return QStringList{row.patientName, row.patientID, row.studyDescription, row.accessionNumber, row.modality,
                       row.studyInstanceUID}
        .join(QLatin1Char(' '));
}

// Returns a negative, zero or positive result. Date and time compare their raw strings directly,
// while the other fields go through compareText or compareNumber. A field outside the switch ties
// at 0.
int BrivelCloudQidoStudyTableViewModel::compare(const BrivelCloudQidoStudyRow& a, const BrivelCloudQidoStudyRow& b,
                                                Field field)
{
    switch (field) {
    case Field::patientName:
        return compareText(a.patientName, b.patientName);
    case Field::patientID:
        return compareText(a.patientID, b.patientID);
    case Field::studyDescription:
        return compareText(a.studyDescription, b.studyDescription);
    case Field::modality:
        return compareText(a.modality, b.modality);
    case Field::accessionNumber:
        return compareText(a.accessionNumber, b.accessionNumber);
    case Field::studyDateRaw:
        return a.studyDateRaw.compare(b.studyDateRaw);
    case Field::studyTimeRaw:
        return a.studyTimeRaw.compare(b.studyTimeRaw);
    case Field::numberOfImages:
        return compareNumber(a.numberOfImages, b.numberOfImages);
    case Field::studyInstanceUID:
        return compareText(a.studyInstanceUID, b.studyInstanceUID);
    }
    return 0;
}

void BrivelCloudQidoStudyTableViewModel::applySearchAndSort()
{
    m_filteredRows = searchedAndSorted(m_allRows, m_searchText, m_sortOrder, &searchedText, &compare);
    emit changed();
}

void BrivelCloudQidoStudyTableViewModel::clearFilters()
{
    BrivelCloudQidoStudyFilters cleared;
    cleared.patientBirthDateFilter = now();
    cleared.customStudyDateFilter = now();
    setFilters(cleared);
}

// applySearchAndSort emits changed on the emptied rows, and a second changed follows once the
// error, timestamp and flag are reset.
void BrivelCloudQidoStudyTableViewModel::clearResults()
{
    m_allRows.clear();
    m_filteredRows.clear();
    m_searchText.clear();
    applySearchAndSort();
    m_lastError.reset();
    m_lastUpdatedAt.reset();
    m_hasExecutedQuery = false;
    emit changed();
}

std::optional<QString> BrivelCloudQidoStudyTableViewModel::birthDateQueryValue() const
{
    if (!m_filters.usePatientBirthDateFilter)
        return std::nullopt;
    // The stored time is taken in local time before the date is cut, so the query uses the user's
    // calendar day.
    return queryDate(m_filters.patientBirthDateFilter.toLocalTime().date());
}

std::optional<QString> BrivelCloudQidoStudyTableViewModel::studyDateQueryValue() const
{
    switch (m_filters.studyDateFilterMode) {
    case BrivelCloudStudyDateFilterMode::any:
        return std::nullopt;
    case BrivelCloudStudyDateFilterMode::today:
        return queryDate(now().toLocalTime().date());
    case BrivelCloudStudyDateFilterMode::yesterday: {
        // If the clock's date is invalid, addDays gives an invalid date, and the study date is
        // left out instead of being formatted.
        const QDate yesterday = now().toLocalTime().date().addDays(-1);
        if (!yesterday.isValid())
            return std::nullopt;
        return queryDate(yesterday);
    }
    case BrivelCloudStudyDateFilterMode::custom:
        return queryDate(m_filters.customStudyDateFilter.toLocalTime().date());
    }
    return std::nullopt;
}

// Empty text filters are omitted, and the modality filter fills modalitiesInStudy.
BrvQidoQueryRequest BrivelCloudQidoStudyTableViewModel::makeQueryRequest() const
{
    BrvQidoQueryRequest request;
    request.patientName = normalised(m_filters.patientNameFilter);
    request.patientId = normalised(m_filters.patientIDFilter);
    request.accessionNumber = normalised(m_filters.accessionNumberFilter);
    request.studyDescription = normalised(m_filters.studyDescriptionFilter);
    request.referringPhysician = normalised(m_filters.referringPhysicianFilter);
    request.institutionName = normalised(m_filters.institutionNameFilter);
    request.patientBirthDate = birthDateQueryValue();
    request.studyDate = studyDateQueryValue();
    request.modalitiesInStudy = normalised(m_filters.modalityFilter);
    return request;
}

QCoro::Task<> BrivelCloudQidoStudyTableViewModel::runQuery(QString trigger)
{
    // A second search while one loads is dropped without a log entry.
    if (m_isLoading)
        co_return;
    m_hasExecutedQuery = true;
    BrvQidoQueryRequest request = makeQueryRequest();
    FetchRun fetch(m_logger, m_clock, studyFetchNames, {{QStringLiteral("trigger"), trigger}});
    // The request and the call are captured by value, so filter edits or setCalls during the run
    // do not change this search.
    QCoro::Task<> fetching = fetchRows(runTarget(), std::move(fetch), [query = m_query, request = std::move(request)] {
        return query(request);
    });
    co_await std::move(fetching);
}

QCoro::Task<> BrivelCloudQidoStudyTableViewModel::deleteSelectedStudies(QList<BrivelCloudQidoStudyRow> rows)
{
    if (m_isDeleting)
        co_return;
    DeleteRun run(m_logger, m_clock, studyDeleteNames, {});
    // Study UIDs come from studyInstanceUIDRaw of each given row, hidden ones included. deleteRows
    // decides what counts as usable and reports noUidMessage otherwise.
    QStringList selected;
    for (const BrivelCloudQidoStudyRow& row : rows)
        selected << row.studyInstanceUIDRaw;
    // The device id is read once, and the call is copied, so every study in this batch uses the
    // same ones.
    const QString deviceId = m_deviceId();
    DeleteCall remove = m_delete;
    std::function<QCoro::Task<>(QString)> deleteOne = [remove, deviceId](QString uid) {
        return remove(std::move(uid), deviceId);
    };
    // The follow-up search runs through runQuery, so it is skipped if a search is already loading.
    std::function<QCoro::Task<>()> queryAfter = [this] { return runQuery(QStringLiteral("post_delete")); };
    QCoro::Task<> deleting = deleteRows(runTarget(), std::move(run), std::move(selected),
                                        &BrivelCloudQidoStudyRow::studyInstanceUIDRaw, std::move(deleteOne),
                                        std::move(queryAfter), studyDeleteNames.noUidMessage);
    co_await std::move(deleting);
}

// References to the rows, error, timestamp and flags let the shared runs update this object in
// place. The callbacks emit changed, re-filter, and report the visible row count.
BrivelCloudBrowser::RunTarget<BrivelCloudQidoStudyRow> BrivelCloudQidoStudyTableViewModel::runTarget()
{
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

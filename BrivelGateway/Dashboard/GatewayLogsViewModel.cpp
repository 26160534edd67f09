/*
 * Implements the log viewer's model. Filters are restored from and written back to the user
 * defaults. reload() reads the log rows on a pool thread, and filterRows() turns them into index
 * lists on pool threads. Each setter, each successful load and each clear ends in applyFilters().
 * A generation counter lets only the latest filter pass publish its indexes, together with the
 * rows they were picked from. Both coroutines hold a QPointer and stop without touching the model
 * if it was destroyed while a worker ran.
 */
#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"

#include "KorUtils/Concurrency/ParallelFor.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

// Past "all", a filter's cases are the log's own, in the same order.
static_assert(GatewayLogsViewModel::LevelFilter::debug - 1 == GatewayLogLevel::debug
              && GatewayLogsViewModel::LevelFilter::info - 1 == GatewayLogLevel::info
              && GatewayLogsViewModel::LevelFilter::warning - 1 == GatewayLogLevel::warning
              && GatewayLogsViewModel::LevelFilter::error - 1 == GatewayLogLevel::error);
// category() depends on this in the same way; a log category without a filter case at the same
// place fails to compile here.
static_assert(GatewayLogsViewModel::CategoryFilter::listener - 1 == GatewayLogCategory::listener
              && GatewayLogsViewModel::CategoryFilter::receive - 1 == GatewayLogCategory::receive
              && GatewayLogsViewModel::CategoryFilter::send - 1 == GatewayLogCategory::send
              && GatewayLogsViewModel::CategoryFilter::uploadQueue - 1 == GatewayLogCategory::uploadQueue
              && GatewayLogsViewModel::CategoryFilter::brivelCloud - 1 == GatewayLogCategory::brivelCloud);

std::optional<GatewayLogLevel> GatewayLogsViewModel::LevelFilter::level() const
{
    if (value() == all)
        return std::nullopt;
    // The filter's cases are one past the log's, so info (2) maps to the log's case 1, which the
    // assertion above ties to info.
    return GatewayLogLevel(static_cast<GatewayLogLevel::Value>(value() - 1));
}

const char* GatewayLogsViewModel::LevelFilter::rawText(Value value)
{
    // Past "all", level() always has a value, so the dereference holds.
    return value == all ? "all" : GatewayLogLevel::rawText(GatewayLogsLevelFilter(value).level()->value());
}

std::optional<GatewayLogCategory> GatewayLogsViewModel::CategoryFilter::category() const
{
    if (value() == all)
        return std::nullopt;
    return GatewayLogCategory(static_cast<GatewayLogCategory::Value>(value() - 1));
}

const char* GatewayLogsViewModel::CategoryFilter::rawText(Value value)
{
    return value == all ? "all" : GatewayLogCategory::rawText(GatewayLogsCategoryFilter(value).category()->value());
}

GatewayLogsViewModel::GatewayLogsViewModel(UserDefaults& defaults, QObject* parent)
    : GatewayLogsViewModel(defaults, Options{}, parent)
{
}

GatewayLogsViewModel::GatewayLogsViewModel(UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_options(std::move(options))
{
    // Each timeout starts a reload(); one that finds a load under way returns at once, so slow
    // reads never pile up.
    m_autoRefresh.callOnTimeout(this, [this] { reload(); });
    // No filtersChanged is emitted and no filter pass runs here; filteredIndexes() stays empty
    // until a load or setter calls applyFilters().
    restoreFilters();
}

void GatewayLogsViewModel::restoreFilters()
{
    m_searchText = m_defaults.string(searchTextKey).value_or(QString());
    storeString(searchTextKey, m_searchText);   // so that the key exists from the first creation on
    // An unknown stored value is left in the defaults and the filter keeps its default "all"; a
    // known one is written back through rawValue().
    if (const std::optional<QString> stored = m_defaults.string(levelFilterKey)) {
        if (const std::optional<LevelFilter> level = LevelFilter::fromRawValue(*stored)) {
            m_levelFilter = *level;
            storeString(levelFilterKey, level->rawValue());
        }
    }
    if (const std::optional<QString> stored = m_defaults.string(categoryFilterKey)) {
        if (const std::optional<CategoryFilter> category = CategoryFilter::fromRawValue(*stored)) {
            m_categoryFilter = *category;
            storeString(categoryFilterKey, category->rawValue());
        }
    }
}

void GatewayLogsViewModel::storeString(const QString& key, const QString& value)
{
    // A failed save only warns; the filter in memory still changes and filtering goes on.
    if (!m_defaults.set(key, value))
        qWarning("The log viewer's filters could not be saved.");
}

void GatewayLogsViewModel::setSearchText(const QString& text)
{
    m_searchText = text;
    storeString(searchTextKey, text);
    // Listeners see the new filter values at once, while filteredRows() keeps the old result until
    // filtersApplied().
    emit filtersChanged();
    applyFilters();
}

void GatewayLogsViewModel::setLevelFilter(LevelFilter filter)
{
    m_levelFilter = filter;
    storeString(levelFilterKey, filter.rawValue());
    emit filtersChanged();
    applyFilters();
}

void GatewayLogsViewModel::setCategoryFilter(CategoryFilter filter)
{
    m_categoryFilter = filter;
    storeString(categoryFilterKey, filter.rawValue());
    emit filtersChanged();
    applyFilters();
}

void GatewayLogsViewModel::resetFilters()
{
    m_searchText.clear();
    m_levelFilter = LevelFilter::all;
    m_categoryFilter = CategoryFilter::all;
    storeString(searchTextKey, m_searchText);
    storeString(levelFilterKey, m_levelFilter.rawValue());
    storeString(categoryFilterKey, m_categoryFilter.rawValue());
    emit filtersChanged();
    applyFilters();
}

QCoro::Task<> GatewayLogsViewModel::reload()
{
    // The timer and the refresh button can both call this; a second call leaves the running load's
    // result to stand.
    if (m_isLoading)
        co_return;
    // The coroutine suspends on the worker, so the model may be gone when it resumes.
    QPointer<GatewayLogsViewModel> self(this);
    m_isLoading = true;
    m_loadErrorMessage.reset();
    emit loadingChanged();
    std::optional<QList<LogRow>> loaded;
    std::optional<QString> failure;
    try {
        // Copies of the options go to the worker, which then never reads m_options from another
        // thread.
        auto read = [readRows = m_options.readRows, folder = m_options.logDirectory, limit = m_options.rowLimit] {
            return readRows(folder, limit);
        };
        loaded = co_await runOnWorker(*QThreadPool::globalInstance(), read);
    } catch (const std::exception& error) {
        // Only a std::exception is caught; its message becomes the load error.
        failure = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    // On failure the previous rows and refresh date stay and only the message is set; rowsChanged
    // goes out either way, as it also notifies the error message.
    if (loaded) {
        m_rows = std::move(*loaded);
        m_lastRefreshDate = m_options.now();
    } else {
        m_loadErrorMessage = failure;
    }
    m_isLoading = false;
    emit rowsChanged();
    emit loadingChanged();
    // A failed load leaves the rows as they were, so no new filter pass is needed.
    if (loaded)
        applyFilters();
}

void GatewayLogsViewModel::startAutoRefresh(std::chrono::milliseconds interval)
{
    // An interval of 500 ms with the 1 s minimum ticks every second; the default 3 s stays 3 s.
    m_autoRefresh.start(std::max(interval, m_options.minimumRefreshInterval));
    m_isAutoRefreshEnabled = true;
    emit autoRefreshChanged();
    // Loads at once instead of waiting for the first timeout.
    reload();
}

void GatewayLogsViewModel::stopAutoRefresh()
{
    m_autoRefresh.stop();
    m_isAutoRefreshEnabled = false;
    emit autoRefreshChanged();
}

int GatewayLogsViewModel::clearLogs()
{
    // This runs first, so when it throws, the rows, date and message stay as they were.
    const int removed = GatewayLogReader::removeLogFiles(m_options.logDirectory);
    m_rows.clear();
    m_lastRefreshDate = m_options.now();
    m_loadErrorMessage.reset();
    emit rowsChanged();
    applyFilters();
    return removed;
}

void GatewayLogsViewModel::revealLogsFolder()
{
    // Even when the folder cannot be made, the reveal is still tried.
    QDir().mkpath(m_options.logDirectory);
    m_options.revealFolder(m_options.logDirectory);
}

QList<GatewayLogsViewModel::LogRow> GatewayLogsViewModel::filteredRows() const
{
    QList<LogRow> rows;
    rows.reserve(m_filteredIndexes.size());
    for (const qsizetype index : m_filteredIndexes)
        rows.append(m_filteredSource[index]);
    return rows;
}

QList<qsizetype> GatewayLogsViewModel::filteredIndexes(const QList<LogRow>& rows, LevelFilter level,
                                                       CategoryFilter category, const QString& searchText)
{
    // "  Upload " becomes "upload"; a blank search keeps every row that passes level and category.
    const QString query = searchText.trimmed().toLower();
    const std::optional<GatewayLogLevel> wantedLevel = level.level();
    const std::optional<GatewayLogCategory> wantedCategory = category.category();
    const auto passes = [&](qsizetype i, QString& text) {
        const GatewayLogEvent& event = rows[i].event;
        // The cheap level and category tests run before any search text is built.
        if ((wantedLevel && event.level != *wantedLevel) || (wantedCategory && event.category != *wantedCategory))
            return false;
        if (query.isEmpty())
            return true;
        text.clear();   // keeps its room for the next row
        GatewayLogReader::appendSearchText(rows[i], text);
        return text.contains(query);
    };
    // The number of chunks is rounded up: 10000 rows give 3 chunks (0–4095, 4096–8191, 8192–9999);
    // no rows give none and an empty result.
    const qsizetype chunks = (rows.size() + filterChunkSize - 1) / filterChunkSize;
    // Each chunk appends only to its own list, so the threads share nothing they write; joining
    // the lists in chunk order keeps the rows' order.
    QList<QList<qsizetype>> perChunk(chunks);
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(rows.size(), (chunk + 1) * filterChunkSize);
        // One buffer per chunk, reused from row to row.
        QString text;
        for (qsizetype i = chunk * filterChunkSize; i < end; ++i) {
            if (passes(i, text))
                perChunk[chunk].append(i);
        }
    });
    QList<qsizetype> indexes;
    for (const QList<qsizetype>& chunk : std::as_const(perChunk))
        indexes.append(chunk);
    return indexes;
}

QList<GatewayLogsViewModel::LogRow> GatewayLogsViewModel::filtered(const QList<LogRow>& rows, LevelFilter level,
                                                                   CategoryFilter category, const QString& searchText)
{
    QList<LogRow> result;
    for (const qsizetype index : filteredIndexes(rows, level, category, searchText))
        result.append(rows[index]);
    return result;
}

void GatewayLogsViewModel::applyFilters()
{
    // The returned task is not awaited; the pass finishes on its own.
    filterRows();
}

QCoro::Task<> GatewayLogsViewModel::filterRows()
{
    QPointer<GatewayLogsViewModel> self(this);
    // When two quick keystrokes start passes 5 and 6, pass 5 finds the counter at 6 when it ends
    // and is dropped.
    const quint64 generation = ++m_filterGeneration;
    // The worker gets its own copy of the rows and filters, so the GUI thread may change them
    // while it runs.
    auto filter = [rows = m_rows, level = m_levelFilter, category = m_categoryFilter, search = m_searchText] {
        return filteredIndexes(rows, level, category, search);
    };
    // Kept so that the published indexes go with the very rows they were computed from.
    const QList<LogRow> source = m_rows;
    QList<qsizetype> result = co_await runOnWorker(*QThreadPool::globalInstance(), filter);
    // A newer change of the rows or filters has its own pass under way.
    if (!self || generation != m_filterGeneration)
        co_return;
    m_filteredSource = source;
    m_filteredIndexes = std::move(result);
    emit filtersApplied();
}

void GatewayLogsViewModel::revealInFileManager(const QString& folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    QDBusMessage showItems = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here.
    showItems << QStringList{url.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the folder itself is opened.
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(url);
        return;
    }
    // The watcher has no parent; its handler deletes it. An error reply, for example no file
    // manager on the bus, falls back to opening the folder.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(showItems));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [url](QDBusPendingCallWatcher* call) {
        if (call->isError())
            QDesktopServices::openUrl(url);
        call->deleteLater();
    });
}

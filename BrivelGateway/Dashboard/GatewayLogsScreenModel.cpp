/*
 * Holds the Logs screen's logic over a log model it owns: it reads and stores the auto-refresh
 * choice through UserDefaults, starts and stops the model's timed refresh as the screen is shown,
 * hidden or toggled, and turns the model's state into header lines, menu titles and the choice of
 * content page. Four of the model's signals are passed on as one changed signal, so a view listens
 * to one signal only. The delete confirmation is a flag with its own signal; confirming clears the
 * files and reads the folder again.
 */
#include "BrivelGateway/Dashboard/GatewayLogsScreenModel.h"

#include "BrivelGateway/Dashboard/GatewayLogRowText.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

using LevelFilter = GatewayLogsViewModel::LevelFilter;
using CategoryFilter = GatewayLogsViewModel::CategoryFilter;

GatewayLogsScreenModel::GatewayLogsScreenModel(UserDefaults& defaults, GatewayLogsViewModel::Options options,
                                               QObject* parent)
    : QObject(parent), m_defaults(defaults), m_logs(defaults, std::move(options))
{
    // The stored value counts only when it holds a bool; anything else, or nothing stored, leaves
    // the default of true.
    if (const std::optional<UserDefaults::Value> stored = m_defaults.value(GatewayLogsViewModel::autoRefreshEnabledKey)) {
        if (const bool* enabled = std::get_if<bool>(&*stored))
            m_autoRefreshEnabled = *enabled;
    }
    // Filter, row, loading and applied-filter changes all become changed, so a view that redraws
    // on changed need not know which one happened.
    for (const auto signal : {&GatewayLogsViewModel::filtersChanged, &GatewayLogsViewModel::rowsChanged,
                              &GatewayLogsViewModel::loadingChanged, &GatewayLogsViewModel::filtersApplied})
        connect(&m_logs, signal, this, &GatewayLogsScreenModel::changed);
}

void GatewayLogsScreenModel::shown()
{
    // The load comes before the refresh starts, so rows arrive at once rather than after the first
    // interval.
    m_logs.reload();
    if (m_autoRefreshEnabled)
        m_logs.startAutoRefresh(refreshInterval);   // its first reload is skipped: one load runs already
    else
        m_logs.stopAutoRefresh();
}

void GatewayLogsScreenModel::hidden()
{
    m_logs.stopAutoRefresh();
}

void GatewayLogsScreenModel::setAutoRefreshEnabled(bool enabled)
{
    // A failed save is only warned about; the choice still takes effect until the app ends.
    if (!m_defaults.set(GatewayLogsViewModel::autoRefreshEnabledKey, enabled))
        qWarning("The log viewer's auto-refresh choice could not be saved.");
    m_autoRefreshEnabled = enabled;
    if (enabled)
        m_logs.startAutoRefresh(refreshInterval);
    else
        m_logs.stopAutoRefresh();
    emit changed();
}

std::optional<QString> GatewayLogsScreenModel::lastRefreshLine() const
{
    if (!m_logs.lastRefreshDate())
        return std::nullopt;
    return QStringLiteral("Last refresh: ") + GatewayLogRowText::timeText(*m_logs.lastRefreshDate());
}

// e.g. shown 7 of total 120 gives "Showing 7 of 120 logs"; 120 of 120 gives "Showing 120 logs".
QString GatewayLogsScreenModel::countLine(qsizetype shown, qsizetype total)
{
    if (shown != total)
        return QStringLiteral("Showing %1 of %2 logs").arg(QString::number(shown), QString::number(total));
    return QStringLiteral("Showing %1 logs").arg(QString::number(shown));
}

QString GatewayLogsScreenModel::countLine() const
{
    // Shown is the rows that pass the filters, total every row read.
    return countLine(m_logs.filteredIndexes().size(), m_logs.rows().size());
}

GatewayLogsScreenModel::Content GatewayLogsScreenModel::content() const
{
    // The error is checked first, so it is shown even when filtered rows exist.
    if (m_logs.loadErrorMessage())
        return Content::error;
    if (!m_logs.filteredIndexes().isEmpty())
        return Content::list;
    return Content::empty;
}

QString GatewayLogsScreenModel::emptyText() const
{
    // The empty page says loading while a load is under way, otherwise that no row matches.
    return m_logs.isLoading() ? loadingText : noMatchText;
}

QString GatewayLogsScreenModel::levelTitle(LevelFilter level)
{
    switch (level.value()) {
    case LevelFilter::all:
        return QStringLiteral("All Levels");
    case LevelFilter::debug:
        return QStringLiteral("Debug");
    case LevelFilter::info:
        return QStringLiteral("Info");
    case LevelFilter::warning:
        return QStringLiteral("Warning");
    case LevelFilter::error:
        return QStringLiteral("Error");
    }
    // Reached only when the value is none of the listed cases; the title is then empty.
    return {};
}

QString GatewayLogsScreenModel::categoryTitle(CategoryFilter category)
{
    switch (category.value()) {
    case CategoryFilter::all:
        return QStringLiteral("All Categories");
    case CategoryFilter::listener:
        return QStringLiteral("Listener");
    case CategoryFilter::receive:
        return QStringLiteral("Receive");
    case CategoryFilter::send:
        return QStringLiteral("Send");
    case CategoryFilter::uploadQueue:
        return QStringLiteral("Upload Queue");
    case CategoryFilter::brivelCloud:
        return QStringLiteral("Brivel Cloud");
    }
    return {};
}

namespace {

// The titles of a filter's cases, in case order.
template <typename Filter>
QStringList titlesOf(QString (*title)(Filter))
{
    QStringList titles;
    for (const Filter filter : Filter::allCases())
        titles.append(title(filter));
    return titles;
}

// The case a menu entry was made from: the first whose title is the entry's text.
template <typename Filter>
std::optional<Filter> caseTitled(const QString& text, QString (*title)(Filter))
{
    // Titles are compared exactly; when two cases shared a title, the first in case order would be
    // taken.
    for (const Filter filter : Filter::allCases()) {
        if (title(filter) == text)
            return filter;
    }
    return std::nullopt;
}

} // namespace

QStringList GatewayLogsScreenModel::levelTitles()
{
    return titlesOf<LevelFilter>(levelTitle);
}

QStringList GatewayLogsScreenModel::categoryTitles()
{
    return titlesOf<CategoryFilter>(categoryTitle);
}

void GatewayLogsScreenModel::chooseLevel(const QString& title)
{
    // A text that names no case is ignored and the filter stays as it was.
    if (const std::optional<LevelFilter> level = caseTitled<LevelFilter>(title, levelTitle))
        m_logs.setLevelFilter(*level);
}

void GatewayLogsScreenModel::chooseCategory(const QString& title)
{
    if (const std::optional<CategoryFilter> category = caseTitled<CategoryFilter>(title, categoryTitle))
        m_logs.setCategoryFilter(*category);
}

void GatewayLogsScreenModel::requestDeleteLogs()
{
    m_deleteConfirmationShown = true;
    emit deleteConfirmationChanged();
}

void GatewayLogsScreenModel::confirmDeleteLogs()
{
    // The flag is lowered and its signal sent before the removal, so the confirmation comes down
    // even when clearLogs throws.
    m_deleteConfirmationShown = false;
    emit deleteConfirmationChanged();
    try {
        m_logs.clearLogs();
    } catch (const std::exception&) {
        // Not reported: the reload below lists what is left on the disk.
    }
    // The reload runs whether the removal worked or not.
    m_logs.reload();
}

void GatewayLogsScreenModel::cancelDeleteLogs()
{
    m_deleteConfirmationShown = false;
    emit deleteConfirmationChanged();
}

#pragma once

#include "BrivelGateway/Dashboard/GatewayLogReader.h"
#include "BrivelGateway/Log/GatewayLogFileSink.h"
#include "KorUtils/RawTextEnum.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class UserDefaults;

// The level filter of the log viewer: everything, or one of the log's levels.
class GatewayLogsLevelFilter : public RawTextEnum<GatewayLogsLevelFilter> {
    Q_GADGET
public:
    enum Value { all, debug, info, warning, error };
    Q_ENUM(Value)
    constexpr GatewayLogsLevelFilter(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }
    static const char* rawText(Value value);
    // The log's level this filter keeps; none for "all".
    std::optional<GatewayLogLevel> level() const;
};

// The category filter of the log viewer: everything, or one of the log's categories.
class GatewayLogsCategoryFilter : public RawTextEnum<GatewayLogsCategoryFilter> {
    Q_GADGET
public:
    enum Value { all, listener, receive, send, uploadQueue, brivelCloud };
    Q_ENUM(Value)
    constexpr GatewayLogsCategoryFilter(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }
    static const char* rawText(Value value);
    // The log's category this filter keeps; none for "all" (so "updater" shows only there).
    std::optional<GatewayLogCategory> category() const;
};

// The model behind the log viewer: the transfer log read back as rows, newest first, and the rows
// that pass the level, category and search filters. The filters are kept in the user defaults. The
// files are read and the rows filtered on pool threads; one load runs at a time. Lives on the GUI
// thread; work under way when it is destroyed ends without touching it.
class GatewayLogsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString loadErrorMessage READ loadErrorText NOTIFY rowsChanged)
    Q_PROPERTY(QDateTime lastRefreshDate READ lastRefreshDateValue NOTIFY rowsChanged)
    Q_PROPERTY(bool isAutoRefreshEnabled READ isAutoRefreshEnabled NOTIFY autoRefreshChanged)

public:
    // Declared beside the class, since the meta-object compiler reads the cases of no nested class.
    using LevelFilter = GatewayLogsLevelFilter;
    using CategoryFilter = GatewayLogsCategoryFilter;

    using LogRow = GatewayLogRow;
    // Shows the folder in the desktop's file viewer.
    using FolderRevealer = std::function<void(const QString& folder)>;

    static inline const QString searchTextKey = QStringLiteral("BrivelGateway.logs.searchText");
    static inline const QString levelFilterKey = QStringLiteral("BrivelGateway.logs.levelFilter");
    static inline const QString categoryFilterKey = QStringLiteral("BrivelGateway.logs.categoryFilter");
    // The screen's own setting: whether it starts the auto-refresh when shown (default true).
    static inline const QString autoRefreshEnabledKey = QStringLiteral("BrivelGateway.logs.autoRefreshEnabled");
    static constexpr std::chrono::milliseconds screenRefreshInterval = std::chrono::seconds(3);

    struct Options {
        QString logDirectory = GatewayLogFileSink::defaultLogDirectory();
        std::optional<qsizetype> rowLimit = std::nullopt;   // none: every row
        std::chrono::milliseconds minimumRefreshInterval = std::chrono::seconds(1);
        FolderRevealer revealFolder = revealInFileManager;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // Reads the folder's rows, newest first; runs on a worker.
        std::function<QList<GatewayLogRow>(const QString& folder, std::optional<qsizetype> limit)> readRows =
            [](const QString& folder, std::optional<qsizetype> limit) {
                return GatewayLogReader::readRows(folder, limit);
            };
    };

    // Restores the filters from the defaults; a stored level or category that is not one of the
    // filter's values is left alone and the filter stays at "all".
    explicit GatewayLogsViewModel(UserDefaults& defaults, QObject* parent = nullptr);
    GatewayLogsViewModel(UserDefaults& defaults, Options options, QObject* parent = nullptr);

    const QString& searchText() const { return m_searchText; }
    LevelFilter levelFilter() const { return m_levelFilter; }
    CategoryFilter categoryFilter() const { return m_categoryFilter; }
    // Each writes the new value to the defaults at once.
    void setSearchText(const QString& text);
    void setLevelFilter(LevelFilter filter);
    void setCategoryFilter(CategoryFilter filter);
    // Empty search, level and category "all".
    void resetFilters();

    // Every row of the last load, newest first; none after clearLogs().
    const QList<LogRow>& rows() const { return m_rows; }
    // The rows that pass the filters, in the order of rows(); follows a change of the rows or the
    // filters once filtersApplied() is emitted. filteredIndexes() holds their places in
    // filteredSource(), the rows they were picked from: rows() until newer rows are filtered.
    QList<LogRow> filteredRows() const;
    const QList<qsizetype>& filteredIndexes() const { return m_filteredIndexes; }
    const QList<LogRow>& filteredSource() const { return m_filteredSource; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& loadErrorMessage() const { return m_loadErrorMessage; }
    QString loadErrorText() const { return m_loadErrorMessage.value_or(QString()); }
    const std::optional<QDateTime>& lastRefreshDate() const { return m_lastRefreshDate; }
    QDateTime lastRefreshDateValue() const { return m_lastRefreshDate.value_or(QDateTime()); }
    // True at creation; then follows startAutoRefresh() and stopAutoRefresh().
    bool isAutoRefreshEnabled() const { return m_isAutoRefreshEnabled; }

    // Reads the log again; nothing while a load runs. On failure the rows stay and the message is set.
    QCoro::Task<> reload();
    // Reloads now and then every interval (at least the minimum, 1 s) until stopped; a second call
    // restarts it.
    void startAutoRefresh(std::chrono::milliseconds interval = screenRefreshInterval);
    void stopAutoRefresh();
    // Deletes the log files and empties the rows; returns how many files were deleted (0 without a
    // folder). Throws GatewayLogFolderError, keeping the rows, when the folder cannot be listed or a
    // file not removed.
    int clearLogs();
    // Makes the log folder (a failure is ignored) and shows it in the file viewer.
    void revealLogsFolder();

    const QString& logDirectory() const { return m_options.logDirectory; }

    // The rows that pass the filters; the search text is trimmed and matched without regard to case.
    static QList<LogRow> filtered(const QList<LogRow>& rows, LevelFilter level, CategoryFilter category,
                                  const QString& searchText);
    // The same as places in rows; blocking, spread over several threads.
    static QList<qsizetype> filteredIndexes(const QList<LogRow>& rows, LevelFilter level, CategoryFilter category,
                                            const QString& searchText);
    // Asks the desktop's file manager over D-Bus to show the folder selected; opens the folder itself
    // when no file manager answers.
    static void revealInFileManager(const QString& folder);

signals:
    void filtersChanged();
    void rowsChanged();
    void loadingChanged();
    void autoRefreshChanged();
    // filteredRows() holds the rows for the current rows and filters.
    void filtersApplied();

private:
    static constexpr qsizetype filterChunkSize = 4096;

    void restoreFilters();
    void storeString(const QString& key, const QString& value);
    void applyFilters();
    QCoro::Task<> filterRows();

    UserDefaults& m_defaults;
    Options m_options;
    QString m_searchText;
    LevelFilter m_levelFilter = LevelFilter::all;
    CategoryFilter m_categoryFilter = CategoryFilter::all;
    QList<LogRow> m_rows;
    QList<LogRow> m_filteredSource;
    QList<qsizetype> m_filteredIndexes;
    bool m_isLoading = false;
    std::optional<QString> m_loadErrorMessage;
    std::optional<QDateTime> m_lastRefreshDate;
    bool m_isAutoRefreshEnabled = true;
    QTimer m_autoRefresh;
    quint64 m_filterGeneration = 0;
};

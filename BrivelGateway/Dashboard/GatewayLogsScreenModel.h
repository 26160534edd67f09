#pragma once

#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The logic of the Logs screen over its log model: the stored auto-refresh choice and when the
// refresh runs, the header's lines, the menus' titles, which content shows, and the delete
// confirmation. The screen binds to it; the log model does the reading and filtering.
class GatewayLogsScreenModel : public QObject {
    Q_OBJECT
public:
    enum class Content { error, list, empty };

    static inline const QString title = QStringLiteral("Transfer Logs");
    static inline const QString subtitle = QStringLiteral("Structured receive/send events with strict redaction");
    static inline const QString searchPlaceholder = QStringLiteral("Search action, hash, correlation, error…");
    static inline const QString loadErrorTitle = QStringLiteral("Could not load logs");
    static inline const QString loadingText = QStringLiteral("Loading logs…");
    static inline const QString noMatchText = QStringLiteral("No log events match your filters.");
    static inline const QString deleteAlertTitle = QStringLiteral("Delete All Logs?");
    static inline const QString deleteAlertMessage =
        QStringLiteral("This permanently removes all local Brivel Gateway transfer log files.");

    GatewayLogsScreenModel(UserDefaults& defaults, GatewayLogsViewModel::Options options, QObject* parent = nullptr);

    GatewayLogsViewModel& logs() { return m_logs; }
    const GatewayLogsViewModel& logs() const { return m_logs; }

    // The screen came into view: a load now, then every 3 s while the stored choice is on.
    void shown();
    // The screen left the view: the refresh stops; the stored choice stays.
    void hidden();
    bool autoRefreshEnabled() const { return m_autoRefreshEnabled; }
    // Stores the choice and starts or stops the refresh.
    void setAutoRefreshEnabled(bool enabled);

    // "Last refresh: …" once a load has ended; none before.
    std::optional<QString> lastRefreshLine() const;
    // "Showing 7 of 120 logs", or "Showing 120 logs" when no filter hides any.
    QString countLine() const;
    static QString countLine(qsizetype shown, qsizetype total);
    Content content() const;
    // The text of the empty content: loading, or nothing matches.
    QString emptyText() const;

    static QStringList levelTitles();
    static QStringList categoryTitles();
    static QString levelTitle(GatewayLogsViewModel::LevelFilter level);
    static QString categoryTitle(GatewayLogsViewModel::CategoryFilter category);
    QString levelMenuTitle() const { return levelTitle(m_logs.levelFilter()); }
    QString categoryMenuTitle() const { return categoryTitle(m_logs.categoryFilter()); }
    // The filter whose title the entry shows.
    void chooseLevel(const QString& title);
    void chooseCategory(const QString& title);

    // "Delete Logs" puts the confirmation up; either answer takes it down.
    bool deleteConfirmationShown() const { return m_deleteConfirmationShown; }
    void requestDeleteLogs();
    // "Delete": the log files go (a failure is not reported) and the log is read again.
    void confirmDeleteLogs();
    void cancelDeleteLogs();

signals:
    // Anything the screen shows may have changed.
    void changed();
    void deleteConfirmationChanged();

private:
    static constexpr auto refreshInterval = GatewayLogsViewModel::screenRefreshInterval;

    UserDefaults& m_defaults;
    GatewayLogsViewModel m_logs;
    bool m_autoRefreshEnabled = true;
    bool m_deleteConfirmationShown = false;
};

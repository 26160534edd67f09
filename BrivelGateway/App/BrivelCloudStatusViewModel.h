#pragma once

#include "BrivelGateway/App/PollingSchedule.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Whether Brivel Cloud answers: pings its status endpoint once a view asks and then every interval,
// with a one-line status and a second line with the time of the last good check or the last error.
// Each view that shows it makes its own. Lives on the GUI thread; a ping under way when the object
// is destroyed ends without touching it.
class BrivelCloudStatusViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedTextOrEmpty NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    static constexpr std::chrono::milliseconds defaultPollInterval = std::chrono::seconds(30);

    // An empty clock is the system's.
    explicit BrivelCloudStatusViewModel(Clock clock = {}, QObject* parent = nullptr);

    bool isOnline() const { return m_isOnline; }
    bool isChecking() const { return m_isChecking; }
    const std::optional<QDateTime>& lastCheckedAt() const { return m_lastCheckedAt; }
    const std::optional<QString>& lastError() const { return m_lastError; }

    // "Checking Brivel Cloud…", "Connected to Brivel Cloud" or "Brivel Cloud Unreachable".
    QString statusText() const;
    // "Last checked " and the time while online; otherwise the last error, if any.
    std::optional<QString> lastCheckedText(const QLocale& locale = QLocale()) const;
    QString lastCheckedTextOrEmpty() const { return lastCheckedText().value_or(QString()); }

    // Pings now and then every interval after the previous ping ended, for as long as the object
    // lives; a second call changes nothing.
    void startPolling(std::chrono::milliseconds interval = defaultPollInterval);
    // One ping; nothing while one runs.
    QCoro::Task<> refresh();

    // Day, abbreviated month, hour and minute in the locale's order and clock.
    static QString checkedTimeText(const QDateTime& time, const QLocale& locale);

signals:
    void changed();

private:
    QDateTime now() const;

    Clock m_clock;
    bool m_isOnline = false;
    bool m_isChecking = false;
    std::optional<QDateTime> m_lastCheckedAt;
    std::optional<QString> m_lastError;
    PollingSchedule m_polling;
};

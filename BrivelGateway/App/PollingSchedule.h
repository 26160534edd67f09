#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs a refresh at once and then again an interval after each one ended, for as long as it
// lives; the owner that the refresh acts on owns it. Lives on the GUI thread.
class PollingSchedule : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;

    explicit PollingSchedule(QObject* parent = nullptr);

    // A second call changes nothing.
    void start(std::chrono::milliseconds interval, Refresh refresh);

private:
    QCoro::Task<> runOnce();

    QTimer m_timer;
    Refresh m_refresh;
};

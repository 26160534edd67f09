#pragma once

#include <QDateTime>
#include <QThreadPool>

#include <functional>
#include <memory>

class DicomDB;
class GatewayAlerts;
class GatewayAppState;
class NotificationCenter;

// What the local studies window and its series sheet are made from: the store they read and delete
// in, the dashboard state their deletions refresh, the notifications they follow, the alerts that
// ask before a deletion, the workers that run the store's calls off the GUI thread, and the clock of
// their refresh times. Used on the GUI thread.
struct LocalBrowserServices {
    using Clock = std::function<QDateTime()>;

    DicomDB& database;
    GatewayAppState& state;
    NotificationCenter& notifications;
    GatewayAlerts& alerts;
    // Shared by every view model made from these services. Whoever keeps the services (the window
    // controller's screen factory) keeps it, so a load or deletion still running when its window
    // closes ends before the store goes.
    std::shared_ptr<QThreadPool> workers = defaultWorkers();
    Clock clock = [] { return QDateTime::currentDateTimeUtc(); };

    // One thread: loads and deletions run in the order they were asked for.
    static std::shared_ptr<QThreadPool> defaultWorkers();
};

#pragma once

#include "BrivelAPI/Common/BrvFeaturePermissionType.h"
#include "BrivelAPI/Common/BrvLogLevel.h"
#include "BrivelAPI/api/UserAPI/BrvFeature.h"
#include "BrivelAPI/api/UserAPI/BrvFeatureType.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class BrvWebSocketManager;

// The kind of the network route this computer has.
enum class BrvConnectionType { ethernetOrWiFi, cellular };

// What the reachability monitor reports of the route to the internet.
enum class BrvReachabilityStatus { unknown, notReachable, reachableOnEthernetOrWiFi, reachableOnCellular };

// The stream on which the library's start settles the signed-in user (or none). A value is delivered
// on the thread that sends it, to direct connections at once.
class BrvLoggedInUserSubject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void send(const std::optional<BrvUser>& user) { emit sent(user); }

signals:
    void sent(const std::optional<BrvUser>& user);
};

// The library's entry point for a host application, and its process-wide account state: whether the
// host has the cloud switched on, the one call that starts the background services (request logging,
// the load of the signed-in user, the push channel, reachability), the signed-in user with the
// stream of its settled value, the user's feature permissions, the connection kind and the push
// channel. Every member may be read and written from any thread; reads return copies.
class BrivelAPI {
public:
    BrivelAPI() = delete;

    // True when the bundle's "BRIVEL_CLOUD" is the text "YES", exactly; false for any other text and
    // when the key is missing or not a text.
    static bool isEnabled();

    // Sets the network activity logger to logLevel and starts it; with a stored token loads the
    // signed-in user in the background (then sends it, or none when the load fails, and marks the
    // state initialized), without one sends none at once and marks it initialized; starts the push
    // channel (which needs a stored token and user id); starts the reachability monitor where the
    // system has a backend for it. Returns without waiting; every call does all of this again.
    static void start(BrvLogLevel logLevel);

    static std::optional<BrvUser> loggedInUser();
    static void setLoggedInUser(std::optional<BrvUser> user);   // publishes nothing

    // True once start() has settled the signed-in user.
    static bool isInitialized();
    static void setIsInitialized(bool initialized);

    // The stream of settled users, created on first use on the GUI thread.
    static std::shared_ptr<BrvLoggedInUserSubject> loggedInUserChanged();
    static void setLoggedInUserChanged(std::shared_ptr<BrvLoggedInUserSubject> subject);

    // The current route's kind; none while unknown or unreachable, and for good where the system
    // has no reachability backend.
    static std::optional<BrvConnectionType> currentConnectionType();
    // What the monitor calls with each report (on the GUI thread): sets the connection kind, then
    // writes one line.
    static void reachabilityReported(BrvReachabilityStatus status);

    static QList<BrvFeature> featurePermissions();   // empty at first
    static void setFeaturePermissions(QList<BrvFeature> features);

    // True at the first feature entry for `to` that grants permission and, when one is given, does
    // not grant excludedPermission.
    static bool hasAccess(BrvFeatureType to, BrvFeaturePermissionType permission,
                          std::optional<BrvFeaturePermissionType> excludedPermission);

    // The push channel, created idle on first use on the GUI thread. A replaced manager is released
    // without being stopped.
    static std::shared_ptr<BrvWebSocketManager> webSocketManager();
    static void setWebSocketManager(std::shared_ptr<BrvWebSocketManager> manager);
};

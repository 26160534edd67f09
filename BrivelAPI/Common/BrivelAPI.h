#pragma once

#include "BrivelAPI/Common/BrvFeaturePermissionType.h"
#include "BrivelAPI/api/UserAPI/BrvFeature.h"
#include "BrivelAPI/api/UserAPI/BrvFeatureType.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"

#include <QList>

#include <memory>
#include <optional>

class BrvWebSocketManager;

// The library's process-wide account state: the signed-in user, the user's feature permissions and
// the push channel. Every member may be read and written from any thread; reads return copies.
class BrivelAPI {
public:
    BrivelAPI() = delete;

    static std::optional<BrvUser> loggedInUser();
    static void setLoggedInUser(std::optional<BrvUser> user);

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

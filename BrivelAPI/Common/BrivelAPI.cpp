#include "BrivelAPI/Common/BrivelAPI.h"

#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include <QCoreApplication>

#include <mutex>

namespace {

struct AccountState {
    std::mutex mutex;
    std::optional<BrvUser> loggedInUser;
    QList<BrvFeature> featurePermissions;
    std::shared_ptr<BrvWebSocketManager> webSocketManager;
};

AccountState& state()
{
    static AccountState shared;
    return shared;
}

} // namespace

std::optional<BrvUser> BrivelAPI::loggedInUser()
{
    std::lock_guard lock(state().mutex);
    return state().loggedInUser;
}

void BrivelAPI::setLoggedInUser(std::optional<BrvUser> user)
{
    std::lock_guard lock(state().mutex);
    state().loggedInUser = std::move(user);
}

QList<BrvFeature> BrivelAPI::featurePermissions()
{
    std::lock_guard lock(state().mutex);
    return state().featurePermissions;
}

void BrivelAPI::setFeaturePermissions(QList<BrvFeature> features)
{
    std::lock_guard lock(state().mutex);
    state().featurePermissions = std::move(features);
}

bool BrivelAPI::hasAccess(BrvFeatureType to, BrvFeaturePermissionType permission,
                          std::optional<BrvFeaturePermissionType> excludedPermission)
{
    for (const BrvFeature& entry : featurePermissions()) {
        if (entry.feature != to || !entry.permissions.contains(permission))
            continue;
        if (!excludedPermission || !entry.permissions.contains(*excludedPermission))
            return true;
    }
    return false;
}

std::shared_ptr<BrvWebSocketManager> BrivelAPI::webSocketManager()
{
    std::lock_guard lock(state().mutex);
    if (!state().webSocketManager) {
        QCoreApplication* application = QCoreApplication::instance();
        Q_ASSERT(application);
        auto* manager = new BrvWebSocketManager();   // owned by the shared pointer below
        if (manager->thread() != application->thread())
            manager->moveToThread(application->thread());
        state().webSocketManager = std::shared_ptr<BrvWebSocketManager>(manager, [](BrvWebSocketManager* released) {
            released->deleteLater();
        });
    }
    return state().webSocketManager;
}

void BrivelAPI::setWebSocketManager(std::shared_ptr<BrvWebSocketManager> manager)
{
    std::shared_ptr<BrvWebSocketManager> previous;   // released outside the lock
    std::lock_guard lock(state().mutex);
    previous = std::exchange(state().webSocketManager, std::move(manager));
}

/*
 * Unit tests for BrivelAPI's static account state. They check how hasAccess searches a feature
 * list with an optional excluded permission. They check that the feature list can be written and
 * read from many threads without a reader seeing a mixed list. They also check that the shared web
 * socket manager, when first requested from a worker thread, is still created on the application's
 * main thread.
 */
#include "BrivelAPI/Common/BrivelAPI.h"

#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Permission = BrvFeaturePermissionType;

// Builds a BrvFeature from a type and its permissions, moving the list into it.
BrvFeature feature(BrvFeatureType type, QList<BrvFeaturePermissionType> permissions)
{
    return {type, std::move(permissions)};
}

} // namespace

// Cases has two entries. The first holds delete, so when delete is excluded it does not count, but
// the third entry, with read only, still grants read. Excluding a permission that no matching
// entry holds changes nothing, and an empty list grants nothing.
TEST(BrivelAPITest, AccessIsGrantedByTheFirstEntryThatHasThePermissionAndNotTheExcludedOne)
{
    BrivelAPI::setFeaturePermissions({
        feature(BrvFeatureType::cases, {Permission::read, Permission::deletePermission}),
        feature(BrvFeatureType::users, {Permission::read}),
        feature(BrvFeatureType::cases, {Permission::read}),
    });
    const struct {
        const char* name;
        BrvFeatureType feature;
        BrvFeaturePermissionType permission;
        std::optional<BrvFeaturePermissionType> excluded;
        bool expected;
    } cases[] = {
        {"granted", BrvFeatureType::users, Permission::read, std::nullopt, true},
        {"not granted", BrvFeatureType::users, Permission::update, std::nullopt, false},
        {"no entry", BrvFeatureType::admin, Permission::read, std::nullopt, false},
        {"a later entry qualifies", BrvFeatureType::cases, Permission::read, Permission::deletePermission, true},
        {"excluded everywhere", BrvFeatureType::cases, Permission::deletePermission, Permission::deletePermission,
         false},
        {"excluded where it is not held", BrvFeatureType::users, Permission::read, Permission::create, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrivelAPI::hasAccess(c.feature, c.permission, c.excluded), c.expected);
    }
    BrivelAPI::setFeaturePermissions({});
    EXPECT_FALSE(BrivelAPI::hasAccess(BrvFeatureType::users, Permission::read, std::nullopt));
}

TEST(BrivelAPITest, TheAccountStateMayBeWrittenAndReadFromManyThreads)
{
    const QList<BrvFeature> one{feature(BrvFeatureType::users, {Permission::read})};
    const QList<BrvFeature> two{feature(BrvFeatureType::admin, {Permission::create}),
                                feature(BrvFeatureType::cases, {})};
    // Atomic because the reader threads may increment it at the same time.
    std::atomic<int> torn = 0;
    std::vector<std::thread> threads;
    // Even threads alternate writing one and two, and odd threads read. A read that is neither
    // list and not empty counts as torn, meaning a reader saw a half-written list.
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2000; ++round) {
                if (thread % 2 == 0) {
                    BrivelAPI::setFeaturePermissions(round % 2 ? one : two);
                } else {
                    const QList<BrvFeature> read = BrivelAPI::featurePermissions();
                    if (read != one && read != two && !read.isEmpty())
                        ++torn;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn, 0);
}

TEST(BrivelAPITest, ThePushChannelLivesOnTheGuiThreadWhoeverAsksFirst)
{
    // Clearing the manager makes the next webSocketManager call create one, here from a worker
    // thread.
    BrivelAPI::setWebSocketManager(nullptr);
    std::shared_ptr<BrvWebSocketManager> manager;
    std::thread worker([&] { manager = BrivelAPI::webSocketManager(); });
    worker.join();
    ASSERT_TRUE(manager);
    // Although a worker thread asked first, the manager and all its children belong to the main
    // thread. A later call returns the same instance, still unconnected.
    EXPECT_EQ(manager->thread(), qApp->thread());
    for (QObject* child : manager->children())
        EXPECT_EQ(child->thread(), qApp->thread());
    EXPECT_EQ(BrivelAPI::webSocketManager(), manager);
    EXPECT_FALSE(manager->isConnected());
}

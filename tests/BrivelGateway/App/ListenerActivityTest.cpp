/*
 * Checks how ListenerActivity tracks running associations and the listener's state. It covers
 * blank association ids, ending unknown ids, clearing every association, and forgetting
 * associations when a polled provider reports the listener stopped.
 */
#include "BrivelGateway/App/ListenerActivity.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ListenerActivityTest, BlankAssociationIdsShareOneKey)
{
    ListenerActivity activity;
    // A null id and "   " share one key, so the single end for " " ends both starts.
    activity.associationStarted(QString());
    activity.associationStarted(QStringLiteral("   "));
    EXPECT_TRUE(activity.isReceivingNow());
    activity.associationEnded(QStringLiteral(" "));
    EXPECT_FALSE(activity.isReceivingNow());

    activity.associationStarted(QStringLiteral("A"));
    QSignalSpy changed(&activity, &ListenerActivity::changed);
    // Ending an id that never started leaves "A" running and emits no changed signal.
    activity.associationEnded(QStringLiteral("never-started"));
    EXPECT_TRUE(activity.isReceivingNow());
    EXPECT_EQ(changed.count(), 0);
}

TEST(ListenerActivityTest, AStoppedListenerEndsEveryAssociation)
{
    ListenerActivity activity;
    bool listening = true;
    // The provider is read again on each refreshListenerState call.
    activity.setListenerStateProvider([&listening] { return listening; });
    EXPECT_TRUE(activity.isDimseListening());
    activity.associationStarted(QStringLiteral("A"));
    activity.associationStarted(QStringLiteral("B"));
    // Clearing ends every association but leaves the listening state as it was.
    activity.clearReceivingAssociations();
    EXPECT_FALSE(activity.isReceivingNow());
    EXPECT_TRUE(activity.isDimseListening());

    activity.associationStarted(QStringLiteral("A"));
    listening = false;
    activity.refreshListenerState();
    EXPECT_FALSE(activity.isDimseListening());
    EXPECT_FALSE(activity.isReceivingNow()) << "even though the association never ended";
    listening = true;
    // Once the listener is back, the association from before the stop does not return.
    activity.refreshListenerState();
    EXPECT_FALSE(activity.isReceivingNow()) << "an association from before the stop is forgotten";
}

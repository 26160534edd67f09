/*
 * Checks that a TaskGroup hands back its children's results through next() in the order they
 * finish, not the order they were added. Once nothing is left, next() gives an empty optional.
 * Other cases cover a child added while a consumer is already looping, a child whose exception
 * comes out of next() while its siblings keep running, and a child that finishes without ever
 * suspending.
 */
#include "KorUtils/Concurrency/TaskGroup.h"

#include "tests/support/AwaitTask.h"

#include <QCoro/QCoroTimer>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> after(std::chrono::milliseconds delay, QString value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<QString> failing()
{
    co_await QCoro::sleepFor(5ms);
    throw std::runtime_error("child failed");
}

// Loops until next() gives an empty optional, so the list holds every result in finishing order;
// the group is taken by reference and must outlive this task.
QCoro::Task<QStringList> collect(TaskGroup<QString>& group)
{
    QStringList results;
    while (std::optional<QString> result = co_await group.next())
        results << *result;
    co_return results;
}

} // namespace

TEST(TaskGroupTest, ResultsComeInTheOrderTheChildrenFinish)
{
    TaskGroup<QString> group;
    group.add(after(120ms, QStringLiteral("slow")));
    group.add(after(10ms, QStringLiteral("fast")));
    group.add(after(60ms, QStringLiteral("middle")));
    EXPECT_EQ(group.count(), 3);
    // With delays of 10, 60 and 120 ms, the children finish 50 and 60 ms apart, so the expected
    // order is fast, middle, slow.
    EXPECT_EQ(awaitTask(collect(group)), (QStringList{"fast", "middle", "slow"}));
    EXPECT_EQ(group.count(), 0);
    EXPECT_FALSE(awaitTask(group.next()).has_value()) << "an empty group has nothing to wait for";
}

TEST(TaskGroupTest, ChildrenAddedWhileWaitingAreAwaitedToo)
{
    TaskGroup<QString> group;
    group.add(after(10ms, QStringLiteral("first")));
    auto body = [&group]() -> QCoro::Task<QStringList> {
        QStringList results;
        int started = 1;
        while (std::optional<QString> result = co_await group.next()) {
            results << *result;
            // started counts the children added so far; each received result adds one more until
            // there are four, and the loop goes on only because the new child is pending when
            // next() is awaited again.
            if (started < 4)
                group.add(after(5ms, QString::number(++started)));
        }
        co_return results;
    };
    EXPECT_EQ(awaitTask(body()), (QStringList{"first", "2", "3", "4"}));
}

TEST(TaskGroupTest, AChildsExceptionComesFromNextAndTheOthersGoOn)
{
    TaskGroup<QString> group;
    group.add(failing());
    group.add(after(40ms, QStringLiteral("later")));
    EXPECT_THROW(awaitTask(group.next()), std::runtime_error);
    // After the failure was delivered, the remaining child's value still arrives from the next
    // call.
    EXPECT_EQ(awaitTask(group.next()), QStringLiteral("later"));
}

TEST(TaskGroupTest, AChildThatFinishesAtOnceIsReadyWithoutWaiting)
{
    TaskGroup<QString> group;
    // A coroutine that never suspends is counted and returned by next() like any other child.
    group.add([]() -> QCoro::Task<QString> { co_return QStringLiteral("now"); }());
    EXPECT_EQ(group.count(), 1);
    EXPECT_EQ(awaitTask(group.next()), QStringLiteral("now"));
}

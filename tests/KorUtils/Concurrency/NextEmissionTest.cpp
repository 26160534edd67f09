/*
 * Tests nextEmission, a coroutine task that finishes with the arguments of a signal's next
 * emission as a tuple. Each test drives the task to its end with awaitTask.
 */
#include "KorUtils/Concurrency/NextEmission.h"

#include "tests/support/AwaitTask.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int number, const QString& text);
    void changed();
};

} // namespace

TEST(NextEmissionTest, GivesTheArgumentsOfTheNextEmission)
{
    Emitter emitter;
    // The task is created before the emit so that it is already listening; the signal's two
    // arguments come back as one tuple.
    QCoro::Task<std::tuple<int, QString>> waiting = nextEmission(&emitter, &Emitter::fired);
    emit emitter.fired(7, QStringLiteral("seven"));
    EXPECT_EQ(awaitTask(std::move(waiting)), std::make_tuple(7, QStringLiteral("seven")));
}

TEST(NextEmissionTest, ASignalFiredAgainBeforeTheFirstIsDeliveredResumesOnce)
{
    Emitter emitter;
    int resumed = 0;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await nextEmission(&emitter, &Emitter::changed);
        ++resumed;
    };
    QCoro::Task<> waiting = waiter();
    emit emitter.changed();
    // Emitted after the waiter has resumed once; the waiter must not resume again.
    emit emitter.changed();   // the awaiting coroutine has finished before this one is delivered
    awaitTask(std::move(waiting));
    // Delivers anything still queued from the second emission before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
}

TEST(NextEmissionTest, ASenderAlreadyGoneDoesNotSuspend)
{
    auto emitter = std::make_unique<Emitter>();
    QPointer<Emitter> gone(emitter.get());
    emitter.reset();
    // The sender is already destroyed, so gone.data() is null. The task must finish at once with a
    // default-built tuple: 0 and an empty text.
    EXPECT_EQ(awaitTask(nextEmission(gone.data(), &Emitter::fired)), std::make_tuple(0, QString()));
}

#include "NextEmissionTest.moc"

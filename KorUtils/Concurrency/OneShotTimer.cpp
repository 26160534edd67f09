#include "KorUtils/Concurrency/OneShotTimer.h"

#include <QObject>
#include <QTimer>

namespace {

class EventLoopTimer final : public OneShotTimer {
public:
    EventLoopTimer()
    {
        m_timer.setSingleShot(true);
        // Never early: a wait for a delay to end that fired early would find it still running.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (const Fire fire = m_fire)   // a copy: the callback may start the timer again
                fire();
        });
    }
    void start(std::chrono::milliseconds delay, Fire fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delay);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    Fire m_fire;
};

} // namespace

std::unique_ptr<OneShotTimer> OneShotTimer::make()
{
    return std::make_unique<EventLoopTimer>();
}

std::unique_ptr<OneShotTimer> OneShotTimer::make(const Factory& factory)
{
    return factory ? factory() : make();
}

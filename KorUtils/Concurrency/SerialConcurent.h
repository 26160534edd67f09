#pragma once

#include <functional>
#include <memory>

class QThreadPool;

// Runs one piece of work at a time in the background; work handed in while a piece runs is
// dropped, not queued. When a piece ends the scheduler is free again on the GUI thread, which then
// calls onFinish. The working flag is atomic, so schedule() may be called from any thread.
class SerialConcurent {
public:
    using Block = std::function<void()>;

    explicit SerialConcurent(QThreadPool* pool = nullptr);   // the global pool by default

    bool isWorking() const;
    // Called on the GUI thread after each piece, once the scheduler is free again.
    void setOnFinish(Block onFinish);

    // Starts block in the background unless a piece is running; returns at once either way.
    void schedule(Block block);

private:
    struct State;
    std::shared_ptr<State> m_state;   // held by the running piece, so it outlives this object if need be
    QThreadPool* m_pool;
};

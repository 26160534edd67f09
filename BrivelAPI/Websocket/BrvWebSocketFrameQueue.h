#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

// The frames of one push-channel connection on their way to the receive loops. Frames are kept only
// while a loop is attached; once the connection ends, every loop gets the end. GUI thread only;
// waiting loops are resumed by a queued call, never inside the socket's signal.
class BrvWebSocketFrameQueue {
public:
    struct Frame {
        bool isText = true;
        QByteArray data;
    };
    // The next frame, or the end of the connection with its reason.
    struct Received {
        std::optional<Frame> frame;
        QString endReason;
    };

    class NextFrame {
    public:
        explicit NextFrame(BrvWebSocketFrameQueue& queue) : m_queue(queue) {}
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiting);
        Received await_resume() { return std::move(m_waiter->result); }

    private:
        friend class BrvWebSocketFrameQueue;
        struct Waiter {
            std::coroutine_handle<> handle;
            Received result;
        };
        BrvWebSocketFrameQueue& m_queue;
        std::shared_ptr<Waiter> m_waiter = std::make_shared<Waiter>();
    };

    // A receive loop's attachment, for as long as it lives.
    class Reader {
    public:
        explicit Reader(std::shared_ptr<BrvWebSocketFrameQueue> queue);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

    private:
        std::shared_ptr<BrvWebSocketFrameQueue> m_queue;
    };

    // Hands the frame to a waiting loop, keeps it for an attached one, or drops it (false) when no
    // loop is attached.
    bool push(Frame frame);
    // The connection ended; waiting and later reads get the reason. Only the first end counts.
    void end(const QString& reason);
    bool hasEnded() const { return m_endReason.has_value(); }

    NextFrame next() { return NextFrame(*this); }

private:
    static void resumeLater(std::coroutine_handle<> handle);

    std::deque<Frame> m_frames;
    std::deque<std::shared_ptr<NextFrame::Waiter>> m_waiters;
    std::optional<QString> m_endReason;
    int m_readers = 0;
};

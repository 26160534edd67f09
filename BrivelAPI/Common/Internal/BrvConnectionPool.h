#pragma once

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QTcpSocket;
class QThread;

// Connections that a reply left open and whole, kept for the next request of the session to the same
// scheme, host, port and TLS settings, so that a run of requests goes over one connection instead of
// a new one each. Each keeps the thread its socket lives on. A connection waits at most idleTimeout;
// one that its peer closes, or sends anything on, while it waits is dropped. GUI thread.
class BrvConnectionPool : public QObject {
public:
    static constexpr std::chrono::milliseconds idleTimeout = std::chrono::seconds(5);
    static constexpr int maxIdlePerOrigin = 4;

    struct Origin {
        QString scheme;
        QString host;
        int port = 0;
        std::optional<QSslConfiguration> tls;   // as asked for, https only
        bool operator==(const Origin&) const = default;
    };
    struct Connection {
        QThread* thread = nullptr;    // running; its socket lives on it
        QTcpSocket* socket = nullptr;   // connected, without a parent
    };

    BrvConnectionPool();
    ~BrvConnectionPool() override;   // ends every kept connection and its thread

    // A kept connection to the origin, no longer watched: the caller's exchange adopts the socket on its
    // thread (and checks there that it is still open). None when there is none.
    std::optional<Connection> take(const Origin& origin);
    // Keeps the connection for the origin, or ends it when enough are kept already.
    void put(const Origin& origin, Connection connection);
    // Ends every kept connection: after a change of trust, none made before it serves again.
    void clear();
    // Ends every kept connection and waits for their threads, so that no socket outlives this call.
    void closeAll();

    qsizetype idleCount() const { return m_idle.size(); }

private:
    struct Idle {
        Origin origin;
        Connection connection;
        std::chrono::steady_clock::time_point keptUntil;
    };

    void drop(QTcpSocket* socket);   // the peer closed it or spoke out of turn
    void dropExpired();
    static void end(const Connection& connection);

    QList<Idle> m_idle;
    QTimer m_expiry;
};

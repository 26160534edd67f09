#include "BrivelAPI/Common/Internal/BrvConnectionPool.h"

#include <QTcpSocket>
#include <QThread>

#include <algorithm>

BrvConnectionPool::BrvConnectionPool()
{
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, &BrvConnectionPool::dropExpired);
}

BrvConnectionPool::~BrvConnectionPool()
{
    closeAll();
}

void BrvConnectionPool::closeAll()
{
    const QList<Idle> idle = std::exchange(m_idle, {});
    for (const Idle& kept : idle) {
        kept.connection.socket->disconnect(this);
        end(kept.connection);
    }
    // Idle threads end at once; waited for, so that none outlives the session that made it.
    for (const Idle& kept : idle)
        kept.connection.thread->wait(std::chrono::seconds(5));
}

std::optional<BrvConnectionPool::Connection> BrvConnectionPool::take(const Origin& origin)
{
    dropExpired();
    // The most recently kept first: the least likely to have been closed by its peer meanwhile.
    for (qsizetype index = m_idle.size() - 1; index >= 0; --index) {
        if (!(m_idle[index].origin == origin))
            continue;
        const Connection connection = m_idle.takeAt(index).connection;
        connection.socket->disconnect(this);
        QObject::disconnect(connection.thread, &QThread::finished, connection.socket, &QObject::deleteLater);
        return connection;
    }
    return std::nullopt;
}

void BrvConnectionPool::put(const Origin& origin, Connection connection)
{
    const auto sameOrigin = [&origin](const Idle& kept) { return kept.origin == origin; };
    if (std::count_if(m_idle.cbegin(), m_idle.cend(), sameOrigin) >= maxIdlePerOrigin) {
        end(connection);
        return;
    }
    QTcpSocket* socket = connection.socket;
    // Whatever the socket does while it waits ends it; the socket's own thread tells this one.
    connect(connection.thread, &QThread::finished, socket, &QObject::deleteLater, Qt::UniqueConnection);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    m_idle.append(Idle{origin, connection, std::chrono::steady_clock::now() + idleTimeout});
    if (!m_expiry.isActive())
        m_expiry.start(idleTimeout);
}

void BrvConnectionPool::clear()
{
    const QList<Idle> idle = std::exchange(m_idle, {});
    for (const Idle& kept : idle) {
        kept.connection.socket->disconnect(this);
        end(kept.connection);
    }
}

void BrvConnectionPool::drop(QTcpSocket* socket)
{
    // A report queued before the socket was taken names a socket in use again: nothing to drop then.
    for (qsizetype index = 0; index < m_idle.size(); ++index) {
        if (m_idle[index].connection.socket != socket)
            continue;
        const Connection connection = m_idle.takeAt(index).connection;
        socket->disconnect(this);
        end(connection);
        return;
    }
}

void BrvConnectionPool::dropExpired()
{
    const auto now = std::chrono::steady_clock::now();
    for (qsizetype index = m_idle.size() - 1; index >= 0; --index) {
        if (m_idle[index].keptUntil > now)
            continue;
        const Connection connection = m_idle.takeAt(index).connection;
        connection.socket->disconnect(this);
        end(connection);
    }
    if (!m_idle.isEmpty()) {
        const auto next = std::min_element(m_idle.cbegin(), m_idle.cend(), [](const Idle& left, const Idle& right) {
            return left.keptUntil < right.keptUntil;
        });
        m_expiry.start(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(next->keptUntil - now),
                                std::chrono::milliseconds(1)));
    }
}

// The thread ends, and with it the socket (deleted on its finishing) and the thread object itself.
void BrvConnectionPool::end(const Connection& connection)
{
    connect(connection.thread, &QThread::finished, connection.socket, &QObject::deleteLater, Qt::UniqueConnection);
    connection.thread->quit();
}

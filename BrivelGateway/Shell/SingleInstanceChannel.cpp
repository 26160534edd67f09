#include "BrivelGateway/Shell/SingleInstanceChannel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

SingleInstanceChannel::SingleInstanceChannel(QObject* parent)
    : SingleInstanceChannel(NotificationCenter::shared(), parent)
{
}

SingleInstanceChannel::SingleInstanceChannel(NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_notifications(notifications), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::takeConnections);
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/BrivelGateway.socket");
}

bool SingleInstanceChannel::listen(const QString& path)
{
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

QString SingleInstanceChannel::path() const
{
    return m_server->fullServerName();
}

void SingleInstanceChannel::takeConnections()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, received] {
            // Never more than the rest of the request; anything but the request ends the connection.
            *received += peer->read(showDashboardRequest.size() - received->size());
            if (!showDashboardRequest.startsWith(*received)) {
                peer->abort();
                return;
            }
            if (*received != showDashboardRequest)
                return;   // the rest is on its way
            disconnect(peer, &QLocalSocket::readyRead, this, nullptr);   // one request per connection
            peer->write(acceptedReply);
            peer->disconnectFromServer();   // once the reply is written
            m_notifications.post(NotificationNames::openDashboard);
        });
    }
}

bool SingleInstanceChannel::askToShowDashboard(const QString& path, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    socket.write(showDashboardRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (reply.size() < acceptedReply.size()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        reply += socket.read(acceptedReply.size() - reply.size());
    }
    return reply == acceptedReply;
}

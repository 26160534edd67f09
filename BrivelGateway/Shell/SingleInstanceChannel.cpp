#include "BrivelGateway/Shell/SingleInstanceChannel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether the process at the other end of a connected local socket runs as this user: the kernel's
// record of it, taken when it connected or listened.
bool isThisUsersPeer(qintptr descriptor)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
        && length == sizeof(peer) && peer.uid == ::getuid();
}

} // namespace

SingleInstanceChannel::SingleInstanceChannel(QObject* parent)
    : SingleInstanceChannel(NotificationCenter::shared(), parent)
{
}

SingleInstanceChannel::SingleInstanceChannel(NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_notifications(notifications), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::takeConnections);
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

bool SingleInstanceChannel::listen(const SingleInstanceAddress& address)
{
    if (address.isAbstract) {
        m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    } else {
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(address.name);
    }
    return m_server->listen(address.name);
}

QString SingleInstanceChannel::errorString() const
{
    return m_server->errorString();
}

void SingleInstanceChannel::takeConnections()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        if (!isThisUsersPeer(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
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

bool SingleInstanceChannel::askToShowDashboard(const SingleInstanceAddress& address, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    if (address.isAbstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(address.name);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    // Whoever took the name first listens there: the request goes only to this user's own instance.
    if (!isThisUsersPeer(socket.socketDescriptor()))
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

#include "KorDCMNetwork/Internal/ListenerConnections.h"

#include "KorUtils/Files/SystemErrorText.h"
#include "KorUtils/Log.h"

#include "dcmtk/dcmnet/dcmtrans.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

// A plain TCP connection that tells the listener before its socket goes away, so the listener
// never shuts down a socket number that the system has already handed to someone else.
class TrackedConnection final : public DcmTCPConnection {
public:
    TrackedConnection(DcmNativeSocketType socket, std::shared_ptr<ListenerConnections> owner)
        : DcmTCPConnection(socket), m_socket(socket), m_owner(std::move(owner))
    {
    }
    ~TrackedConnection() override { leave(); }

    void close() override
    {
        leave();
        DcmTCPConnection::close();
    }
    void closeTransportConnection() override
    {
        leave();
        DcmTCPConnection::closeTransportConnection();
    }

    ssize_t read(void* buffer, size_t size) override
    {
        const ssize_t received = DcmTCPConnection::read(buffer, size);
        // Acknowledge at once: a sender that keeps Nagle's algorithm on holds each small
        // write back until its previous one is acknowledged, and delayed acknowledgements
        // then cost it tens of milliseconds per file. The kernel drops quick acknowledgement
        // again on its own, so it is asked for after every read.
        const int quickAck = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_QUICKACK, &quickAck, sizeof(quickAck));
        return received;
    }

private:
    void leave()
    {
        if (m_owner) {
            m_owner->forget(m_socket);
            m_owner.reset();
        }
    }

    DcmNativeSocketType m_socket;
    std::shared_ptr<ListenerConnections> m_owner;
};

} // namespace

DcmTransportConnection* ListenerConnections::createConnection(DcmNativeSocketType openSocket, OFBool useSecureLayer)
{
    if (useSecureLayer)
        return nullptr;
    auto* connection = new TrackedConnection(openSocket, shared_from_this());
    const int noDelay = 1;
    if (::setsockopt(openSocket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay)) != 0)
        Log::error(QStringLiteral("Cannot turn Nagle's algorithm off: %1").arg(systemErrorText()));
    if (m_receiveTimeoutSeconds > 0) {
        // Replaces DCMTK's default, which the connection has just set.
        const timeval timeout{m_receiveTimeoutSeconds, 0};
        ::setsockopt(openSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }
    {
        const std::lock_guard lock(m_mutex);
        m_open.insert(openSocket);
        if (m_closing)
            ::shutdown(openSocket, SHUT_RDWR);
    }
    if (m_accepted)
        m_accepted();
    return connection;
}

void ListenerConnections::closeAll()
{
    const std::lock_guard lock(m_mutex);
    m_closing = true;
    for (const DcmNativeSocketType socket : m_open)
        ::shutdown(socket, SHUT_RDWR);
}

std::size_t ListenerConnections::openCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_open.size();
}

void ListenerConnections::forget(DcmNativeSocketType socket)
{
    const std::lock_guard lock(m_mutex);
    m_open.erase(socket);
}

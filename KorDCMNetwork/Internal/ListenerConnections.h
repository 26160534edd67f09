#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmnet/dcmlayer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

// The transport of one listener's connections. Every accepted connection gets Nagle's algorithm
// turned off (DCMTK leaves it on, which stalls each small response behind the peer's delayed
// acknowledgement), acknowledges what it reads at once, gives up on a peer that stays silent
// longer than the receive timeout, and stays known until it is closed, so a stop can cut all of
// them at once, the one whose association request is still being read included.
class ListenerConnections final : public DcmTransportLayer, public std::enable_shared_from_this<ListenerConnections> {
public:
    // A receive timeout of 0 or less keeps DCMTK's own (60 seconds). accepted is called on the
    // accepting thread for every connection made, before anything is read from it; it must not throw.
    explicit ListenerConnections(int receiveTimeoutSeconds = 0, std::function<void()> accepted = {})
        : m_receiveTimeoutSeconds(receiveTimeoutSeconds), m_accepted(std::move(accepted))
    {
    }

    DcmTransportConnection* createConnection(DcmNativeSocketType openSocket, OFBool useSecureLayer) override;

    // Shuts every open connection down (their readers fail at once); connections accepted later
    // are shut down as soon as they arrive.
    void closeAll();
    std::size_t openCount() const;

    // Called by a connection just before its socket is closed.
    void forget(DcmNativeSocketType socket);

private:
    const int m_receiveTimeoutSeconds;
    const std::function<void()> m_accepted;
    mutable std::mutex m_mutex;
    std::set<DcmNativeSocketType> m_open;
    bool m_closing = false;
};

#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmnet/dcmlayer.h"

#include <cstddef>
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
    // A receive timeout of 0 or less keeps DCMTK's own (60 seconds).
    explicit ListenerConnections(int receiveTimeoutSeconds = 0) : m_receiveTimeoutSeconds(receiveTimeoutSeconds) {}

    DcmTransportConnection* createConnection(DcmNativeSocketType openSocket, OFBool useSecureLayer) override;

    // Shuts every open connection down (their readers fail at once); connections accepted later
    // are shut down as soon as they arrive.
    void closeAll();
    std::size_t openCount() const;

    // Called by a connection just before its socket is closed.
    void forget(DcmNativeSocketType socket);

private:
    const int m_receiveTimeoutSeconds;
    mutable std::mutex m_mutex;
    std::set<DcmNativeSocketType> m_open;
    bool m_closing = false;
};

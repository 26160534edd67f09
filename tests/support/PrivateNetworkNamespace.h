#pragma once

#include <QString>

// Moves the calling thread, and every thread and process it starts afterwards, into a network
// namespace of its own where only loopback is up. A listener that binds every interface then
// reaches nothing beyond the test, and nothing of the test reaches the machine's networks.
// Call it on the main thread before the code under test starts threads. Once per process;
// later calls only report the first result.
class PrivateNetworkNamespace {
public:
    // False, with the reason, where this machine does not let the test make a namespace.
    static bool enter(QString* whyNot = nullptr);
};

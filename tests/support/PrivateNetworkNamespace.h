#pragma once

#include <QString>

// Moves the calling thread, and every thread and process it starts afterwards, into a network
// namespace of its own where only loopback is up. A listener that binds every interface then
// reaches nothing beyond the test, and nothing of the test reaches the machine's networks.
// Call it on the main thread before the code under test starts threads. Once per process;
// later calls only report the first result.
class PrivateNetworkNamespace {
public:
    // False, with the reason, where this machine does not let the test make a namespace. Without
    // the privilege for it, the namespace is made inside a user namespace where the test counts as
    // root; that works only while the process has a single thread.
    static bool enter(QString* whyNot = nullptr);
    // Whether enter() had to use a user namespace: daemons that need the real root cannot run there.
    static bool insideUserNamespace();
};

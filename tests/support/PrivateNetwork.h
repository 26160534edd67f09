#pragma once

#include <QString>
#include <QStringList>

// Runs a program in a network namespace of its own (unshare with a user namespace), so that nothing it
// sends can leave this computer.
class PrivateNetwork {
public:
    enum class Kind {
        offline,          // loopback only: no interface with an address, no route
        withoutResolver,  // an interface with an address and a default route that leads nowhere, and a
                          // resolver that refuses every name (nothing answers on loopback port 53)
    };

    // Whether this machine lets an unprivileged process make its own user and network namespace.
    static bool available();

    // The command line (program, then arguments) that runs program with arguments in such a namespace.
    // folder holds the namespace's own resolver file.
    static QStringList command(Kind kind, const QString& folder, const QString& program, const QStringList& arguments);
};

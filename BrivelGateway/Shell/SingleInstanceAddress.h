#pragma once

#include <QString>

// Where a running instance waits for a second start: "BrivelGateway.socket" in the runtime folder. A
// Unix socket's name holds little more than 100 bytes, so where that path is longer the name is an
// abstract one (no file) made from the user's id and that path: each runtime folder keeps a name of its
// own, and both starts find it by this same rule. An abstract name has no file permissions and anyone
// may take it first, so the channel checks the user of the process at the other end.
struct SingleInstanceAddress {
    QString name;             // a socket file's path, or the abstract name
    bool isAbstract = false;

    static SingleInstanceAddress inFolder(const QString& folder);
    // In the user's runtime folder.
    static SingleInstanceAddress standard();
    bool operator==(const SingleInstanceAddress&) const = default;
};

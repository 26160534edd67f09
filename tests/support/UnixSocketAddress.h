#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstddef>

#include <sys/socket.h>
#include <sys/un.h>

// The kernel's form of a Unix socket's address, for tests that make sockets with the system's calls
// (a dead instance's socket file, another process holding a name): a path, or for an abstract name a
// zero byte and the name, as long as the name and no longer.
struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;

    static UnixSocketAddress of(const QString& name, bool isAbstract)
    {
        UnixSocketAddress made;
        made.address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(name);
        const qsizetype start = isAbstract ? 1 : 0;
        const qsizetype size = std::min<qsizetype>(encoded.size(), sizeof(made.address.sun_path) - 1 - start);
        std::copy_n(encoded.constData(), size, made.address.sun_path + start);
        made.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + size + (isAbstract ? 0 : 1));
        return made;
    }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

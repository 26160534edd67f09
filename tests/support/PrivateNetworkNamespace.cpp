#include "tests/support/PrivateNetworkNamespace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString errorText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeText(const char* path, const QByteArray& text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Without the privilege for a network namespace, one inside a user namespace of our own, where
// this user counts as root (possible only while the process has a single thread).
bool usedUserNamespace = false;

QString enterAsUnprivilegedUser()
{
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return errorText("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
    if (!writeText("/proc/self/setgroups", "deny") || !writeText("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(user) + " 1")
        || !writeText("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(group) + " 1"))
        return QStringLiteral("The user namespace's identity cannot be set.");
    usedUserNamespace = true;
    return {};
}

QString enterOnce()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        if (errno != EPERM)
            return errorText("unshare(CLONE_NEWNET)");
        const QString failure = enterAsUnprivilegedUser();
        if (!failure.isEmpty())
            return failure;
    }
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return errorText("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString failure;
    if (::ioctl(socket, SIOCGIFFLAGS, &request) != 0) {
        failure = errorText("SIOCGIFFLAGS lo");
    } else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (::ioctl(socket, SIOCSIFFLAGS, &request) != 0)
            failure = errorText("SIOCSIFFLAGS lo");
    }
    ::close(socket);
    return failure;
}

} // namespace

bool PrivateNetworkNamespace::enter(QString* whyNot)
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] { failure = enterOnce(); });
    if (whyNot)
        *whyNot = failure;
    return failure.isEmpty();
}

bool PrivateNetworkNamespace::insideUserNamespace()
{
    return enter() && usedUserNamespace;
}

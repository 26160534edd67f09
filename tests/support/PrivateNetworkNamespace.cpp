/*
 * Moves the whole calling process into a fresh network namespace, at most once, and brings its
 * loopback interface up so that local servers and clients can still reach one another. enter runs
 * this work under std::call_once and hands every caller the same result.
 */
#include "tests/support/PrivateNetworkNamespace.h"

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

QString enterOnce()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return errorText("unshare(CLONE_NEWNET)");
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return errorText("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString failure;
    // The flags are read first and written back with IFF_UP added, so every other flag of lo stays
    // as it was.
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
    // Every caller, and every thread, waits for the single attempt, and a failed attempt is never
    // retried.
    std::call_once(once, [] { failure = enterOnce(); });
    if (whyNot)
        *whyNot = failure;
    // An empty failure text means success.
    return failure.isEmpty();
}

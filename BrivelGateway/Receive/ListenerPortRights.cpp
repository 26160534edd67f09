/*
 * Reads this process's right to open low ports from /proc and builds the message shown when the
 * listener's port cannot be opened. ofThisProcess() records the lowest unprivileged port and
 * whether CAP_NET_BIND_SERVICE is effective. unavailableMessage() picks between the permission
 * text and the in-use text.
 */
#include "BrivelGateway/Receive/ListenerPortRights.h"

#include <QFile>

namespace {

// The bit of CAP_NET_BIND_SERVICE in the capability mask.
constexpr int capNetBindService = 10;

// An unreadable file gives empty bytes, which then fail to parse.
QByteArray readProcFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

ListenerPortRights ListenerPortRights::ofThisProcess()
{
    ListenerPortRights rights;
    bool parsed = false;
    // Unreadable or non-numeric content leaves unprivilegedPortStart at its default.
    const qint64 start = readProcFile("/proc/sys/net/ipv4/ip_unprivileged_port_start").trimmed().toLongLong(&parsed);
    if (parsed)
        rights.unprivilegedPortStart = start;
    // The effective capabilities of the calling thread (those of every thread here), as a hexadecimal mask.
    for (const QByteArray& line : readProcFile("/proc/thread-self/status").split('\n')) {
        if (!line.startsWith("CapEff:"))
            continue;
        // mid(7) skips the seven characters of "CapEff:", and the remaining text is parsed as
        // hexadecimal.
        const quint64 mask = line.mid(7).trimmed().toULongLong(&parsed, 16);
        // Without a CapEff line, mayBindLowPorts keeps its default.
        rights.mayBindLowPorts = parsed && (mask & (quint64(1) << capNetBindService)) != 0;
    }
    return rights;
}

QString ListenerPortRights::notPermittedMessage(qint64 port) const
{
    return QStringLiteral("Port %1 is below %2, and this user may not open ports below %2. Choose port %2 or above, "
                          "or give Brivel Gateway the right to open low ports (CAP_NET_BIND_SERVICE).")
        .arg(QString::number(port), QString::number(unprivilegedPortStart));
}

QString ListenerPortRights::unavailableMessage(qint64 port) const
{
    // Port 80 with a start of 1024 reads "Port 80 is below 1024, …" when mayBind refuses it;
    // otherwise the port counts as taken by another process.
    if (!mayBind(port))
        return notPermittedMessage(port);
    return QStringLiteral("Port %1 is already in use by another process.").arg(port);
}

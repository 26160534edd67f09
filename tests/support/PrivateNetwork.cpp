/*
 * Builds command lines that run a program under unshare in new user, network and mount namespaces.
 * The caller is mapped to root inside, so it may configure interfaces and bind mounts. available
 * tries the same namespaces once with ip bringing loopback up. command wraps the program in a
 * /bin/sh script that sets up the namespace and then execs it.
 */
#include "tests/support/PrivateNetwork.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString unshareProgram = QStringLiteral("unshare");
const QStringList namespaceOptions{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--net"),
                                   QStringLiteral("--mount")};

} // namespace

bool PrivateNetwork::available()
{
    QProcess probe;
    probe.start(unshareProgram, namespaceOptions + QStringList{QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                                                        QStringLiteral("lo"), QStringLiteral("up")});
    // A missing unshare or ip, refused namespaces and a timeout after 10 seconds all count as
    // unavailable.
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QStringList PrivateNetwork::command(Kind kind, const QString& folder, const QString& program, const QStringList& arguments)
{
    // set -e stops the script at the first setup command that fails, so the program never runs in
    // a half-built namespace.
    QString setup = QStringLiteral("set -e; ip link set lo up;");
    if (kind == Kind::withoutResolver) {
        const QString resolver = QDir(folder).filePath(QStringLiteral("resolv.conf"));
        QFile file(resolver);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n") < 0)
            qFatal("PrivateNetwork: cannot write %s", qPrintable(resolver));
        file.close();
        // The bind mount over /etc/resolv.conf is possible because of the mount namespace, and
        // only processes inside it see the replaced file.
        setup += QStringLiteral(" ip link add brv0 type veth peer name brv1;"
                                " ip addr add 10.77.0.1/24 dev brv0; ip link set brv0 up; ip link set brv1 up;"
                                " ip route add default dev brv0;"
                                " mount --bind '%1' /etc/resolv.conf;")
                     .arg(resolver);
    }
    // The program and its arguments follow the script as $0 and $@, so they stay separate words,
    // and spaces or quotes in them need no escaping.
    setup += QStringLiteral(" exec \"$0\" \"$@\"");
    return QStringList{unshareProgram} + namespaceOptions + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), setup, program}
         + arguments;
}

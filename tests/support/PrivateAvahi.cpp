/*
 * Runs a throwaway D-Bus system bus and Avahi daemon for tests and reads back what they announce.
 * The constructor saves DBUS_SYSTEM_BUS_ADDRESS. startBus creates a veth pair, writes a permissive
 * bus configuration into the temporary folder, starts dbus-daemon and points
 * DBUS_SYSTEM_BUS_ADDRESS at its socket. startDaemon, called after it, starts avahi-daemon with
 * that variable inherited, limits it to one end of the pair inside a mount namespace with its own
 * /run, and waits for its startup line. browse runs avahi-browse and parses its output, and the
 * destructor undoes everything.
 */
#include "tests/support/PrivateAvahi.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>

namespace {

const QString announcingInterface = QStringLiteral("brvl-mdns0");
const QString peerInterface = QStringLiteral("brvl-mdns1");

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

bool run(const QString& program, const QStringList& arguments, QString& error)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout after 15 seconds, a crash or a nonzero exit each count as failure. On failure,
    // error gets the command line and the trimmed stderr.
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')),
                                                      QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// avahi-browse's parsable output writes bytes outside [A-Za-z0-9._-] as \ddd (decimal).
QString unescaped(const QString& field)
{
    QByteArray bytes;
    const QByteArray raw = field.toUtf8();
    for (qsizetype index = 0; index < raw.size(); ++index) {
        const QByteArray digits = raw.mid(index + 1, 3);
        // A backslash counts as an escape only when three decimal digits follow it; otherwise it
        // is copied as an ordinary byte.
        const bool escape = raw[index] == '\\' && digits.size() == 3
                            && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (escape) {
            bytes.append(static_cast<char>(raw.mid(index + 1, 3).toInt()));
            index += 3;
        } else {
            bytes.append(raw[index]);
        }
    }
    return QString::fromUtf8(bytes);
}

// "key=value" "key=value" ... as avahi_string_list_to_string writes it.
QMap<QString, QString> txtItems(const QString& text)
{
    QMap<QString, QString> items;
    QString current;
    bool quoted = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (!quoted) {
            if (character == QLatin1Char('"')) {
                quoted = true;
                current.clear();
            }
        } else if (character == QLatin1Char('\\') && index + 1 < text.size()) {
            current += text[++index];
        } else if (character == QLatin1Char('"')) {
            quoted = false;
            const qsizetype equals = current.indexOf(QLatin1Char('='));
            if (equals < 0)
                items.insert(current, QString());
            else
                items.insert(current.left(equals), current.mid(equals + 1));
        } else {
            current += character;
        }
    }
    return items;
}

} // namespace

PrivateAvahi::PrivateAvahi()
{
    // Only a variable that is set gets saved, so the destructor can tell an unset variable from an
    // empty one and restore exactly what was there.
    if (qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
        m_savedBusAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

PrivateAvahi::~PrivateAvahi()
{
    // The daemon is stopped before the bus it is connected to. If it is still running after 5
    // seconds, killDaemon ends it.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            killDaemon();
    }
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(5000)) {
            m_bus.kill();
            m_bus.waitForFinished(5000);
        }
    }
    // m_busStarted is set as soon as the veth pair exists, so the pair is deleted even when
    // starting the bus failed later. Deleting one end of a veth pair removes both ends.
    if (m_busStarted) {
        QString ignored;
        run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), announcingInterface}, ignored);
    }
    if (m_savedBusAddress)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", *m_savedBusAddress);
    else
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool PrivateAvahi::startBus(QString& error)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("No temporary folder for the bus.");
        return false;
    }
    const QString ip = QStringLiteral("ip");
    // Four ip commands run in order and stop at the first failure: create the pair, give the
    // announcing end an IPv4 address, then bring both ends up.
    if (!run(ip, {QStringLiteral("link"), QStringLiteral("add"), announcingInterface, QStringLiteral("type"),
                  QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peerInterface}, error)
        || !run(ip, {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.213.7.1/24"), QStringLiteral("dev"),
                     announcingInterface}, error)
        || !run(ip, {QStringLiteral("link"), QStringLiteral("set"), announcingInterface, QStringLiteral("up")}, error)
        || !run(ip, {QStringLiteral("link"), QStringLiteral("set"), peerInterface, QStringLiteral("up")}, error))
        return false;
    m_busStarted = true;

    const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    // The bus listens only on a socket inside the temporary folder. Its default policy lets any
    // user own any name and send to or receive from anyone.
    const QString configText = QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>system</type>\n"
        "  <listen>unix:path=%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow user=\"*\"/>\n"
        "    <allow own=\"*\"/>\n"
        "    <allow send_destination=\"*\"/>\n"
        "    <allow receive_sender=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n").arg(socket);
    if (!writeFile(config, configText)) {
        error = QStringLiteral("Cannot write the bus configuration.");
        return false;
    }
    // --print-address=1 writes the address to stdout once the bus is listening, so
    // waitForReadyRead serves as the readiness signal. The address itself is never read; it is
    // built from the socket path instead.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000) || !m_bus.waitForReadyRead(10000)) {
        error = QStringLiteral("dbus-daemon did not start: %1").arg(QString::fromLocal8Bit(m_bus.readAllStandardError()));
        return false;
    }
    // Set only after the bus has answered. Processes that QProcess starts after this, such as
    // avahi-daemon and avahi-browse, inherit it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(socket));
    return true;
}

bool PrivateAvahi::startDaemon(QString& error)
{
    const QString config = m_dir.filePath(QStringLiteral("avahi-daemon.conf"));
    const QString configText = QStringLiteral(
        "[server]\n"
        "host-name=brivel-test\n"
        "use-ipv4=yes\n"
        "use-ipv6=no\n"
        "allow-interfaces=%1\n"
        "enable-dbus=yes\n"
        "ratelimit-interval-usec=1000000\n"
        "ratelimit-burst=1000\n"
        "[wide-area]\n"
        "enable-wide-area=no\n"
        "[publish]\n"
        "publish-hinfo=no\n"
        "publish-workstation=no\n"
        "[reflector]\n"
        "enable-reflector=no\n").arg(announcingInterface);
    if (!writeFile(config, configText)) {
        error = QStringLiteral("Cannot write the daemon configuration.");
        return false;
    }
    // Its pid file and socket go to a /run of its own, so it never meets another daemon's.
    const QString script = QStringLiteral(
        "mount -t tmpfs tmpfs /run && mkdir -p /run/avahi-daemon && "
        "exec avahi-daemon --file=\"$1\" --no-drop-root --no-chroot --no-rlimits --no-proc-title");
    // The channels are merged, so the startup line is found whichever stream carries it.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                               QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                                               script, QStringLiteral("sh"), config});
    QByteArray output;
    // One deadline covers every read, and each wait gets only the time that remains, so many small
    // chunks cannot stretch the total past 20 seconds.
    const QDeadlineTimer deadline(20000);
    // Output builds up across reads because the startup line may arrive split over several chunks.
    while (!output.contains("Server startup complete")) {
        if (m_daemon.state() == QProcess::NotRunning || !m_daemon.waitForReadyRead(int(deadline.remainingTime()))) {
            error = QStringLiteral("avahi-daemon did not start: %1").arg(QString::fromLocal8Bit(output + m_daemon.readAll()));
            return false;
        }
        output += m_daemon.readAll();
    }
    return true;
}

void PrivateAvahi::killDaemon()
{
    // kill ends the daemon with no chance to withdraw its announcements or remove its pid file.
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QList<PrivateAvahi::Service> PrivateAvahi::browse(const QString& type) const
{
    QProcess browser;
    // -r resolves, -p gives parsable output and -t ends once the cache has been dumped. A browser
    // still running after 20 seconds is killed, and whatever it had printed is still parsed.
    browser.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rpt"), type});
    if (!browser.waitForFinished(20000))
        browser.kill();
    QList<Service> services;
    const QStringList lines = QString::fromUtf8(browser.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(';'));
        // Only resolved entries start with '='. Their fields are the event, interface, protocol,
        // name, type, domain, host, address, port and TXT, so there are at least ten.
        if (fields.size() < 10 || fields[0] != QLatin1String("="))
            continue;
        Service service;
        service.name = unescaped(fields[3]);
        service.type = unescaped(fields[4]);
        service.domain = unescaped(fields[5]);
        service.address = fields[7];
        service.port = fields[8].toInt();
        // The TXT field can itself contain ';', so every field from index 9 on is joined back
        // before it is parsed.
        service.txt = txtItems(fields.mid(9).join(QLatin1Char(';')));
        services << service;
    }
    return services;
}

/*
 * Gives a test process a D-Bus session bus of its own, started as dbus-daemon, and reaches the
 * keyring behind it through secret-tool. The constructor lays out the folders under home, writes a
 * service file so the bus starts gnome-keyring-daemon on first request, and writes a bus config
 * that listens inside home. It then starts the bus, reads its address, points
 * DBUS_SESSION_BUS_ADDRESS at it and only then opens GLib's shared connection. environment() is
 * the one environment every child gets: the bus, secret-tool and dbus-send. The destructor must
 * stop the keyring before the bus, because the keyring's process id is asked of the bus.
 */
#include "tests/support/SecretServiceSession.h"

#include "tests/support/ProcessStatus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <dlfcn.h>
#include <signal.h>

namespace {

} // namespace

// GLib's shared session-bus connection (which libsecret, under QtKeychain, uses) raises SIGTERM in
// the process when the bus closes. The test process outlives its private bus, so it turns that off,
// through GIO loaded at run time (its headers are not needed for this one call).
class SharedBusConnection {
public:
    // g_bus_get_sync hands back the process's shared session connection, the same one GLib clients
    // in this process use, so turning exit-on-close off here applies to theirs too.
    SharedBusConnection()
    {
        // Opened by its runtime soname, so no GIO development files are needed; a library already
        // loaded in the process is not loaded a second time.
        m_gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!m_gio)
            qFatal("SecretServiceSession: cannot load GIO: %s", dlerror());
        using GetSync = void* (*)(int, void*, void**);
        using SetExitOnClose = void (*)(void*, int);
        // The function types follow the GIO calls: bus type, cancellable and error out in,
        // connection out. Passing null for cancellable and error means a failure shows only as a
        // null connection.
        auto getSync = reinterpret_cast<GetSync>(dlsym(m_gio, "g_bus_get_sync"));
        auto setExitOnClose = reinterpret_cast<SetExitOnClose>(dlsym(m_gio, "g_dbus_connection_set_exit_on_close"));
        m_unref = reinterpret_cast<void (*)(void*)>(dlsym(m_gio, "g_object_unref"));
        if (!getSync || !setExitOnClose || !m_unref)
            qFatal("SecretServiceSession: GIO lacks the bus functions");
        constexpr int sessionBus = 2;   // G_BUS_TYPE_SESSION
        m_connection = getSync(sessionBus, nullptr, nullptr);
        if (!m_connection)
            qFatal("SecretServiceSession: cannot connect to the private session bus");
        setExitOnClose(m_connection, 0);
    }
    // Drops the reference g_bus_get_sync took; dlclose is never called on m_gio.
    ~SharedBusConnection() { m_unref(m_connection); }   // the library stays loaded

private:
    void* m_gio = nullptr;
    void* m_connection = nullptr;
    void (*m_unref)(void*) = nullptr;
};

// Truncates any earlier file and aborts the test process unless every byte was written.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("SecretServiceSession: cannot write %s", qPrintable(path));
}

SecretServiceSession::SecretServiceSession(QString home) : m_home(std::move(home))
{
    const QDir folder(m_home);
    for (const char* sub : {"dbus/services", "runtime", ".local/share", ".config", ".cache"})
        folder.mkpath(QString::fromLatin1(sub));
    // The runtime folder is made owner-only, the mode XDG_RUNTIME_DIR is expected to have.
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The keyring is started by the bus when a client first asks for it, so no client can come too early.
    writeFile(folder.filePath(QStringLiteral("dbus/services/org.freedesktop.secrets.service")),
              "[D-BUS Service]\nName=org.freedesktop.secrets\n"
              "Exec=/bin/sh -c 'printf test | exec gnome-keyring-daemon --foreground --unlock --components=secrets'\n");
    // The bus creates its socket in home/dbus (unix:dir), finds the keyring's service file through
    // servicedir, and its default policy allows every send, eavesdrop and name ownership.
    const QString configPath = folder.filePath(QStringLiteral("dbus/session.conf"));
    writeFile(configPath, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                              .arg(folder.filePath(QStringLiteral("dbus")), folder.filePath(QStringLiteral("dbus/services")))
                              .toUtf8());

    m_bus = std::make_unique<QProcess>();
    // m_address is still empty here, so the bus inherits whatever DBUS_SESSION_BUS_ADDRESS the
    // process has rather than pointing at itself.
    m_bus->setProcessEnvironment(environment());
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    // --nofork keeps dbus-daemon as this QProcess's child so terminate and waitForFinished reach
    // it; --print-address=1 writes the address to standard output, read below.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(10000))
        qFatal("SecretServiceSession: dbus-daemon did not start");
    // Reads until a whole line has arrived; each wait allows 10 s, and a wait that brings nothing
    // aborts with the daemon's standard error.
    while (!m_bus->canReadLine()) {
        if (!m_bus->waitForReadyRead(10000))
            qFatal("SecretServiceSession: dbus-daemon gave no address: %s", m_bus->readAllStandardError().constData());
    }
    // trimmed() drops the line's newline, leaving only the address.
    m_address = QString::fromUtf8(m_bus->readLine().trimmed());

    // Remembers whether the variable was set at all, so the destructor can tell unsetting it from
    // restoring an empty value.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    // Must come after qputenv: the shared connection looks up DBUS_SESSION_BUS_ADDRESS when it is
    // made, and so joins the private bus.
    m_sharedConnection = std::make_shared<SharedBusConnection>();
}

SecretServiceSession::~SecretServiceSession()
{
    stopKeyring();
    // SIGTERM first, SIGKILL after 10 s, then one more wait so the killed daemon is reaped.
    // m_sharedConnection is released only afterwards, when the members are destroyed.
    m_bus->terminate();
    if (!m_bus->waitForFinished(10000))
        m_bus->kill();
    m_bus->waitForFinished(10000);
    if (m_savedAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", *m_savedAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Each attribute becomes a key and a value argument in QMap's sorted key order, e.g. {service: x,
// user: y} gives "lookup service x user y". A nonzero exit means no item, so an empty secret stays
// apart from none.
std::optional<QByteArray> SecretServiceSession::lookup(const QMap<QString, QString>& attributes) const
{
    QStringList arguments{QStringLiteral("lookup")};
    for (auto attribute = attributes.constBegin(); attribute != attributes.constEnd(); ++attribute)
        arguments << attribute.key() << attribute.value();
    bool ok = false;
    const QByteArray secret = secretTool(arguments, {}, &ok);
    if (!ok)
        return std::nullopt;
    return secret;
}

// The secret goes to secret-tool on standard input; every item gets the same label.
bool SecretServiceSession::store(const QMap<QString, QString>& attributes, const QByteArray& secret) const
{
    QStringList arguments{QStringLiteral("store"), QStringLiteral("--label=test item")};
    for (auto attribute = attributes.constBegin(); attribute != attributes.constEnd(); ++attribute)
        arguments << attribute.key() << attribute.value();
    bool ok = false;
    secretTool(arguments, secret, &ok);
    return ok;
}

QProcessEnvironment SecretServiceSession::environment() const
{
    const QDir folder(m_home);
    // Built from the process environment at each call, so a change to the process's variables
    // shows up in the next child started.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral(".cache")));
    environment.remove(QStringLiteral("DISPLAY"));
    if (!m_address.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return environment;
}

// Writing the input and then closing the channel gives the tool end of input; ok is false on a 30
// s timeout, a crash or a nonzero exit, and standard output is returned either way.
QByteArray SecretServiceSession::secretTool(const QStringList& arguments, const QByteArray& input, bool* ok) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    *ok = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return tool.readAllStandardOutput();
}

void SecretServiceSession::stopKeyring()
{
    const std::optional<qint64> pid = keyringProcessId();
    if (!pid)
        return;
    // The daemon is not our child, so it cannot be waited for; until it has exited it may still
    // write its runtime folder, and would recreate it inside a home the test is removing.
    ::kill(static_cast<pid_t>(*pid), SIGTERM);
    // hasEnded treats a zombie as ended; polls every 10 ms for up to 5 s, then sends SIGKILL
    // without waiting further.
    QDeadlineTimer deadline(5000);
    while (!hasEnded(*pid) && !deadline.hasExpired())
        QThread::msleep(10);
    if (!hasEnded(*pid))
        ::kill(static_cast<pid_t>(*pid), SIGKILL);
}

std::optional<qint64> SecretServiceSession::keyringProcessId() const
{
    // The keyring daemon was started by the bus, which knows its process id.
    QProcess query;
    // The environment carries m_address, so --session reaches the private bus.
    query.setProcessEnvironment(environment());
    query.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                 QStringLiteral("string:org.freedesktop.secrets")});
    if (!query.waitForFinished(10000) || query.exitCode() != 0)
        return std::nullopt;   // never started
    // The reply ends with a line like "uint32 4711"; simplified() folds the newlines and spaces so
    // the last word is the number, and anything unparsable or not positive counts as no process.
    const QList<QByteArray> words = query.readAllStandardOutput().simplified().split(' ');
    bool ok = false;
    const qint64 pid = words.isEmpty() ? 0 : words.last().toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

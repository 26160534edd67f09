// What a window at rest costs: the gateway's own executable, as installed, showing a window that
// nobody touches, and the share of one processor core it uses meanwhile (all its threads, user and
// system time, from /proc). Three cases, each in a fresh home: the first start with the setup wizard
// (on a desktop of its own, Xvfb with a tray), a set-up gateway without a tray showing its dashboard
// (offscreen), and a set-up gateway with its popover opened from the tray icon (on such a desktop).
// Once the window shows (offscreen, once the listener that opens just before the dashboard is up), the
// gateway settles for 5 s; then 20 s are measured. Its cloud is a loopback test server in this process,
// which answers while the time runs. Run it through bench/idle-cpu.
#include "bench/RunEventLoop.h"
#include "tests/e2e/InstalledGateway.h"
#include "tests/support/ApiTestServer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Eventually.h"
#include "tests/support/ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr auto settleTime = std::chrono::seconds(5);
constexpr auto measuredTime = std::chrono::seconds(20);
constexpr auto timeout = std::chrono::seconds(30);
constexpr double goal = 0.05;
const QString wizardTitle = QStringLiteral("Brivel Gateway Setup");
constexpr QSize popoverSize{340, 500};

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A desktop with a fresh home, and the program installed in a folder of its own naming the cloud.
struct FreshHome {
    explicit FreshHome(const ApiTestServer& cloud)
        : program(InstalledGateway::install(QStringLiteral(BRIVEL_GATEWAY_EXECUTABLE), folder.path(),
                                            cloud.url(QStringLiteral("/cloud/"))))
    {
    }

    QTemporaryDir folder;
    DesktopSession desktop;
    const QString program;
};

double processorSeconds(const DesktopProcess& gateway)
{
    const std::optional<ProcessStatus> status = processStatus(gateway.processId());
    if (!status || status->hasEnded())
        qFatal("the gateway ended");
    return status->processorSeconds;
}

// The share of one core the gateway uses over the measured time, once it has settled; the event loop
// runs throughout, so the cloud answers.
double idleCoreShare(DesktopProcess& gateway)
{
    runEventLoopFor(settleTime);
    const double before = processorSeconds(gateway);
    QElapsedTimer elapsed;
    elapsed.start();
    runEventLoopFor(measuredTime);
    const double used = processorSeconds(gateway) - before;
    return used / (double(elapsed.nsecsElapsed()) / 1e9);
}

[[noreturn]] void fail(const char* what, DesktopProcess& gateway)
{
    qFatal("%s: %s", what, qPrintable(gateway.output()));
}

double wizardShare(const ApiTestServer& cloud)
{
    FreshHome home(cloud);
    const std::unique_ptr<DesktopProcess> gateway = home.desktop.start(home.program);
    if (!home.desktop.waitForVisibleWindow(wizardTitle, timeout))
        fail("the setup wizard did not show", *gateway);
    return idleCoreShare(*gateway);
}

// The listener is up once the system lists a socket listening on its port (state 0A in the tables of
// /proc/net), found without touching the port; a gateway without a tray shows its dashboard right
// after it starts listening.
bool isListening(quint16 port)
{
    const QByteArray localPort = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // "sl local_address rem_address st ..."
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1].endsWith(localPort) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

double dashboardShare(const ApiTestServer& cloud)
{
    FreshHome home(cloud);
    const quint16 port = InstalledGateway::freePort();
    InstalledGateway::completeSetup(home.desktop.configHome(), port);
    QProcessEnvironment environment = home.desktop.environment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    DesktopProcess gateway(home.program, {}, environment, home.folder.filePath(QStringLiteral("dashboard.log")));
    if (!eventually([port] { return isListening(port); }, timeout))
        fail("the listener did not start", gateway);
    return idleCoreShare(gateway);
}

double popoverShare(const ApiTestServer& cloud)
{
    FreshHome home(cloud);
    InstalledGateway::completeSetup(home.desktop.configHome(), InstalledGateway::freePort());
    const std::unique_ptr<DesktopProcess> gateway = home.desktop.start(home.program);
    const std::optional<DesktopSession::Window> icon = home.desktop.waitForTrayIcon(timeout);
    if (!icon)
        fail("no tray icon", *gateway);
    home.desktop.click(*icon);
    if (!home.desktop.waitForVisibleWindow(popoverSize, timeout))
        fail("the popover did not open", *gateway);
    return idleCoreShare(*gateway);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ApiTestServer cloud;
    say(QStringLiteral("the gateway's processor time over %1 s with a window at rest, %2 s after it shows, as a "
                       "share of one core; goal: each at most %3")
            .arg(measuredTime.count())
            .arg(settleTime.count())
            .arg(goal));
    say(QStringLiteral("wizard_idle_core_share=%1").arg(wizardShare(cloud), 0, 'f', 3));
    say(QStringLiteral("dashboard_idle_core_share=%1").arg(dashboardShare(cloud), 0, 'f', 3));
    say(QStringLiteral("popover_idle_core_share=%1").arg(popoverShare(cloud), 0, 'f', 3));
    return 0;
}

/*
 * Runs a program with QProcess in a new process group whose id is the program's pid. Standard
 * output is read line by line into a buffer, and standard error is appended to a log file that
 * output() rereads. Destruction signals the whole group, reaps the program and then polls /proc
 * until no member of the group is alive.
 */
#include "tests/support/DesktopProcess.h"

#include "tests/support/ProcessStatus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <stdexcept>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Bounds the start wait and each wait of stopGroup.
constexpr std::chrono::milliseconds stopTimeout = std::chrono::seconds(10);

// Whether a process of the group still runs.
bool hasLivingMembers(pid_t group)
{
    // Checks every /proc entry. Entries whose status cannot be read are skipped.
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        const std::optional<ProcessStatus> status = processStatus(process.toLongLong());
        if (status && status->group == group && !status->hasEnded())
            return true;
    }
    return false;
}

} // namespace

DesktopProcess::DesktopProcess(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment, const QString& errorLogPath)
    : m_errorLogPath(errorLogPath)
{
    const pid_t testProcess = ::getpid();
    // The child makes itself a group leader, asks to be killed when its parent dies, and exits if
    // the parent is already gone. That last case covers a death that happened before prctl took
    // effect.
    m_process.setChildProcessModifier([testProcess] {
        // Between fork and exec: only async-signal-safe calls.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != testProcess)
            ::_exit(127);   // the test process is already gone
    });
    m_process.setProcessEnvironment(environment);
    m_process.setStandardErrorFile(errorLogPath, QIODevice::Append);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(int(stopTimeout.count())))
        throw std::runtime_error("cannot start " + program.toStdString() + ": " + m_process.errorString().toStdString());
    m_processId = m_process.processId();
}

DesktopProcess::~DesktopProcess()
{
    stopGroup();
}

std::optional<QByteArray> DesktopProcess::readLine(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // Only a complete buffered line is returned. A partial last line of a program that has ended
    // stays unread.
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    const QByteArray line = m_process.readLine();
    m_output += line;
    // Only '\n' is cut off, so "42\r\n" gives "42\r".
    return line.chopped(line.endsWith('\n') ? 1 : 0);
}

QString DesktopProcess::output()
{
    // Drains standard output not yet read. The error log is read whole on each call.
    m_output += m_process.readAllStandardOutput();
    QFile errors(m_errorLogPath);
    const QByteArray errorOutput = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
    return QString::fromUtf8(m_output) + QStringLiteral("\n[standard error]\n") + QString::fromUtf8(errorOutput);
}

std::optional<DesktopProcess::Exit> DesktopProcess::waitForExit(std::chrono::milliseconds timeout)
{
    // When the program has already ended, this returns at once with the status Qt stored.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(int(timeout.count())))
        return std::nullopt;
    m_output += m_process.readAllStandardOutput();
    return Exit{m_process.exitStatus(), m_process.exitCode()};
}

std::optional<DesktopProcess::Exit> DesktopProcess::terminate(std::chrono::milliseconds timeout)
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_processId), SIGTERM);
    return waitForExit(timeout);
}

void DesktopProcess::stopGroup()
{
    // The group keeps the program's id while any member lives, so the id names no one else here.
    const pid_t group = pid_t(m_processId);
    // kill(0) or kill(-0) would signal the test's own process group, so a missing pid stops here.
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(int(stopTimeout.count()));
    ::kill(-group, SIGKILL);   // whatever the program started and left behind
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(int(stopTimeout.count()));
    // A signal takes effect a moment after it is sent: the group is gone once no member runs any more.
    const QDeadlineTimer deadline(stopTimeout);
    // Polls every 5 ms for up to stopTimeout and then returns even if members remain.
    while (hasLivingMembers(group) && !deadline.hasExpired())
        QThread::msleep(5);
}

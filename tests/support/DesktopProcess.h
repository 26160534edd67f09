#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <ostream>
#include <optional>

// A program a test starts, in a process group of its own, so that whatever it starts in turn goes with
// it. Its standard output is kept for the test to read; its standard error goes to a log file. The
// whole group is stopped (SIGTERM, then SIGKILL) and the program reaped when the object goes, and the
// kernel kills the program should the test process die first. Construct and use it on one thread.
class DesktopProcess {
public:
    struct Exit {
        QProcess::ExitStatus status = QProcess::NormalExit;
        int code = 0;
        bool operator==(const Exit&) const = default;
    };

    // Starts the program; throws std::runtime_error when it cannot be started.
    DesktopProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                   const QString& errorLogPath);
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

    qint64 processId() const { return m_processId; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // The next line the program writes on its standard output, without its line end; none when the
    // program ends or the timeout passes first.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout);
    // What the program wrote on its standard output and standard error so far, for failure messages.
    QString output();

    // Waits until the program ends by itself; none when it is still running after the timeout.
    std::optional<Exit> waitForExit(std::chrono::milliseconds timeout);
    // Sends SIGTERM to the program alone and waits until it ends.
    std::optional<Exit> terminate(std::chrono::milliseconds timeout);

private:
    void stopGroup();

    QProcess m_process;
    QString m_errorLogPath;
    qint64 m_processId = 0;
    QByteArray m_output;
};

// For test failure messages.
inline void PrintTo(const DesktopProcess::Exit& exit, std::ostream* out)
{
    *out << (exit.status == QProcess::NormalExit ? "exit code " : "crash, code ") << exit.code;
}

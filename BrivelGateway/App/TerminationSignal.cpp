/*
 * Turns SIGTERM and SIGINT into a byte on a socket pair, which a notifier reads on the GUI thread
 * before quitting the application.
 */
#include "BrivelGateway/App/TerminationSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSockets[2] = {-1, -1};   // the handler writes to [0], the notifier reads [1]

void onSignal(int)
{
    const char byte = 1;
    // write() is async-signal-safe; its result is ignored because a handler can do nothing about a
    // failure.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;   // the signals keep their default: the process ends at once
    m_notifier = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t received = ::read(signalSockets[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Restores the default dispositions before closing the sockets, so a late signal cannot write into
// a closed or reused descriptor.
TerminationSignal::~TerminationSignal()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    m_notifier.reset();
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    // Reset so that a later instance starts from unopened sockets.
    signalSockets[0] = signalSockets[1] = -1;
}

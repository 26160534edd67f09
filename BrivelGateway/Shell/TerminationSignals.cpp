/*
 * Routes SIGTERM, SIGINT and SIGHUP through a Unix socket pair. The handler writes one byte into
 * one end. A QSocketNotifier on the other end wakes the GUI thread, which drains the bytes and
 * calls the callback once per wake-up. The pair lives in a file-scope array, which is also how the
 * constructor tells that another instance already exists.
 */
#include "BrivelGateway/Shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <stdexcept>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array handledSignals{SIGTERM, SIGINT, SIGHUP};
int wakeUp[2] = {-1, -1};   // written by the handler, read on the GUI thread

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (wakeUp[0] != -1)
        throw std::logic_error("TerminationSignals: only one may exist");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeUp) != 0)
        throw std::runtime_error("TerminationSignals: no socket pair");
    m_notifier = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char drained[16];
        // The read end is non-blocking, so the loop ends once the socket is empty. Several signals
        // that arrive before the notifier fires therefore give a single call.
        while (::read(wakeUp[1], drained, sizeof drained) > 0) {
        }
        if (m_onSignal)
            m_onSignal();
    });
    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (const int signal : handledSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(wakeUp[0]);
    ::close(wakeUp[1]);
    // Set back to -1 so that a later instance may be constructed.
    wakeUp[0] = wakeUp[1] = -1;
}

void TerminationSignals::handle(int)
{
    // Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    static_cast<void>(::write(wakeUp[0], &byte, 1));
    errno = savedErrno;
}

/*
 * Turns termination signals into an orderly quit from the event loop. The signal handler writes
 * one byte into a socket pair, and a notifier on the other end wakes the loop. onSignal then
 * starts the shutdown and ends the loop.
 */
#include "SignalQuit.h"

#include "Shutdown.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "quorvel.app")

namespace quorvel {

namespace {

// The handler writes to the first end and the notifier reads the second; both are -1 while unset
// or closed.
int s_fds[2] = {-1, -1};

void handleSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] const ssize_t n = ::write(s_fds[0], &c, 1);
}

} // namespace

SignalQuit::SignalQuit(QObject *parent) : QObject(parent)
{
    // When the pair cannot be made, no handlers are installed, so the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) != 0) {
        qCWarning(lcApp) << "cannot watch for termination signals";
        return;
    }
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuit::onSignal);

    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

SignalQuit::~SignalQuit()
{
    // The default handlers come back before the descriptors close, so no later signal writes into
    // a closed descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    for (int &fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalQuit::onSignal()
{
    char c = 0;
    // Draining the byte keeps the notifier from firing again for the same signal.
    [[maybe_unused]] const ssize_t n = ::read(s_fds[1], &c, 1);
    qCInfo(lcApp) << "termination requested";
    // Router exchanges are aborted before the event loops wind down, so none waits on an answer.
    Shutdown::begin();
    QCoreApplication::exit(0);
}

} // namespace quorvel

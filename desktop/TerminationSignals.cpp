#include "TerminationSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace plimsek {

#ifdef Q_OS_UNIX

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the signal handler, [1] is watched by the event loop.
int Pair[2] = {-1, -1};

void OnSignal(int) {
    // Only async-signal-safe calls here; the loop does the rest. The code it
    // interrupted may be about to read errno, which a full pipe would change.
    const int interrupted = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(Pair[0], &byte, 1);
    errno = interrupted;
}

} // namespace

TerminationSignals::TerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, Pair) != 0) return;
    // Set apart from socketpair(): not every Unix takes these flags there.
    for (const int end : Pair) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    Notifier = new QSocketNotifier(Pair[1], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(Pair[1], bytes, sizeof bytes) > 0) {
        }
        emit Received();
    });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (Notifier == nullptr) return;
    // The program is ending by now, and the rest of its way out (Qt's own
    // teardown) still takes a moment: a signal that comes meanwhile asks for
    // what is already happening, and the default action would cut it short,
    // the process dying by the signal. A host repeating itself sends many.
    for (const int signal : Handled)
        std::signal(signal, SIG_IGN);
    delete Notifier;
    ::close(Pair[0]);
    ::close(Pair[1]);
    Pair[0] = Pair[1] = -1;
}

#else

TerminationSignals::TerminationSignals() = default;
TerminationSignals::~TerminationSignals() = default;

#endif

} // namespace plimsek

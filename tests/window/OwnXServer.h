#pragma once

// An Xvfb of the test's own, so a test that runs a window manager or a
// compositor never shares a display with the tests running beside it. Xvfb
// picks a free display itself (-displayfd), which leaves no race over numbers,
// and goes with the test even when the test dies.

#include <QByteArray>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plimsek::test {

class OwnXServer {
public:
    explicit OwnXServer(const char* screen = "1024x768x24")
        : OwnXServer(nullptr, "Xvfb", "-screen", "0", screen, "-dpi", "96") {}

    // An Xephyr shown on the given display: unlike Xvfb, its screen changes
    // size when told to (xrandr -s), as a monitor's mode does.
    static OwnXServer Nested(const QByteArray& host, const QByteArray& size) {
        return OwnXServer(host.constData(), "Xephyr", "-screen", size.constData(), "-resizeable",
                          "-dpi", "96");
    }

    ~OwnXServer() {
        if (ServerPid <= 0) return;
        ::kill(ServerPid, SIGTERM);
        ::waitpid(ServerPid, nullptr, 0);
    }
    OwnXServer(OwnXServer&& other) noexcept : ServerPid(other.ServerPid), Name(other.Name) {
        other.ServerPid = -1;
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // ":N", or empty when the server could not be started.
    const QByteArray& Display() const { return Name; }
    // The server's process, whose CPU a benchmark counts.
    pid_t Pid() const { return ServerPid; }

private:
    // The server's own arguments, then the ones every server here gets.
    template <typename... Arguments>
    OwnXServer(const char* host, const char* program, Arguments... arguments) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return;
        ServerPid = ::fork();
        if (ServerPid == 0) {
            ::close(pipeEnds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (host != nullptr) ::setenv("DISPLAY", host, 1);
            const std::string fd = std::to_string(pipeEnds[1]);
            ::execlp(program, program, "-displayfd", fd.c_str(), arguments..., "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        if (ServerPid < 0) {
            ::close(pipeEnds[0]);
            return;
        }
        // The server writes the display's number and a line end once it accepts clients.
        QByteArray number;
        char c = 0;
        while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeEnds[0]);
        if (!number.isEmpty()) Name = ':' + number;
    }

    pid_t ServerPid = -1;
    QByteArray Name;
};

} // namespace plimsek::test

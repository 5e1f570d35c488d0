// PrivateXServer: Xvfb started with fork and exec (no shell), its display number read back
// through -displayfd.
#include "tools/editor-shot/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace quillimore::tools {

bool PrivateXServer::start(int width, int height, std::string& error) {
    int fds[2];
    if (::pipe(fds) != 0) {
        error = "cannot start Xvfb: no pipe";
        return false;
    }
    // Xvfb writes its display number, ended by a newline, to the descriptor named after
    // -displayfd; the write end's number is passed as text.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error = "cannot start Xvfb: fork failed";
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Xvfb's own output goes to /dev/null so it does not mix with the tool's messages.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        // execvp searches PATH. If the exec fails, _exit(127) ends the child without running the
        // parent's exit handlers or destructors.
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                              nullptr};
        ::execvp("Xvfb", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, read returns 0 once Xvfb exits without writing. pid_ is
    // set before the wait, so even a failed start is stopped and reaped by the destructor.
    pid_ = pid;
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        // A 100 ms poll timeout just loops, so the 10-second deadline is checked again.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // Xvfb ended (missing, or it could not start)
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        error = "cannot start Xvfb (is the package xvfb installed? bash scripts/deps.sh installs it)";
        return false;
    }
    // The previous DISPLAY is kept for the destructor to put back. The new value is ":" plus the
    // trimmed number, so "1\n" gives ":1".
    if (const char* old = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        oldDisplay_ = old;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

PrivateXServer::~PrivateXServer() {
    // pid_ is -1 when no fork happened. Otherwise the child gets SIGTERM and is reaped with
    // waitpid before DISPLAY is restored.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    if (hadDisplay_) {
        ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

}  // namespace quillimore::tools

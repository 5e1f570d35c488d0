// SmallTmpfs: a tmpfs of a few pages mounted over a folder in a mount namespace of a child
// process's own, so a test can fill a shared-memory folder without touching the machine's.
// It needs the right to make a mount namespace (root, or CAP_SYS_ADMIN); where the machine
// forbids it the child says so with kNoPrivateMount, and the test skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quillimore::testing {

inline constexpr int kNoPrivateMount = 77;
inline constexpr const char* kNoPrivateMountMessage =
    "needs a private mount namespace with a tmpfs of its own (unshare -m as root), which this machine forbids";

// Runs body in a child process over a fresh tmpfs of `pages` pages mounted on folder (which must
// exist), and returns the child's exit code (128 + signal when it was killed), or
// kNoPrivateMount, or -1 when the child could not be made or waited for. The mount is seen by
// the child alone and goes with it.
template <class Body>
int runOverSmallTmpfs(const std::string& folder, int pages, Body&& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoPrivateMount);
        const std::string options = "size=" + std::to_string(pages * ::sysconf(_SC_PAGESIZE)) + ",mode=0700";
        if (::mount("quillimore-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            ::_exit(kNoPrivateMount);
        // The child ends as a host process does, unloading what it loaded on its way out, so
        // the threads of a module it drove are joined rather than cut off.
        std::exit(body());
    }
    int status = 0;
    pid_t waited = -1;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fills the file system of folder with a file of reserved pages until `pagesLeft` pages stay
// free. False when that is not possible.
inline bool fillLeaving(const std::string& folder, int pagesLeft)
{
    struct statvfs fs{};
    if (::statvfs(folder.c_str(), &fs) != 0 || fs.f_bavail < static_cast<fsblkcnt_t>(pagesLeft))
        return false;
    const auto bytes = static_cast<off_t>((fs.f_bavail - static_cast<fsblkcnt_t>(pagesLeft)) * fs.f_frsize);
    if (bytes == 0)
        return true;
    const std::string path = folder + "/filler";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const bool filled = ::posix_fallocate(fd, 0, bytes) == 0;
    ::close(fd);
    return filled && ::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == static_cast<fsblkcnt_t>(pagesLeft);
}

} // namespace quillimore::testing

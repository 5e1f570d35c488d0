// FileLock over flock(2): the lock lives on the open file description, so it is this object's
// alone, and it goes with the descriptor (a killed holder frees it at once).
#include "platform/FileLock.h"

#include "platform/OwnFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace quillimore::platform {

FileLock::FileLock(const std::string& path, int waitMs)
{
    if (!ownFoldersUsable(path)) {
        failure_ = Failure::NotOwnFolder;
        return;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = errno;
        // O_NOFOLLOW met a link; ENXIO: a socket, or a FIFO nobody reads.
        failure_ = error_ == ELOOP || error_ == ENXIO || error_ == EISDIR ? Failure::NotPlainFile : Failure::Open;
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure_ = Failure::NotPlainFile;
        ::close(fd);
        return;
    }
    // The umask may have taken the owner's write bit from a new lock file, and every later
    // open for writing would then fail: its mode is set outright, like every data file's.
    if ((st.st_mode & 0777) != 0600)
        ::fchmod(fd, 0600);
    // Polled rather than blocking: a blocking flock cannot be given a time limit from a
    // plug-in (that would take a signal), and a holder that hangs must not hang us.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            failure_ = Failure::Open;
            error_ = errno;
            break;
        }
        if (Clock::now() >= deadline) {
            failure_ = Failure::Busy;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::close(fd);
}

std::string FileLock::whyNotHeld() const
{
    switch (failure_) {
    case Failure::None:
        return {};
    case Failure::Open:
        return std::string("cannot be opened (") + std::strerror(error_) + ")";
    case Failure::NotPlainFile:
        return "is not a plain file (a link, folder, pipe or device stands under its name)";
    case Failure::Busy:
        return "stayed locked by another instance";
    case Failure::NotOwnFolder:
        return "lies in a folder of another user's, which the instrument does not use";
    }
    return {};
}

FileLock::~FileLock()
{
    // Closing the only descriptor of the description releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace quillimore::platform

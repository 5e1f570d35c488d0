// FileLock: an exclusive lock on a file in the data folder, shared by every instance of every
// process of the user, for the read-modify-write of a file that several of them rewrite.
#pragma once

#include <string>

namespace quillimore::platform {

class FileLock {
public:
    // Takes the lock on path (created 0600 when missing, never followed as a link), trying for
    // at most waitMs. The lock belongs to this object alone: two FileLocks on one path exclude
    // each other even within one process, and the kernel drops the lock when the process dies.
    // Blocks the calling thread up to waitMs: never on the audio thread. [main-thread] or
    // [editor-thread]
    FileLock(const std::string& path, int waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const noexcept { return fd_ >= 0; }

    // Why the lock was not obtained, for the user to act on ("" when held): the name could not
    // be opened (with the system's reason), it is not a plain file (a FIFO, a folder, a link,
    // which is never followed), another holder kept it past the wait, or it lies among levels
    // of the instrument's that another user owns (ownFoldersUsable).
    std::string whyNotHeld() const;

private:
    enum class Failure { None, Open, NotPlainFile, Busy, NotOwnFolder };
    int fd_ = -1;
    Failure failure_ = Failure::None;
    int error_ = 0;
};

} // namespace quillimore::platform

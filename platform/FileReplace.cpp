// Crash-safe file replacement on POSIX: write, fsync, rename over, fsync the folder.
#include "platform/FileReplace.h"

#include "platform/Folders.h"
#include "platform/OwnFolders.h"
#include "platform/ProcessIdentity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

namespace quillimore::platform {
namespace {

std::atomic<void (*)()> gBeforeRename{nullptr};

// Two instances in one process (two editor threads) can save the same file at once; a serial
// keeps their temporaries apart, so neither truncates the other's half-written data.
std::atomic<unsigned> gTemporarySerial{0};

constexpr const char* kTemporaryMark = ".tmp.";

// A stamp ahead of now (a file system whose server's clock runs ahead, a clock set back) reads
// as age 0: too young for any wait longer than none, never older than it is. A stamp before
// 1970 or more than a century back reads as a century, which keeps the nanoseconds in range.
int64_t ageNanoseconds(const timespec& stamp, const timespec& now)
{
    constexpr int64_t kCentury = 100LL * 366 * 86400;
    if (stamp.tv_sec < 0)
        return kCentury * 1000000000;
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(stamp.tv_sec);
    if (seconds < 0)
        return 0;
    if (seconds > kCentury)
        return kCentury * 1000000000;
    const int64_t age = seconds * 1000000000 + (now.tv_nsec - stamp.tv_nsec);
    return age > 0 ? age : 0;
}

bool writeAll(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary beside path. Its own name must fit the file system's limit on one name
// (NAME_MAX bytes) whenever the final name does, so a long final name gives up its tail; the
// serial and the process id keep the result unique however much was cut.
std::string temporaryFor(const std::string& path)
{
    const std::string suffix = "." + std::to_string(gTemporarySerial.fetch_add(1)) + kTemporaryMark +
                               std::to_string(currentProcessId());
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t nameLength = path.size() - nameStart;
    if (nameLength + suffix.size() > NAME_MAX)
        nameLength = NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 0;
    return path.substr(0, nameStart + nameLength) + suffix;
}

bool allDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// "<name>.<serial>.tmp.<pid>", or the older "<name>.tmp.<pid>".
bool looksLikeTemporary(const std::string& name)
{
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0)
        return false;
    return allDigits(name, mark + 5, name.size());
}

// Restores errno across the clean-up after a failure, so the caller learns the first cause.
void unlinkKeepingErrno(const std::string& path)
{
    const int saved = errno;
    ::unlink(path.c_str());
    errno = saved;
}

} // namespace

void setReplaceFileBeforeRenameHook(void (*hook)()) { gBeforeRename.store(hook); }

bool replaceFile(const std::string& path, const void* data, size_t size)
{
    // Nothing is written among levels of the instrument's that another user owns.
    if (!ownFoldersUsable(path))
        return false;
    const std::string temporary = temporaryFor(path);
    // O_NOFOLLOW and O_NONBLOCK: whatever stands under the temporary's name (a stale link, a
    // FIFO) is never written through or waited on; the regular-file check below refuses it.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    0600);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return false;
    }
    // The mode asked of open() loses what the umask takes away; the file's mode is set
    // outright, so it is 0600 whatever the umask.
    ::fchmod(fd, 0600);
    // Held until the rename: the sign that this temporary's writer lives.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The data must be on disk before the rename, or a power cut after the rename can leave
    // the name pointing at an empty file.
    bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (!written) {
        ::close(fd);
        unlinkKeepingErrno(temporary);
        return false;
    }
    if (auto hook = gBeforeRename.load())
        hook();
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::close(fd);
        unlinkKeepingErrno(temporary);
        return false;
    }
    if (::close(fd) != 0) {
        // The data reached the disk (fsync above); a late close error changes nothing.
    }
    // The rename itself lives in the folder's entries; a failure here leaves the new file in
    // place (only its durability across a power cut is in doubt), so it is not reported.
    syncFolder(folderOf(path));
    return true;
}

int removeStaleTemporaries(const std::string& folder, int minAgeSeconds)
{
    int removed = 0;
    // Nanoseconds from the clock that stamps the files: time() is the coarse clock, which can
    // lag a fresh file's fine-grained stamp by a tick, so a file written this instant would read
    // as written a second from now.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t minAge = static_cast<int64_t>(minAgeSeconds) * 1000000000;
    for (const std::string& name : listFiles(folder)) {
        if (!looksLikeTemporary(name))
            continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st{};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const bool old = regular && ageNanoseconds(st.st_mtim, now) >= minAge;
        if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file we locked (not a new temporary that took the name meanwhile)?
            struct stat named{};
            if (::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
                ::unlink(path.c_str()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

} // namespace quillimore::platform

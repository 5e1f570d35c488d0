// OwnedFile on Linux: open(2) with O_NOFOLLOW, fstat(2) on the descriptor, and F_OFD_SETLK.
#include "platform/OwnedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillimore::platform {
namespace {

// Retries open while a signal interrupts it (EINTR), so an interruption is not reported as a
// failure. errno from the last attempt is left in place for failureOf.
int openRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Turns the errno of a failed open into a FileCheck. Several kinds of non-file share NotPlainFile,
// and any errno not listed becomes Failed; for example, EACCES on the folder gives Failed.
FileCheck failureOf(int error)
{
    switch (error) {
    case ENOENT:
        return FileCheck::Missing;
    case EEXIST:
        return FileCheck::Exists;
    case ELOOP: // O_NOFOLLOW met a symlink
    case ENXIO: // a socket, or a FIFO without a reader
    case EISDIR:
        return FileCheck::NotPlainFile;
    default:
        return FileCheck::Failed;
    }
}

// Checks run in a fixed order: type, then owner, then mode, and the first one that fails decides.
// A folder owned by another user reports NotPlainFile, not NotOwned.
FileCheck checkDescriptor(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return FileCheck::Failed;
    if (!S_ISREG(st.st_mode))
        return FileCheck::NotPlainFile;
    // The effective user is compared, not the real one.
    if (st.st_uid != ::geteuid())
        return FileCheck::NotOwned;
    // Mode 0640 gives 0640 & 077 = 040, so OpenToOthers. Mode 0600 gives 0 and passes.
    if ((st.st_mode & 077) != 0)
        return FileCheck::OpenToOthers;
    return FileCheck::Ok;
}

// Sets or clears a lock on one byte and never waits. F_OFD_SETLK returns at once with an error
// when another open holds a conflicting lock, and that comes back here as false. Only EINTR is
// retried.
bool byteLock(int fd, int64_t at, short type)
{
    struct flock lock{};
    lock.l_type = type;
    // SEEK_SET makes l_start an absolute offset, not one relative to the file position.
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(at);
    // A length of 1 covers exactly byte `at`. A length of 0 would reach to the end of the file and
    // beyond.
    lock.l_len = 1;
    lock.l_pid = 0; // required by open-file-description locks
    int result;
    do
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

// The self-check keeps `x = std::move(x)` from closing the descriptor it is about to keep.
OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        // Left at -1 so the source's destructor or close() does not close the descriptor now held
        // here.
        other.fd_ = -1;
    }
    return *this;
}

// out is closed first, so on every failure path it stays closed. O_NONBLOCK keeps the open from
// waiting on a FIFO. O_CLOEXEC keeps the descriptor, and with it any lock, out of programs run by
// exec.
FileCheck OwnedFile::openExisting(const std::string& path, OwnedFile& out)
{
    out.close();
    const int fd = openRetrying(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0)
        return failureOf(errno);
    // The checks use fstat on the descriptor just opened, so they describe the very object that
    // will be used.
    const FileCheck check = checkDescriptor(fd);
    if (check != FileCheck::Ok) {
        ::close(fd);
        return check;
    }
    out.fd_ = fd;
    return FileCheck::Ok;
}

// O_CREAT with O_EXCL fails with EEXIST whenever the name exists, even as a dangling symlink, and
// failureOf maps that to Exists.
FileCheck OwnedFile::createExclusive(const std::string& path, OwnedFile& out)
{
    out.close();
    const int fd =
        openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return failureOf(errno);
    // The umask may have taken bits away, never added any; 0600 exactly, so that every later
    // open by the same user, in any process, may read and write it.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        // The name just created is removed before reporting, so no file with the wrong mode is
        // left behind.
        return FileCheck::Failed;
    }
    out.fd_ = fd;
    return FileCheck::Ok;
}

// Returns -1 both when closed and when fstat fails.
int64_t OwnedFile::size() const noexcept
{
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// lstat reads the name itself, so a symlink at path pointing to this file has its own inode and
// gives false. A closed object or a missing path also gives false.
bool OwnedFile::stillNamed(const std::string& path) const noexcept
{
    struct stat mine{};
    struct stat named{};
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

// pread may return fewer bytes than asked, so the loop continues from offset + done. Example:
// reading 10 bytes at 95 in a 100-byte file gets 5, then 0, so it returns false. A size of 0
// returns true without reading.
bool OwnedFile::readAt(void* data, size_t size, int64_t offset) const noexcept
{
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (fd_ >= 0 && done < size) {
        const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return done == size;
}

// ftruncate cuts the file or extends it with zero bytes. Only EINTR is retried.
bool OwnedFile::resize(int64_t size) noexcept
{
    int result;
    do
        result = fd_ >= 0 ? ::ftruncate(fd_, static_cast<off_t>(size)) : -1;
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// F_WRLCK is the exclusive kind, so any other open's lock on that byte makes this fail.
bool OwnedFile::tryLockByte(int64_t at) noexcept { return fd_ >= 0 && byteLock(fd_, at, F_WRLCK); }

// A failed unlock is ignored.
void OwnedFile::unlockByte(int64_t at) noexcept
{
    if (fd_ >= 0)
        byteLock(fd_, at, F_UNLCK);
}

// Setting -1 makes a second close(), and the destructor after it, do nothing.
void OwnedFile::close() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Short text for messages. Any value outside the listed enumerators gives "unknown".
const char* describe(FileCheck check) noexcept
{
    switch (check) {
    case FileCheck::Ok:
        return "ok";
    case FileCheck::Missing:
        return "missing";
    case FileCheck::Exists:
        return "the name is taken";
    case FileCheck::NotPlainFile:
        return "not a plain file (a link, folder, pipe or device)";
    case FileCheck::NotOwned:
        return "owned by another user";
    case FileCheck::OpenToOthers:
        return "readable or writable by other users";
    case FileCheck::Failed:
        return "the system refused to open or create it";
    }
    return "unknown";
}

} // namespace quillimore::platform

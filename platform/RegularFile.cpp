// Non-blocking reads of regular files.
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/OwnFolders.h"

namespace quillimore::platform {
namespace {

// Symlinks are followed, since there is no O_NOFOLLOW. EINTR is retried.
int openWithoutBlocking(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO for reading otherwise waits for a writer that may never come.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// out ends up either holding up to maxBytes of the file or empty, because any read error after
// reading began clears it again.
ReadResult readRegularFile(const std::string& path, std::string& out, size_t maxBytes)
{
    out.clear();
    // Another user's folder may hold anything under the name; nothing is read from it.
    if (!ownFoldersUsable(path))
        return ReadResult::Refused;
    const int fd = openWithoutBlocking(path);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        // errno is saved because close may overwrite it, and callers read it after Failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    char piece[4096];
    ReadResult result = ReadResult::Read;
    int error = 0;
    while (out.size() < maxBytes) {
        // Asks for at most 4096 bytes and never more than remains. With maxBytes 5000 the requests
        // are 4096, then at most 904.
        const size_t want = maxBytes - out.size() < sizeof piece ? maxBytes - out.size() : sizeof piece;
        const ssize_t n = ::read(fd, piece, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = ReadResult::Failed;
            error = errno;
            break;
        }
        // A read of 0 bytes is end of file.
        if (n == 0)
            break;
        out.append(piece, static_cast<size_t>(n));
    }
    ::close(fd);
    if (result != ReadResult::Read) {
        out.clear();
        errno = error;
    }
    return result;
}

// Only opens and closes; the type is not checked, so a FIFO or a folder that opens without
// blocking also gives true.
bool canOpenForReading(const std::string& path)
{
    if (!ownFoldersUsable(path))
        return false;
    const int fd = openWithoutBlocking(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace quillimore::platform

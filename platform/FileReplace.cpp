// Crash-safe file replacement on POSIX: write, fsync, rename over, fsync the folder.
#include "platform/FileReplace.h"

#include "platform/Folders.h"
#include "platform/ProcessIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace quillimore::platform {
namespace {

std::atomic<void (*)()> gBeforeRename{nullptr};

// Two instances in one process (two editor threads) can save the same file at once; a serial
// keeps their temporaries apart, so neither truncates the other's half-written data.
std::atomic<unsigned> gTemporarySerial{0};

bool writeAll(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void setReplaceFileBeforeRenameHook(void (*hook)()) { gBeforeRename.store(hook); }

bool replaceFile(const std::string& path, const void* data, size_t size)
{
    const std::string temporary = path + "." + std::to_string(gTemporarySerial.fetch_add(1)) +
                                  ".tmp." + std::to_string(currentProcessId());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The data must be on disk before the rename, or a power cut after the rename can leave
    // the name pointing at an empty file.
    bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (auto hook = gBeforeRename.load())
        hook();
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lives in the folder's entries; a failure here leaves the new file in
    // place (only its durability across a power cut is in doubt), so it is not reported.
    syncFolder(folderOf(path));
    return true;
}

} // namespace quillimore::platform

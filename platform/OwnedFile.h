// OwnedFile: a descriptor on a file that is the calling user's alone, opened without following
// a symlink and without blocking, with the open-file-description locks through which the
// kernel tells a live holder from one that is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillimore::platform {

enum class FileCheck {
    Ok,
    Missing,        // nothing under the name
    Exists,         // an exclusive create found the name taken
    NotPlainFile,   // a symlink, folder, FIFO, device or socket under the name
    NotOwned,       // owned by another user
    OpenToOthers,   // ours, but group or others may read or write it
    Failed,         // the system refused (no permission on the folder, no space, ...)
};

class OwnedFile {
public:
    OwnedFile() = default;
    ~OwnedFile() { close(); }
    OwnedFile(OwnedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    // Opens path read-write. A symlink as the last component is never followed and nothing
    // waits (a FIFO under the name answers at once). The object is accepted only after the
    // check on the open descriptor itself - so it cannot be swapped between check and use -
    // finds a plain file owned by the effective user with no group or other permission bits;
    // otherwise out stays closed. [any-thread]
    static FileCheck openExisting(const std::string& path, OwnedFile& out);

    // Creates path exclusively (Exists when the name is taken, a symlink included), mode 0600
    // whatever the umask. [any-thread]
    static FileCheck createExclusive(const std::string& path, OwnedFile& out);

    bool valid() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }

    // The object's size in bytes; -1 when it cannot be read.
    int64_t size() const noexcept;
    // True when path still names this very object (same device and inode).
    bool stillNamed(const std::string& path) const noexcept;
    bool readAt(void* data, size_t size, int64_t offset) const noexcept;
    bool resize(int64_t size) noexcept;

    // An exclusive open-file-description lock on the single byte at offset `at`; never waits.
    // It conflicts with every other open of the same object, in this process too, and the
    // kernel drops it when the last descriptor and mapping of this open go away - also when
    // the process dies, in whatever PID namespace it ran. False when another open holds it.
    bool tryLockByte(int64_t at) noexcept;
    void unlockByte(int64_t at) noexcept;

    void close() noexcept;

private:
    int fd_ = -1;
};

const char* describe(FileCheck check) noexcept;

} // namespace quillimore::platform

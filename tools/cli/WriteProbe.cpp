// WriteProbe: one open(2) and the wording of its failure.
#include "tools/cli/WriteProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillimore::cli {

// EPERM shares the wording of EACCES, and EDQUOT shares that of ENOSPC; any other errno falls back
// to the C library's own text.
std::string writeFailureReason(int error) {
    switch (error) {
    case ENOENT: return "its folder does not exist";
    case ENOTDIR: return "a part of its path is not a folder";
    case EISDIR: return "it is a folder";
    case EACCES:
    case EPERM: return "no permission to write there";
    case EROFS: return "the file system is read-only";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error);
    }
}

std::string whyCannotWrite(const std::string& path) {
    if (path.empty()) return "no file name";
    // Checked before the open, so afterwards the probe knows whether the file is its own creation
    // and must be removed again.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    // There is no O_TRUNC, so an existing file keeps its contents; the 0666 mode is still cut by
    // the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return writeFailureReason(errno);
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return {};
}

}  // namespace quillimore::cli

// The private runtime folder on Linux.
#include "platform/RuntimeFolder.h"

#include <sys/stat.h>

namespace quillimore::platform {

std::string privateRuntimeFolder(uint32_t uid, const std::string& root)
{
    const std::string folder = root + "/" + std::to_string(uid);
    struct stat st{};
    // lstat makes a symlink fail S_ISDIR. Any failed check returns "".
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0)
        return {};
    return folder;
}

} // namespace quillimore::platform

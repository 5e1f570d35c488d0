// Folders and paths on POSIX.
#include "platform/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/OwnFolders.h"

namespace quillimore::platform {
namespace {

bool isFolder(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool createMissingFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Nothing is made inside, or chmod-ed, among levels of the instrument's that another user
    // owns: the files would be theirs to swap or read.
    if (!ownFoldersUsable(path))
        return false;
    // Every "/" after the first character ends one level; the leading "/" of an absolute
    // path is not a level of its own. A level made here is the user's alone: its mode is set
    // outright after mkdir, since the umask could take away even the owner's bits.
    auto makeLevel = [](const std::string& level) {
        if (::mkdir(level.c_str(), 0700) == 0)
            ::chmod(level.c_str(), 0700);
    };
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/' && path[i - 1] != '/')
            makeLevel(path.substr(0, i));
    }
    makeLevel(path);
    return isFolder(path);
}

bool createFolders(const std::string& path)
{
    if (!createMissingFolders(path))
        return false;
    // A data folder left open to others by an earlier version is closed now; only one of our
    // own, and never through a link.
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
    return isFolder(path);
}

std::vector<std::string> listFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (!ownFoldersUsable(folder))
        return names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // d_type is DT_UNKNOWN on some file systems; stat tells then (and follows links).
        struct stat st{};
        if (::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

bool pathExists(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool syncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace quillimore::platform

// OwnFolders on POSIX: lstat for the level itself, stat for where a link there leads.
#include "platform/OwnFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Report.h"
#include "platform/UserFolder.h"

namespace quillimore::platform {
namespace {

OwnFolderCheck checkLevel(const std::string& level)
{
    struct stat st{};
    if (::lstat(level.c_str(), &st) != 0)
        return OwnFolderCheck::Ok; // not made yet: whoever makes it now is the user
    const uid_t me = ::geteuid();
    if (st.st_uid != me)
        return OwnFolderCheck::NotOwned;
    if (S_ISLNK(st.st_mode)) {
        // A link of the user's own may lead anywhere, someone else's folder included.
        if (::stat(level.c_str(), &st) != 0)
            return OwnFolderCheck::NotAFolder;
        if (st.st_uid != me)
            return OwnFolderCheck::NotOwned;
    }
    return S_ISDIR(st.st_mode) ? OwnFolderCheck::Ok : OwnFolderCheck::NotAFolder;
}

// The path's maker level: up to its last "VemoAudio/Quillimore" pair of whole components;
// "" when it has none.
std::string makerLevelOf(const std::string& path)
{
    const std::string pair = std::string(kMakerFolderName) + "/" + kProductFolderName;
    size_t at = path.rfind(pair);
    for (; at != std::string::npos; at = at == 0 ? std::string::npos : path.rfind(pair, at - 1)) {
        const size_t end = at + pair.size();
        const bool starts = at == 0 || path[at - 1] == '/';
        const bool ends = end == path.size() || path[end] == '/';
        if (starts && ends)
            return path.substr(0, at + std::char_traits<char>::length(kMakerFolderName));
    }
    return {};
}

} // namespace

OwnFolderCheck checkOwnFolders(const std::string& path, std::string& level)
{
    level.clear();
    const std::string maker = makerLevelOf(path);
    if (maker.empty())
        return OwnFolderCheck::Ok;
    for (const std::string& candidate : {maker, maker + "/" + kProductFolderName}) {
        const OwnFolderCheck check = checkLevel(candidate);
        if (check != OwnFolderCheck::Ok) {
            level = candidate;
            return check;
        }
    }
    return OwnFolderCheck::Ok;
}

bool ownFoldersUsable(const std::string& path)
{
    const std::string key = "own-folder:" + makerLevelOf(path);
    std::string level;
    const OwnFolderCheck check = checkOwnFolders(path, level);
    if (check == OwnFolderCheck::Ok) {
        reportRecovered(key);
        return true;
    }
    reportOnce(Severity::Error, key,
               "Quillimore: " + level +
                   (check == OwnFolderCheck::NotOwned ? " belongs to another user" : " is not a folder") +
                   "; the instrument keeps no file there and reads none from it (move it away, or set "
                   "XDG_DATA_HOME to a folder of your own)");
    errno = EACCES;
    return false;
}

} // namespace quillimore::platform

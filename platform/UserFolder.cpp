// The per-user data folder rule.
#include "platform/UserFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillimore::platform {
namespace {

// "/VemoAudio/Quillimore", made when asked: no other file's static initialisation can meet it
// unmade.
std::string appLevels() { return std::string("/") + kMakerFolderName + "/" + kProductFolderName; }

bool isSet(const char* s) { return s != nullptr && s[0] != '\0'; }

// getpwuid_r into a buffer of our own: getpwuid's static record is not thread-safe.
std::string passwdHome()
{
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

} // namespace

std::string userDataFolderFrom(const char* xdgDataHome, const char* home, const char* passwdHomeDir)
{
    if (isSet(xdgDataHome))
        return xdgDataHome + appLevels();
    if (isSet(home))
        return std::string(home) + "/.local/share" + appLevels();
    if (isSet(passwdHomeDir))
        return std::string(passwdHomeDir) + "/.local/share" + appLevels();
    return "." + appLevels();
}

std::string userDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (isSet(xdg) || isSet(home))
        return userDataFolderFrom(xdg, home, nullptr);
    std::string pw = passwdHome();
    return userDataFolderFrom(nullptr, nullptr, pw.c_str());
}

} // namespace quillimore::platform

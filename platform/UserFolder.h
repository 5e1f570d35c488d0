// The per-user data folder where every instance keeps its files ("memory.bin", the
// "memories" folder, "presets.txt", the editor's small files).
#pragma once

#include <string>

namespace quillimore::platform {

// The instrument's own two levels below the base folder: the maker's, then the product's.
inline constexpr const char* kMakerFolderName = "VemoAudio";
inline constexpr const char* kProductFolderName = "Quillimore";

// The folder, with "/" separators and no trailing one:
//   $XDG_DATA_HOME/VemoAudio/Quillimore, else $HOME/.local/share/VemoAudio/Quillimore,
//   else <home from the password database>/.local/share/VemoAudio/Quillimore,
//   else ./VemoAudio/Quillimore.
// An environment variable that is set but empty counts as unset. Asked anew on every call
// (the environment may change between calls); nothing is created. [any-thread]
std::string userDataFolder();

// The same rule over given values (nullptr or "" = unset), so the rule can be checked without
// touching the real environment.
std::string userDataFolderFrom(const char* xdgDataHome, const char* home, const char* passwdHome);

} // namespace quillimore::platform

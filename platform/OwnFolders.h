// OwnFolders: the instrument's own levels of the data folder - the maker's and, inside it, the
// product's - must be the user's. The base above them may be a folder shared with others (an
// XDG_DATA_HOME open to everyone); someone else may have made the two levels there first, and
// whoever owns a folder can swap, plant or take the files inside it.
#pragma once

#include <string>

namespace quillimore::platform {

enum class OwnFolderCheck {
    Ok,          // the levels are the user's, or not made yet
    NotOwned,    // a level (or the folder a link there leads to) belongs to another user
    NotAFolder,  // a level is a file, a pipe or a link to something that is not a folder
};

// Finds in path the maker's level ("VemoAudio") followed by the product's ("Quillimore") and
// checks those that exist; a path without them (a folder given by a test or a tool) has no
// levels of the instrument's own and is Ok. `level` gets the refused level. [any-thread]
OwnFolderCheck checkOwnFolders(const std::string& path, std::string& level);

// True when path's own levels may be used. Otherwise the refusal is reported once (naming the
// level and why) until the levels are usable again, errno is EACCES, and the caller neither
// reads nor writes there. Every read, write and listing of the data folder asks it first.
// Not on the audio thread (it may report). [main-thread] or [editor-thread]
bool ownFoldersUsable(const std::string& path);

} // namespace quillimore::platform

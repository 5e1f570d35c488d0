// Folders and paths: level-by-level creation, listing, existence. Paths are 8-bit strings
// with "/" separators (UTF-8 in practice; the kernel does not care).
#pragma once

#include <string>
#include <vector>

namespace quillimore::platform {

// Creates every missing level of path with mode 0700 (whatever the umask), from the top down,
// and closes path itself to others (0700) when it is a folder of the user's that an earlier
// version left open. True when path is a folder afterwards; a level that cannot be made is not
// an error by itself, since most levels already exist. False, making nothing, when the
// instrument's own levels in path belong to another user (ownFoldersUsable). Used for the
// per-user data folders only. [main-thread] or [editor-thread]
bool createFolders(const std::string& path);

// createFolders without closing path: only the levels made here become 0700, and a folder that
// already exists keeps its mode. For the editor's small files. [editor-thread]
bool createMissingFolders(const std::string& path);

// Names of the regular files (and links to them) directly in folder, in no particular order;
// empty when the folder is missing or unreadable, or lies among levels of the instrument's that
// another user owns. "." and ".." are never listed. [main-thread] or [editor-thread]
std::vector<std::string> listFiles(const std::string& folder);

// False only when nothing exists under path ("no such file"); any other answer, an unreadable
// entry included, counts as existing, so that a damaged file is never mistaken for a first run.
bool pathExists(const std::string& path);

// Flushes the folder's entries to disk, so that a rename inside it survives a power cut.
bool syncFolder(const std::string& folder);

// The folder part of a path ("" for a bare name, "/" for a file at the root).
std::string folderOf(const std::string& path);

} // namespace quillimore::platform

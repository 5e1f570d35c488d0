// Reading the small per-user data files without ever blocking: a name in the data folder may
// stand for a FIFO, a device or a folder (made by mistake or by another program), and opening
// such a thing for reading the ordinary way can hang the host's main thread for ever.
#pragma once

#include <cstddef>
#include <string>

namespace quillimore::platform {

enum class ReadResult {
    Read,       // a regular file, read (up to the limit)
    Missing,    // nothing under the name
    NotRegular, // a FIFO, a device, a folder, a socket: never read
    Failed,     // there, but could not be opened or read (permissions, I/O error); errno says why
    Refused,    // among levels of the instrument's that another user owns: not looked at (EACCES)
};

// Opens path without blocking (O_NONBLOCK), checks on the open descriptor that it is a regular
// file (links are followed), and reads at most maxBytes of it into out (cleared first). A path
// among levels of the instrument's that another user owns is not read, nor is it known whether
// anything stands under its name (Refused; ownFoldersUsable has reported it).
// [main-thread] or [editor-thread]
ReadResult readRegularFile(const std::string& path, std::string& out, size_t maxBytes = static_cast<size_t>(-1));

// True when path can be opened for reading, tested without blocking and without reading.
bool canOpenForReading(const std::string& path);

} // namespace quillimore::platform

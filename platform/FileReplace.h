// Crash-safe replacement of a whole file: the new contents go to a temporary file beside the
// old one, reach the disk, and then take the old name in one atomic rename, so that at every
// moment the name holds either the complete old file or the complete new one.
#pragma once

#include <cstddef>
#include <string>

namespace quillimore::platform {

// Writes size bytes to path. The temporary is path + "." + a serial + ".tmp." + the process id
// (two processes, or two threads of one, saving the same name write different temporaries; the
// later rename wins). The folder must
// exist. False on any failure, and then path is untouched and no temporary is left.
// [any-thread]
bool replaceFile(const std::string& path, const void* data, size_t size);

// Called, when set, after the temporary is complete on disk and before the rename. Only tests
// set it, to kill a save at its most fragile moment. [test-only]
void setReplaceFileBeforeRenameHook(void (*hook)());

} // namespace quillimore::platform

// Crash-safe replacement of a whole file: the new contents go to a temporary file beside the
// old one, reach the disk, and then take the old name in one atomic rename, so that at every
// moment the name holds either the complete old file or the complete new one.
#pragma once

#include <cstddef>
#include <string>

namespace quillimore::platform {

// Writes size bytes to path, as a file of mode 0600 whatever the umask (the data folder holds
// one user's files only). The temporary is the file name + "." + a serial + ".tmp." + the
// process id (two processes, or two threads of one, saving the same name write different
// temporaries; the later rename wins), with the file name cut short where needed so that the
// temporary's name fits wherever the final name does. The writer holds an flock on its
// temporary until the rename, which is how removeStaleTemporaries tells it is alive. The
// folder must exist. False on any failure, with errno telling why, and then path is untouched
// and no temporary is left; also when path lies among levels of the instrument's that another
// user owns (ownFoldersUsable, EACCES). [main-thread] or [editor-thread]
bool replaceFile(const std::string& path, const void* data, size_t size);

// Removes from folder the temporaries of replaceFile whose writer is gone (killed between its
// write and its rename): those whose flock is free and that have not changed for minAgeSeconds
// (the age covers the moment between a writer's creating its temporary and locking it; a
// modification time ahead of the clock counts as changed just now). Live
// writers in any process, or in another PID namespace, are never disturbed. Returns how many
// were removed. [main-thread]
int removeStaleTemporaries(const std::string& folder, int minAgeSeconds = 2);

// Called, when set, after the temporary is complete on disk and before the rename. Only tests
// set it, to kill a save at its most fragile moment. [test-only]
void setReplaceFileBeforeRenameHook(void (*hook)());

} // namespace quillimore::platform

// Process identity: the process id, and a tag that names one process for the life of the
// machine's boot, so that a record left in shared memory by a process that has died (or whose
// id was reused) can be recognised as stale.
#pragma once

#include <cstdint>

namespace quillimore::platform {

int32_t currentProcessId();

// The tag of a running process: its id in the high 32 bits, the low 32 bits of its start time
// (clock ticks since boot) in the low ones. Never 0 for a process that exists; 0 when pid
// names no process. The low half is 0 when the start time cannot be read (no /proc).
uint64_t processTag(int32_t pid);

// The calling process's tag, read once and kept.
uint64_t currentProcessTag();

// True while the process named by tag runs: it exists, is not a zombie waiting to be reaped,
// and (when the tag carries a start time) started at that time, so a reused id does not count.
// False for tag 0. [any-thread]
bool processTagAlive(uint64_t tag);

} // namespace quillimore::platform

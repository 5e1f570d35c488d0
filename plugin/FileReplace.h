// FileReplace: whole-file reads and crash-safe whole-file replacement.
//
// [main-thread] / [editor-thread]: blocking file work; never call on the audio thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillimore {

// The whole file, read in 4096-byte pieces; nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path` (its name ends in ".tmp.", the process id and
// a per-process serial, so two instances of one process never share it), flushes and fsyncs it,
// then renames it over `path`. The old file is never removed first: a reader sees the old or the
// new contents, never none. Missing parent folders are created. On any failure the temporary
// file is removed, the old file is left as it was, and the result is false.
bool replaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace quillimore

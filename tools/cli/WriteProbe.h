// WriteProbe: why a tool cannot write a file, in words a user can act on, so every tool names
// the file and the reason the same way ("cannot write out/a.png: its folder does not exist").
#pragma once

#include <string>

namespace quillimore::cli {

// The reason for an errno value from opening a file for writing.
std::string writeFailureReason(int error);

// Empty when `path` can be opened for writing; else the reason. Nothing is truncated, and a file
// the probe had to create is removed again.
std::string whyCannotWrite(const std::string& path);

}  // namespace quillimore::cli

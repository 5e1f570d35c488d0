// The user's private runtime folder (/run/user/<uid>): made by the login manager for that user
// alone, so that nobody else can even create a name inside it.
#pragma once

#include <cstdint>
#include <string>

namespace quillimore::platform {

// root + "/" + uid when that is a real folder (not a symlink) owned by uid with no group or
// other permission bits; "" otherwise. Chosen from the user id and what exists on the machine,
// never from the environment, so every process of the user agrees. [any-thread]
std::string privateRuntimeFolder(uint32_t uid, const std::string& root = "/run/user");

} // namespace quillimore::platform

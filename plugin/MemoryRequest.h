// MemoryRequest: the editor's pending wish for the machine memory, served by the next idle tick.
#pragma once

#include <cstdint>
#include <string>

namespace quillimore {

struct MemoryRequest {
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kInstallShipped = 1;  // index: biography row 0..8
    static constexpr int32_t kSaveLive = 2;        // name: the name typed by the user
    static constexpr int32_t kLoadFile = 3;        // name: a listed memory file
    static constexpr int32_t kDeleteFile = 4;      // name: a listed memory file

    int32_t kind = kNone;
    int32_t index = 0;
    std::string name;  // UTF-8
};

}  // namespace quillimore

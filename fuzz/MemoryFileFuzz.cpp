// Fuzz target: a memory file ("memory.bin", a named memory or a backup) as any program or a
// damaged disk may have left it. Any bytes must load without a fault, and a loaded memory must
// save and load back byte for byte the same.
#include "fuzz/FuzzCheck.h"
#include "mem/MemoryFile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qm = quillimore::mem;
namespace qf = quillimore::memfmt;

namespace {

// One private folder per fuzzing process, removed at exit.
const std::string& folder() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillimore-fuzz-XXXXXX";
        QUILLIMORE_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        static std::string kept = pattern;
        std::atexit([] {
            std::remove((kept + "/input.bin").c_str());
            std::remove((kept + "/again.bin").c_str());
            ::rmdir(kept.c_str());
        });
        return pattern;
    }();
    return path;
}

struct Loaded {
    qf::MemoryFileHeader header{};
    qm::MemoryFileBodyV1 body{};
    qf::MemoryCartV1 cart{};
    qf::MemoryNameV3 name{};
    qf::MemoryYours yours{};
};

bool load(const std::string& path, Loaded& out) {
    return qm::loadMemoryFile(path, out.header, out.body, out.cart, &out.name, &out.yours);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = folder() + "/input.bin";
    FILE* f = std::fopen(input.c_str(), "wb");
    QUILLIMORE_FUZZ_CHECK(f != nullptr);
    QUILLIMORE_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
    QUILLIMORE_FUZZ_CHECK(std::fclose(f) == 0);

    Loaded first;
    if (!load(input, first)) return 0;
    QUILLIMORE_FUZZ_CHECK(first.name.name[sizeof first.name.name - 1] == '\0');

    QUILLIMORE_FUZZ_CHECK(qm::saveMemoryFile(folder(), "again.bin", first.body, first.cart, first.header.savedAt,
                                             &first.name, &first.yours));
    Loaded second;
    QUILLIMORE_FUZZ_CHECK(load(folder() + "/again.bin", second));
    QUILLIMORE_FUZZ_CHECK(second.header.magic == qf::kFileMagic && second.header.version == qf::kFileVersion);
    QUILLIMORE_FUZZ_CHECK(second.header.savedAt == first.header.savedAt);
    QUILLIMORE_FUZZ_CHECK(std::memcmp(&second.body, &first.body, sizeof first.body) == 0);
    QUILLIMORE_FUZZ_CHECK(std::memcmp(&second.cart, &first.cart, sizeof first.cart) == 0);
    QUILLIMORE_FUZZ_CHECK(std::memcmp(&second.name, &first.name, sizeof first.name) == 0);
    QUILLIMORE_FUZZ_CHECK(std::memcmp(&second.yours, &first.yours, sizeof first.yours) == 0);
    return 0;
}

// Fuzz target: "presets.txt", which any editor or a damaged disk may have changed. Any text must
// parse without a fault into presets that can be written and read again: once written, the
// library reads back as the same presets (every value now present, absent ones as 0) and writes
// the same text.
#include "fuzz/FuzzCheck.h"
#include "plugin/PresetLibraryText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace quillimore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<UserPreset> first;
    parseLibraryText(text, first);
    for (const UserPreset& p : first) {
        QUILLIMORE_FUZZ_CHECK(!p.name.empty());
        for (int i = 0; i < kParamCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            QUILLIMORE_FUZZ_CHECK(std::isfinite(p.values[k]));
            QUILLIMORE_FUZZ_CHECK(i < kForget || !p.has[k]);
        }
        for (double c : p.character) QUILLIMORE_FUZZ_CHECK(std::isfinite(c));
    }

    const std::string written = formatLibraryText(first);
    std::vector<UserPreset> second;
    parseLibraryText(written, second);
    QUILLIMORE_FUZZ_CHECK(second.size() == first.size());
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
        QUILLIMORE_FUZZ_CHECK(second[i].name == first[i].name);
        // Six decimals are written: a value comes back within half of the last one.
        auto near = [](double got, double was) { return std::fabs(got - was) <= 5e-7 + 1e-15 * std::fabs(was); };
        for (std::size_t k = 0; k < first[i].values.size(); ++k) {
            QUILLIMORE_FUZZ_CHECK(second[i].has[k] == (k < static_cast<std::size_t>(kForget)));
            QUILLIMORE_FUZZ_CHECK(near(second[i].values[k], first[i].values[k]));
        }
        for (std::size_t c = 0; c < first[i].character.size(); ++c) {
            QUILLIMORE_FUZZ_CHECK(near(second[i].character[c], first[i].character[c]));
        }
    }
    QUILLIMORE_FUZZ_CHECK(formatLibraryText(second) == written);
    return 0;
}

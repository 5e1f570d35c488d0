// Fuzz target: the saved-state chunk a host hands back from a project. Any bytes must read
// without a fault, and what a read hands back must survive being written and read again.
#include "fuzz/FuzzCheck.h"
#include "plugin/ParamSpec.h"
#include "plugin/StateChunk.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace quillimore;

namespace {

bool allFinite(const std::array<double, kCharacterCount>& values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Hosts may hand the state at an offset inside a larger chunk: the first byte chooses it.
    if (size == 0) return 0;
    const int start = data[0] % 8;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const auto first = readState(bytes, start);
    if (!first) return 0;
    QUILLIMORE_FUZZ_CHECK(first->valuesRead > 0);
    QUILLIMORE_FUZZ_CHECK(first->endPosition >= start && static_cast<std::size_t>(first->endPosition) <= bytes.size());
    for (const auto& v : first->params) QUILLIMORE_FUZZ_CHECK(!v || std::isfinite(*v));
    QUILLIMORE_FUZZ_CHECK(allFinite(first->link.character));
    for (const AbHalf& half : first->ab.halves) {
        QUILLIMORE_FUZZ_CHECK(allFinite(half.character));
        for (double v : half.params) QUILLIMORE_FUZZ_CHECK(std::isfinite(v));
    }
    for (double v : first->seal.trace) QUILLIMORE_FUZZ_CHECK(v >= 0.0 && v <= 20.0);

    // What was read, written as the plug-in writes it, reads back the same.
    StateRecord record;
    for (int i = 0; i < kParamCount; ++i) {
        record.params[static_cast<std::size_t>(i)] = first->params[static_cast<std::size_t>(i)].value_or(paramDefault(i));
    }
    record.editorWidth = first->hasEditorSize ? first->editorWidth : 0;
    record.editorHeight = first->hasEditorSize ? first->editorHeight : 0;
    record.seal = first->seal;
    record.link = first->link;
    record.ab = first->ab;
    const auto written = encodeState(record);
    const auto second = readState(written, 0);
    QUILLIMORE_FUZZ_CHECK(second.has_value());
    QUILLIMORE_FUZZ_CHECK(second->valuesRead == kParamCount);
    QUILLIMORE_FUZZ_CHECK(second->endPosition == static_cast<int>(written.size()));
    for (int i = 0; i < kParamCount; ++i) {
        const auto& was = first->params[static_cast<std::size_t>(i)];
        if (was) QUILLIMORE_FUZZ_CHECK(second->params[static_cast<std::size_t>(i)] == was);
    }
    QUILLIMORE_FUZZ_CHECK(second->hasEditorSize == first->hasEditorSize);
    QUILLIMORE_FUZZ_CHECK(second->editorWidth == record.editorWidth && second->editorHeight == record.editorHeight);
    QUILLIMORE_FUZZ_CHECK(second->seal == first->seal);
    QUILLIMORE_FUZZ_CHECK(second->link == first->link);
    QUILLIMORE_FUZZ_CHECK(second->ab == first->ab);
    return 0;
}

// Fuzz target: a Standard MIDI File given to the renderer. Any bytes must be read or refused
// without a fault; a file read gives channel messages in time order inside its length, and a
// refused one gives a message and no events.
#include "fuzz/FuzzCheck.h"
#include "tools/render-common/SmfReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qr = quillimore::render;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qr::MidiSequence sequence;
    std::string error;
    if (!qr::readSmf(std::span<const std::uint8_t>(data, size), sequence, error)) {
        QUILLIMORE_FUZZ_CHECK(!error.empty());
        QUILLIMORE_FUZZ_CHECK(sequence.events.empty());
        return 0;
    }
    QUILLIMORE_FUZZ_CHECK(std::isfinite(sequence.lengthSeconds) && sequence.lengthSeconds >= 0.0);
    double previous = 0.0;
    for (const qr::MidiEvent& e : sequence.events) {
        QUILLIMORE_FUZZ_CHECK(std::isfinite(e.seconds) && e.seconds >= previous);
        QUILLIMORE_FUZZ_CHECK(e.seconds <= sequence.lengthSeconds);
        QUILLIMORE_FUZZ_CHECK(e.status >= 0x80 && e.status <= 0xEF);
        QUILLIMORE_FUZZ_CHECK(e.data1 < 0x80 && e.data2 < 0x80);
        previous = e.seconds;
    }
    return 0;
}

// SmfReader: Standard MIDI Files (format 0 and 1) to a MidiSequence in seconds, tempo map
// honoured. Malformed files are refused with a message that names the track and byte offset.
#pragma once

#include "tools/render-common/MidiSequence.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillimore::render {

// Larger files are refused before they are read: a real performance is a few hundred kilobytes,
// and every two bytes of a file can become one event in memory.
inline constexpr std::size_t kMaxSmfBytes = 16u << 20;

// Reads the file held in `bytes`. On success `out` holds the channel voice messages of every
// track merged in time order (ties: lower track first, then file order); system exclusive and
// meta events other than tempo are skipped. False with `error` set otherwise; `out` is then
// left empty. Never reads outside `bytes`, whatever the chunk and event lengths claim.
bool readSmf(std::span<const std::uint8_t> bytes, MidiSequence& out, std::string& error);

// Reads the file at `path` (at most kMaxSmfBytes) and parses it as above.
bool readSmfFile(const std::string& path, MidiSequence& out, std::string& error);

} // namespace quillimore::render

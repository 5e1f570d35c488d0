// Vst3StateStream: moving a byte chunk in and out of a host's state stream.
#pragma once

#include "abi/vst3/BStream.h"
#include "framework/IByteChunk.h"

namespace iplug {

// Largest state we accept from a host; anything longer is no state of ours.
inline constexpr int kMaxStateBytes = 64 << 20;

// Reads from the current position until a read returns no bytes. False on a read error or
// when the stream holds more than kMaxStateBytes.
bool readRestOfStream(vst::IBStream& stream, IByteChunk& chunk);
// Writes all of the chunk, continuing after short writes. False when the stream stops taking.
bool writeWholeChunk(vst::IBStream& stream, const IByteChunk& chunk);

}  // namespace iplug

// Vst3StateStream: piecewise reads and writes.
#include "framework/vst3/Vst3StateStream.h"

namespace iplug {

bool readRestOfStream(vst::IBStream& stream, IByteChunk& chunk) {
  char buffer[4096];
  for (;;) {
    vst::int32 got = 0;
    stream.read(buffer, static_cast<vst::int32>(sizeof buffer), &got);
    // The end of the stream is a read of no bytes; some hosts report it as a failed read.
    if (got <= 0) return true;
    if (got > static_cast<vst::int32>(sizeof buffer)) return false;
    if (chunk.Size() + got > kMaxStateBytes) return false;
    chunk.PutBytes(buffer, got);
  }
}

bool writeWholeChunk(vst::IBStream& stream, const IByteChunk& chunk) {
  int done = 0;
  while (done < chunk.Size()) {
    vst::int32 wrote = 0;
    const vst::tresult r = stream.write(const_cast<uint8_t*>(chunk.GetData()) + done, chunk.Size() - done, &wrote);
    if (r != vst::kResultOk || wrote <= 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace iplug

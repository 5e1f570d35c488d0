// MemoryStream: a growable byte stream for saved state.
#pragma once

#include <vector>

#include "abi/vst3/BStream.h"
#include "tools/host/vst3/HostObject.h"

namespace qhost {

class MemoryStream final : public HostObject<vst::IBStream> {
 public:
  vst::tresult read(void* buffer, vst::int32 numBytes, vst::int32* numBytesRead) override;
  vst::tresult write(void* buffer, vst::int32 numBytes, vst::int32* numBytesWritten) override;
  vst::tresult seek(vst::int64 pos, vst::int32 mode, vst::int64* result) override;
  vst::tresult tell(vst::int64* pos) override;

  std::vector<uint8_t> bytes;
  vst::int64 position = 0;
  // Largest piece a single read or write moves, to exercise piecewise readers and writers.
  vst::int32 maxChunk = 1 << 30;
};

}  // namespace qhost

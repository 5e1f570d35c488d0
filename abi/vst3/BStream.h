// BStream: the host's byte stream for saved state.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

class IBStream : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
  enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  // read and write report the count actually moved through the out pointer; numBytes is int32, so
  // one call moves at most 2^31-1 bytes, and seek takes a SeekMode in mode.
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
};

}  // namespace vst

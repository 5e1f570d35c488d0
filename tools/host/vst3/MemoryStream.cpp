// MemoryStream: reads, writes and seeks within a byte vector.
#include "tools/host/vst3/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace qhost {

vst::tresult MemoryStream::read(void* buffer, vst::int32 numBytes, vst::int32* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  if (!buffer || numBytes < 0) return vst::kInvalidArgument;
  // Seeking may move past the end, so left is clamped at 0 and a read there succeeds with 0 bytes.
  const vst::int64 left = std::max<vst::int64>(0, static_cast<vst::int64>(bytes.size()) - position);
  // For example, with 10 bytes, position 4, numBytes 100 and maxChunk 3, n is 3 and position ends
  // at 7.
  const vst::int32 n = static_cast<vst::int32>(std::min<vst::int64>({left, numBytes, maxChunk}));
  if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
  position += n;
  if (numBytesRead) *numBytesRead = n;
  return vst::kResultOk;
}

vst::tresult MemoryStream::write(void* buffer, vst::int32 numBytes, vst::int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  if (!buffer || numBytes < 0) return vst::kInvalidArgument;
  const vst::int32 n = std::min(numBytes, maxChunk);
  // Writing past the end grows the vector, and the gap is zero-filled. With size 2, position 5 and
  // a 3-byte write, the size becomes 8 and bytes 2 to 4 are 0.
  if (static_cast<vst::int64>(bytes.size()) < position + n) bytes.resize(static_cast<size_t>(position + n));
  std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(n));
  position += n;
  if (numBytesWritten) *numBytesWritten = n;
  return vst::kResultOk;
}

vst::tresult MemoryStream::seek(vst::int64 pos, vst::int32 mode, vst::int64* result) {
  vst::int64 base = 0;
  // Any mode other than current or end counts from the start.
  if (mode == kIBSeekCur) base = position;
  if (mode == kIBSeekEnd) base = static_cast<vst::int64>(bytes.size());
  // A target before byte 0 is refused and leaves position unchanged; there is no upper bound.
  if (base + pos < 0) return vst::kResultFalse;
  position = base + pos;
  if (result) *result = position;
  return vst::kResultOk;
}

vst::tresult MemoryStream::tell(vst::int64* pos) {
  if (!pos) return vst::kInvalidArgument;
  *pos = position;
  return vst::kResultOk;
}

}  // namespace qhost

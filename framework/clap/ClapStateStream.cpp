// Whole-buffer reads and writes over the host's state streams, which may move fewer bytes than
// asked on any call.
#include "framework/clap/ClapStateStream.h"

namespace iplug {

bool clapWriteAll(const clap_ostream* stream, const void* data, std::size_t n) {
  if (stream == nullptr || stream->write == nullptr) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    const std::int64_t wrote = stream->write(stream, p, n);
    if (wrote <= 0 || static_cast<std::uint64_t>(wrote) > n) return false;
    p += wrote;
    n -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool clapReadAll(const clap_istream* stream, std::vector<std::uint8_t>& out) {
  if (stream == nullptr || stream->read == nullptr) return false;
  constexpr std::size_t kPiece = 4096;
  for (;;) {
    const std::size_t at = out.size();
    out.resize(at + kPiece);
    const std::int64_t got = stream->read(stream, out.data() + at, kPiece);
    if (got < 0 || static_cast<std::uint64_t>(got) > kPiece) {
      out.resize(at);
      return false;
    }
    out.resize(at + static_cast<std::size_t>(got));
    if (got == 0) return true;
  }
}

}  // namespace iplug

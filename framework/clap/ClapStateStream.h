// Whole-buffer reads and writes over the host's state streams, which may move fewer bytes than
// asked on any call.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/clap/Stream.h"

namespace iplug {

// [main-thread] Writes all n bytes, looping over short writes. False on an error (-1) or when
// the stream stops taking bytes (a zero-byte write would otherwise loop for ever).
bool clapWriteAll(const clap_ostream* stream, const void* data, std::size_t n);

// [main-thread] Reads until the stream reports its end (0). False on an error (-1).
bool clapReadAll(const clap_istream* stream, std::vector<std::uint8_t>& out);

}  // namespace iplug

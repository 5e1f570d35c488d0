// Byte streams the host hands to state save and load.
#pragma once

#include <cstdint>

// read returns the bytes read: 0 at the end, -1 on error; a read may return fewer than asked.
struct clap_istream {
  void* ctx;
  std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};
static_assert(sizeof(clap_istream) == 16);

// write returns the bytes written, which may be fewer than asked, or -1 on error.
struct clap_ostream {
  void* ctx;
  std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};
static_assert(sizeof(clap_ostream) == 16);

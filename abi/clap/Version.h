// The CLAP version record, the id type and the fixed text sizes shared by every CLAP record.
#pragma once

#include <cstdint>

// Every record under abi/clap/ is declared by us to match the CLAP 1.2.10 C ABI on Linux x86_64
// (System V layout, default alignment). Hosts copy and index these records by offset, so each
// header pins the size it was measured at with a static_assert.

using clap_id = std::uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Fixed-size text fields inside records: name fields hold 256 bytes, module paths 1024,
// always zero-terminated by the writer.
inline constexpr std::uint32_t CLAP_NAME_SIZE = 256;
inline constexpr std::uint32_t CLAP_PATH_SIZE = 1024;

struct clap_version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t revision;
};
static_assert(sizeof(clap_version) == 12);
// Records name their version field clap_version too; members use this alias to keep C++ happy.
using clap_version_t = clap_version;

// The version we declare and announce in the entry and the descriptor.
inline constexpr clap_version CLAP_VERSION_DECLARED{1, 2, 10};

// A host or plug-in built against any 1.x can talk to us; 0.x was never stable.
constexpr bool clapVersionIsCompatible(clap_version v) { return v.major >= 1; }

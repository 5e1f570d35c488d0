// The audio-ports extension: the plug-in lists its input and output ports.
#pragma once

#include "abi/clap/Version.h"

struct clap_plugin;

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

enum : std::uint32_t {
  CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
  CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
  CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

struct clap_audio_port_info {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  std::uint32_t flags;
  std::uint32_t channel_count;
  const char* port_type;  // CLAP_PORT_STEREO; the format allows null for "unspecified"
  clap_id in_place_pair;  // CLAP_INVALID_ID: no in-place processing
};
static_assert(sizeof(clap_audio_port_info) == 288);

// [main-thread] both.
struct clap_plugin_audio_ports {
  std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
              clap_audio_port_info* info);
};
static_assert(sizeof(clap_plugin_audio_ports) == 16);

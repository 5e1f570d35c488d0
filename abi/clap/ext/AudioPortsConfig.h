// The audio-ports-config extension: named port configurations the host may choose between.
#pragma once

#include "abi/clap/Version.h"

struct clap_plugin;

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// Layout for the 304-byte assert: id and name end at 260 and the two counts at 268. has_main_input
// sits at 268 and pads to 272, its count ends at 276, and the pointer aligns from 280 to 288. The
// output trio repeats that pattern from 288 to 304.
struct clap_audio_ports_config {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  std::uint32_t input_port_count;
  std::uint32_t output_port_count;
  bool has_main_input;
  std::uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  std::uint32_t main_output_channel_count;
  const char* main_output_port_type;
};
static_assert(sizeof(clap_audio_ports_config) == 304);

struct clap_plugin_audio_ports_config {
  std::uint32_t (*count)(const clap_plugin* plugin);                 // [main-thread]
  bool (*get)(const clap_plugin* plugin, std::uint32_t index,        // [main-thread]
              clap_audio_ports_config* config);
  // config_id is matched against the id fields that get fills in, not against an index.
  bool (*select)(const clap_plugin* plugin, clap_id config_id);      // [main-thread & !active]
};
static_assert(sizeof(clap_plugin_audio_ports_config) == 24);

// The note-ports extension: the plug-in's note inputs and the note dialects each one takes.
#pragma once

#include "abi/clap/Version.h"

struct clap_plugin;

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum : std::uint32_t {
  CLAP_NOTE_DIALECT_CLAP = 1u << 0,
  CLAP_NOTE_DIALECT_MIDI = 1u << 1,
  CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
  CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

struct clap_note_port_info {
  clap_id id;
  std::uint32_t supported_dialects;
  std::uint32_t preferred_dialect;
  char name[CLAP_NAME_SIZE];
};
static_assert(sizeof(clap_note_port_info) == 268);

// [main-thread] both.
struct clap_plugin_note_ports {
  std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
              clap_note_port_info* info);
};
static_assert(sizeof(clap_plugin_note_ports) == 16);

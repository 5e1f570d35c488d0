// Timed events on the audio path: the common header, notes, MIDI, parameter values and
// gestures, and the input and output lists a process call carries.
#pragma once

#include <cstddef>

#include "abi/clap/Version.h"

struct clap_event_header {
  std::uint32_t size;  // whole event, header included
  std::uint32_t time;  // sample offset inside the block
  std::uint16_t space_id;
  std::uint16_t type;
  std::uint32_t flags;
};
static_assert(sizeof(clap_event_header) == 16);

// Only events of the core space have the types below; any other space is someone else's.
inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : std::uint32_t {
  CLAP_EVENT_IS_LIVE = 1u << 0,
  CLAP_EVENT_DONT_RECORD = 1u << 1,
};

enum : std::uint16_t {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_MOD = 6,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12,
};

// Note on, off, choke and end. -1 in note_id, port_index, channel or key is a wildcard.
struct clap_event_note {
  clap_event_header header;
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;  // 0..15
  std::int16_t key;      // 0..127
  double velocity;       // 0..1
};
static_assert(sizeof(clap_event_note) == 40);
static_assert(offsetof(clap_event_note, velocity) == 32);

struct clap_event_midi {
  clap_event_header header;
  std::uint16_t port_index;
  std::uint8_t data[3];
};
static_assert(sizeof(clap_event_midi) == 24);

struct clap_event_param_value {
  clap_event_header header;
  clap_id param_id;
  void* cookie;
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double value;  // plain units
};
static_assert(sizeof(clap_event_param_value) == 56);
static_assert(offsetof(clap_event_param_value, value) == 48);

struct clap_event_param_gesture {
  clap_event_header header;
  clap_id param_id;
};
static_assert(sizeof(clap_event_param_gesture) == 20);

// Sorted by time; valid for the duration of the call that hands it over.
struct clap_input_events {
  void* ctx;
  std::uint32_t (*size)(const clap_input_events* list);
  const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};
static_assert(sizeof(clap_input_events) == 24);

// try_push copies the event; false means the host could not take it.
struct clap_output_events {
  void* ctx;
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};
static_assert(sizeof(clap_output_events) == 16);

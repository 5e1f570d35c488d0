// One process call: the block length, the audio buffers of every port and the event lists.
#pragma once

#include "abi/clap/Events.h"

struct clap_event_transport;  // never read by us; only its pointer crosses

// One port's channels. Exactly one of data32 and data64 is set by the host for a port.
struct clap_audio_buffer {
  float** data32;
  double** data64;
  std::uint32_t channel_count;
  std::uint32_t latency;
  std::uint64_t constant_mask;  // bit i set: channel i holds one value for the whole block
};
static_assert(sizeof(clap_audio_buffer) == 32);

struct clap_process {
  std::int64_t steady_time;  // -1 when the host has no steady clock
  std::uint32_t frames_count;
  const clap_event_transport* transport;
  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  std::uint32_t audio_inputs_count;
  std::uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};
static_assert(sizeof(clap_process) == 64);
static_assert(offsetof(clap_process, in_events) == 48);

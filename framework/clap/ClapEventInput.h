// Turns one CLAP input event into what the plug-in base understands: MIDI messages or a
// parameter value in plain units.
#pragma once

#include <cstdint>

#include "abi/clap/Events.h"
#include "framework/IMidiMsg.h"

namespace iplug {

// [audio-thread] (process) or [main-thread] (flush while inactive); no allocation. Calls
// midi(const IMidiMsg&) for every message the event stands for (a note-off for all keys stands
// for 128), choke(int channel, int key) for a choke of one note and param(uint32_t id, double
// plainValue) for a parameter value. Events of other spaces, of ports other than the first,
// shorter than their type's record, or of types the instrument does not take are skipped.
template <typename MidiSink, typename ParamSink, typename ChokeSink>
void translateClapEvent(const clap_event_header* e, MidiSink&& midi, ParamSink&& param,
                        ChokeSink&& choke) noexcept {
  if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID) return;
  switch (e->type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE: {
      if (e->size < sizeof(clap_event_note)) return;
      const auto* n = reinterpret_cast<const clap_event_note*>(e);
      if (n->port_index > 0) return;
      // -1 is CLAP's wildcard; a single-channel instrument reads it as channel 1.
      const int channel = n->channel < 0 ? 0 : (n->channel & 0x0F);
      const bool anyKey = n->key < 0;
      if (!anyKey && n->key > 127) return;
      if (e->type == CLAP_EVENT_NOTE_ON) {
        if (anyKey) return;
        // Rounded and clamped to 1..127: a soft note must never turn into a note-off.
        midi(IMidiMsg::noteOn(channel, n->key, n->velocity, static_cast<int>(e->time)));
      } else if (!anyKey && e->type == CLAP_EVENT_NOTE_OFF) {
        midi(IMidiMsg::noteOff(channel, n->key, static_cast<int>(e->time)));
      } else if (!anyKey) {
        // A choke ends the note even under the pedal; the voice's own release is short enough.
        choke(channel, static_cast<int>(n->key));
      } else if (e->type == CLAP_EVENT_NOTE_OFF) {
        for (int key = 0; key < 128; ++key)
          midi(IMidiMsg::noteOff(channel, key, static_cast<int>(e->time)));
      } else {
        // Choking every note: all notes off, the fast release.
        midi(IMidiMsg::controlChange(channel, 123, 0.0, static_cast<int>(e->time)));
      }
      return;
    }
    case CLAP_EVENT_MIDI: {
      if (e->size < sizeof(clap_event_midi)) return;
      const auto* m = reinterpret_cast<const clap_event_midi*>(e);
      if (m->port_index > 0 || m->data[0] < 0x80) return;
      IMidiMsg msg;
      msg.mOffset = static_cast<int>(e->time);
      msg.mStatus = m->data[0];
      msg.mData1 = m->data[1] & 0x7F;
      msg.mData2 = m->data[2] & 0x7F;
      midi(msg);
      return;
    }
    case CLAP_EVENT_PARAM_VALUE: {
      if (e->size < sizeof(clap_event_param_value)) return;
      const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
      param(v->param_id, v->value);
      return;
    }
    default:
      return;
  }
}

// The same, with a choke of one note read as its note-off.
template <typename MidiSink, typename ParamSink>
void translateClapEvent(const clap_event_header* e, MidiSink&& midi, ParamSink&& param) noexcept {
  translateClapEvent(e, midi, param, [&](int channel, int key) {
    midi(IMidiMsg::noteOff(channel, key, static_cast<int>(e->time)));
  });
}

}  // namespace iplug

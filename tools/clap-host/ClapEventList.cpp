// An input event list the host builds for one process or flush call.
#include "tools/clap-host/ClapEventList.h"

#include <cstring>

namespace quillimore::host {
namespace {

// Every event the list builds is in the core event space and flagged live; `size` is the full
// record's byte size, which a reader uses to know how much of the record to read.
clap_event_header header(std::uint32_t size, std::uint32_t time, std::uint16_t type) {
  return clap_event_header{size, time, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
}

// A note_id of -1 addresses the note by port, channel and key alone. The int arguments are
// narrowed to int16 without a range check.
clap_event_note note(std::uint16_t type, std::uint32_t time, int key, double velocity, int channel,
                     int port) {
  clap_event_note e{};
  e.header = header(sizeof(e), time, type);
  e.note_id = -1;
  e.port_index = static_cast<std::int16_t>(port);
  e.channel = static_cast<std::int16_t>(channel);
  e.key = static_cast<std::int16_t>(key);
  e.velocity = velocity;
  return e;
}

}  // namespace

// `ctx` holds `this`, so both captureless lambdas reach the object that built them. A copy or move
// would still route the plug-in's calls to the original.
ClapEventList::ClapEventList() {
  list_.ctx = this;
  list_.size = [](const clap_input_events* l) {
    return static_cast<const ClapEventList*>(l->ctx)->size();
  };
  list_.get = [](const clap_input_events* l, std::uint32_t index) {
    return static_cast<const ClapEventList*>(l->ctx)->at(index);
  };
}

void ClapEventList::noteOn(std::uint32_t time, int key, double velocity, int channel, int port) {
  auto e = note(CLAP_EVENT_NOTE_ON, time, key, velocity, channel, port);
  append(&e, sizeof(e));
}

void ClapEventList::noteOff(std::uint32_t time, int key, double velocity, int channel, int port) {
  auto e = note(CLAP_EVENT_NOTE_OFF, time, key, velocity, channel, port);
  append(&e, sizeof(e));
}

void ClapEventList::noteChoke(std::uint32_t time, int key, int channel, int port) {
  // A choke carries no velocity, so it is always 0.
  auto e = note(CLAP_EVENT_NOTE_CHOKE, time, key, 0.0, channel, port);
  append(&e, sizeof(e));
}

void ClapEventList::midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                         std::uint8_t data2, int port) {
  clap_event_midi e{};
  e.header = header(sizeof(e), time, CLAP_EVENT_MIDI);
  e.port_index = static_cast<std::uint16_t>(port);
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  append(&e, sizeof(e));
}

// The -1 fields leave the value unaddressed to any note, port, channel or key, so it applies to
// the parameter as a whole.
void ClapEventList::paramValue(std::uint32_t time, clap_id id, double value) {
  clap_event_param_value e{};
  e.header = header(sizeof(e), time, CLAP_EVENT_PARAM_VALUE);
  e.param_id = id;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  append(&e, sizeof(e));
}

// Exactly `event->size` bytes are copied, so that size must cover the whole record, not only the
// header.
void ClapEventList::raw(const clap_event_header* event) { append(event, event->size); }

// Only the offsets and fill mark are reset; `storage_` keeps its size, so a refill no larger than
// before does not allocate.
void ClapEventList::clear() {
  offsets_.clear();
  used_ = 0;
}

// The pointer lands inside `storage_` and stays valid only until an append that grows it.
const clap_event_header* ClapEventList::at(std::uint32_t index) const {
  if (index >= offsets_.size()) return nullptr;
  return reinterpret_cast<const clap_event_header*>(
      reinterpret_cast<const std::uint8_t*>(storage_.data()) + offsets_[index]);
}

// Each record starts on an 8-byte boundary: a 44-byte record takes 48 bytes, a 40-byte one 40.
// Storage is counted in 8-byte words and grows with 64 spare words, so appending 48 bytes to an
// empty list resizes it to 6 + 64 = 70 words.
void ClapEventList::append(const void* event, std::uint32_t size) {
  const std::size_t padded = (size + 7u) & ~std::size_t{7};
  if ((used_ + padded) / 8 > storage_.size()) storage_.resize((used_ + padded) / 8 + 64);
  std::memcpy(reinterpret_cast<std::uint8_t*>(storage_.data()) + used_, event, size);
  offsets_.push_back(used_);
  used_ += padded;
}

ClapOutputEventList::ClapOutputEventList() {
  // Room up front: the host side must not allocate inside the plug-in's process call either,
  // or the real-time tests would count our allocations as the plug-in's.
  records_.reserve(4096);
  list_.ctx = this;
  list_.try_push = &ClapOutputEventList::tryPush;
}

// A null event, or a list already holding `capacity_` records, is refused with false. Type and
// time are always kept. Parameter id and value are read only for core-space events whose type says
// which struct they are; any other event keeps the Record defaults.
bool ClapOutputEventList::tryPush(const clap_output_events* list, const clap_event_header* event) {
  auto* self = static_cast<ClapOutputEventList*>(list->ctx);
  if (event == nullptr || self->records_.size() >= self->capacity_) return false;
  Record r;
  r.type = event->type;
  r.time = event->time;
  if (event->space_id == CLAP_CORE_EVENT_SPACE_ID) {
    if (event->type == CLAP_EVENT_PARAM_VALUE) {
      const auto* v = reinterpret_cast<const clap_event_param_value*>(event);
      r.paramId = v->param_id;
      r.value = v->value;
    } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
               event->type == CLAP_EVENT_PARAM_GESTURE_END) {
      r.paramId = reinterpret_cast<const clap_event_param_gesture*>(event)->param_id;
    }
  }
  self->records_.push_back(r);
  return true;
}

}  // namespace quillimore::host

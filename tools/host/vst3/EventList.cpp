// EventList: fixed-capacity storage and note helpers.
#include "tools/host/vst3/EventList.h"

namespace qhost {

vst::tresult EventList::getEvent(vst::int32 index, vst::Event& e) {
  // Indexes are checked against count_, not capacity, so slots left over from before a clear are
  // never handed out.
  if (index < 0 || index >= count_) return vst::kInvalidArgument;
  e = events_[static_cast<size_t>(index)];
  return vst::kResultOk;
}

vst::tresult EventList::addEvent(vst::Event& e) {
  // A full list refuses the event with kOutOfMemory. The note helpers below ignore that result, so
  // events past 512 in one block are dropped.
  if (count_ >= kCapacity) return vst::kOutOfMemory;
  events_[static_cast<size_t>(count_++)] = e;
  return vst::kResultOk;
}

void EventList::noteOn(int offset, int channel, int pitch, float velocity) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kNoteOnEvent;
  // The fields are channel, pitch, tuning 0, velocity, length 0 and note id -1, which VST3 uses
  // for "no id".
  e.noteOn = {static_cast<vst::int16>(channel), static_cast<vst::int16>(pitch), 0.f, velocity, 0, -1};
  addEvent(e);
}

void EventList::noteOff(int offset, int channel, int pitch) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kNoteOffEvent;
  // The fields are channel, pitch, release velocity 0, note id -1 and tuning 0.
  e.noteOff = {static_cast<vst::int16>(channel), static_cast<vst::int16>(pitch), 0.f, -1, 0.f};
  addEvent(e);
}

void EventList::polyPressure(int offset, int channel, int pitch, float pressure) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kPolyPressureEvent;
  // The fields are channel, pitch, pressure and note id -1.
  e.polyPressure = {static_cast<vst::int16>(channel), static_cast<vst::int16>(pitch), pressure, -1};
  addEvent(e);
}

}  // namespace qhost

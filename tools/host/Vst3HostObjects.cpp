// Vst3HostObjects: host-side object behaviour.
#include "tools/host/Vst3HostObjects.h"

#include <algorithm>
#include <cstring>

namespace qhost {

// ---- MemoryStream ----

vst::tresult MemoryStream::read(void* buffer, vst::int32 numBytes, vst::int32* numBytesRead) {
  // Reads min(bytes left, numBytes, maxChunk), so 10 bytes at position 8 asked for 100 gives 2. At
  // or past the end it reads 0 and still succeeds.
  if (numBytesRead) *numBytesRead = 0;
  if (!buffer || numBytes < 0) return vst::kInvalidArgument;
  const vst::int64 left = std::max<vst::int64>(0, static_cast<vst::int64>(bytes.size()) - position);
  const vst::int32 n = static_cast<vst::int32>(std::min<vst::int64>({left, numBytes, maxChunk}));
  if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
  position += n;
  if (numBytesRead) *numBytesRead = n;
  return vst::kResultOk;
}

vst::tresult MemoryStream::write(void* buffer, vst::int32 numBytes, vst::int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  if (!buffer || numBytes < 0) return vst::kInvalidArgument;
  const vst::int32 n = std::min(numBytes, maxChunk);
  // Writing past the end grows the buffer to position + n, covering any gap left by a seek past
  // the end. At most maxChunk bytes go per call.
  if (static_cast<vst::int64>(bytes.size()) < position + n) bytes.resize(static_cast<size_t>(position + n));
  std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(n));
  position += n;
  if (numBytesWritten) *numBytesWritten = n;
  return vst::kResultOk;
}

vst::tresult MemoryStream::seek(vst::int64 pos, vst::int32 mode, vst::int64* result) {
  vst::int64 base = 0;
  // kIBSeekCur and kIBSeekEnd pick the base, and any other mode counts from 0. A result below 0 is
  // refused and leaves position unchanged; a position past the end is allowed.
  if (mode == kIBSeekCur) base = position;
  if (mode == kIBSeekEnd) base = static_cast<vst::int64>(bytes.size());
  if (base + pos < 0) return vst::kResultFalse;
  position = base + pos;
  if (result) *result = position;
  return vst::kResultOk;
}

vst::tresult MemoryStream::tell(vst::int64* pos) {
  if (!pos) return vst::kInvalidArgument;
  *pos = position;
  return vst::kResultOk;
}

// ---- EventList ----

vst::tresult EventList::getEvent(vst::int32 index, vst::Event& e) {
  // The index must be below the number of added events, not just below the capacity.
  if (index < 0 || index >= count_) return vst::kInvalidArgument;
  e = events_[static_cast<size_t>(index)];
  return vst::kResultOk;
}

vst::tresult EventList::addEvent(vst::Event& e) {
  // Capacity is fixed, and once it is full every further event is refused with kOutOfMemory.
  if (count_ >= kCapacity) return vst::kOutOfMemory;
  events_[static_cast<size_t>(count_++)] = e;
  return vst::kResultOk;
}

void EventList::noteOn(int offset, int channel, int pitch, float velocity) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kNoteOnEvent;
  // Fields in order are channel, pitch, tuning, velocity, length and note id; a note id of -1
  // means none.
  e.noteOn = {static_cast<vst::int16>(channel), static_cast<vst::int16>(pitch), 0.f, velocity, 0, -1};
  // addEvent's result is ignored, so a note past capacity is dropped without notice.
  addEvent(e);
}

void EventList::noteOff(int offset, int channel, int pitch) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kNoteOffEvent;
  // Fields in order are channel, pitch, velocity, note id and tuning.
  e.noteOff = {static_cast<vst::int16>(channel), static_cast<vst::int16>(pitch), 0.f, -1, 0.f};
  addEvent(e);
}

void EventList::polyPressure(int offset, int channel, int pitch, float pressure) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kPolyPressureEvent;
  e.polyPressure = {static_cast<vst::int16>(channel), static_cast<vst::int16>(pitch), pressure, -1};
  addEvent(e);
}

// ---- Parameter changes ----

vst::tresult ParamValueQueue::getPoint(vst::int32 index, vst::int32& sampleOffset, vst::ParamValue& value) {
  if (index < 0 || index >= count) return vst::kInvalidArgument;
  sampleOffset = points[static_cast<size_t>(index)].first;
  value = points[static_cast<size_t>(index)].second;
  return vst::kResultOk;
}

vst::tresult ParamValueQueue::addPoint(vst::int32 sampleOffset, vst::ParamValue value, vst::int32& index) {
  // Points are kept in the order they are added; nothing sorts them by sampleOffset.
  if (count >= kCapacity) return vst::kOutOfMemory;
  points[static_cast<size_t>(count)] = {sampleOffset, value};
  index = count++;
  return vst::kResultOk;
}

vst::IParamValueQueue* ParameterChanges::getParameterData(vst::int32 index) {
  return index >= 0 && index < count_ ? &queues_[static_cast<size_t>(index)] : nullptr;
}

// A parameter id seen before returns its existing queue, so each id has one queue. A new queue
// reuses a slot and is reset to no points. Returns null when every slot is taken.
vst::IParamValueQueue* ParameterChanges::addParameterData(const vst::ParamID& id, vst::int32& index) {
  for (int i = 0; i < count_; ++i) {
    if (queues_[static_cast<size_t>(i)].id == id) {
      index = i;
      return &queues_[static_cast<size_t>(i)];
    }
  }
  if (count_ >= kCapacity) return nullptr;
  ParamValueQueue& q = queues_[static_cast<size_t>(count_)];
  q.id = id;
  q.count = 0;
  index = count_++;
  return &q;
}

void ParameterChanges::add(vst::ParamID id, int offset, double value) {
  vst::int32 index = 0;
  // index first receives the queue's slot, then the point's index. When the queues or that queue's
  // points are full, the change is dropped.
  if (vst::IParamValueQueue* q = addParameterData(id, index)) q->addPoint(offset, value, index);
}

// ---- AttributeList ----

vst::tresult AttributeList::getInt(vst::AttrID id, vst::int64& value) {
  // Only the channel-name length key is answered, and only when sendLength is set and a name was
  // stored. The length counts TChar units, not bytes.
  if (id && sendLength && hasName && std::strcmp(id, vst::kChannelNameLengthKey) == 0) {
    value = static_cast<vst::int64>(channelName.size());
    return vst::kResultOk;
  }
  return vst::kResultFalse;
}

vst::tresult AttributeList::setString(vst::AttrID id, const vst::TChar* string) {
  // Only the channel-name key is stored; any other key is refused.
  if (!id || !string || std::strcmp(id, vst::kChannelNameKey) != 0) return vst::kResultFalse;
  channelName = string;
  hasName = true;
  return vst::kResultOk;
}

vst::tresult AttributeList::getString(vst::AttrID id, vst::TChar* string, vst::uint32 sizeInBytes) {
  if (!id || !string || !hasName || std::strcmp(id, vst::kChannelNameKey) != 0) return vst::kResultFalse;
  // sizeInBytes is turned into TChar units, keeping one for the terminator. With a 2-byte TChar, 8
  // bytes hold 3 characters and the 0.
  const size_t units = sizeInBytes / sizeof(vst::TChar);
  if (units == 0) return vst::kResultFalse;
  const size_t n = std::min(channelName.size(), units - 1);
  std::memcpy(string, channelName.data(), n * sizeof(vst::TChar));
  string[n] = 0;
  return vst::kResultOk;
}

// ---- ComponentHandler ----

vst::tresult ComponentHandler::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  // addRef comes before handing out the pointer, since the caller will release it. Each cast gives
  // the pointer for that interface's base.
  if (vst::FUnknown::iid.matches(iid) || vst::IComponentHandler::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IComponentHandler*>(this);
    return vst::kResultOk;
  }
  if (vst::IComponentHandler2::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IComponentHandler2*>(this);
    return vst::kResultOk;
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

// ---- RunLoop ----

vst::tresult RunLoop::registerTimer(vst::ITimerHandler* handler, vst::TimerInterval) {
  if (!handler) return vst::kInvalidArgument;
  // The handler is held by a reference until unregisterTimer. The interval is ignored, and timers
  // run only when fireTimers is called.
  handler->addRef();
  timers_.push_back(handler);
  return vst::kResultOk;
}

vst::tresult RunLoop::unregisterTimer(vst::ITimerHandler* handler) {
  auto it = std::find(timers_.begin(), timers_.end(), handler);
  if (it == timers_.end()) return vst::kResultFalse;
  timers_.erase(it);
  // Releases the reference taken in registerTimer.
  handler->release();
  return vst::kResultOk;
}

void RunLoop::fireTimers() {
  // Iterates over a copy, so an onTimer that registers or unregisters timers does not disturb the
  // loop.
  const std::vector<vst::ITimerHandler*> now = timers_;
  for (vst::ITimerHandler* t : now) t->onTimer();
}

// ---- HostApplication ----

vst::tresult HostApplication::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::IHostApplication::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IHostApplication*>(this);
    return vst::kResultOk;
  }
  // IRunLoop is offered only when offerRunLoop_ is set, and the member run loop answers through
  // its own queryInterface.
  if (offerRunLoop_ && vst::IRunLoop::iid.matches(iid)) {
    return runLoop_.queryInterface(iid, obj);
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::tresult HostApplication::getName(vst::String128 name) {
  // name_ is written as UTF-16 into the 128-unit String128.
  vst::toUtf16(name_.c_str(), name, 128);
  return vst::kResultOk;
}

vst::tresult HostApplication::createInstance(vst::TUID, vst::TUID, void** obj) {
  // No host-side objects are created; obj is nulled so the plug-in is not left with a stale
  // pointer.
  if (obj) *obj = nullptr;
  return vst::kNotImplemented;
}

// ---- PlugFrame ----

vst::tresult PlugFrame::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::IPlugFrame::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IPlugFrame*>(this);
    return vst::kResultOk;
  }
  if (offerRunLoop_ && vst::IRunLoop::iid.matches(iid)) return runLoop_.queryInterface(iid, obj);
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::tresult PlugFrame::resizeView(vst::IPlugView* view, vst::ViewRect* newSize) {
  if (!view || !newSize) return vst::kInvalidArgument;
  // Every request is recorded and granted at once by calling the view's onSize with the same rect.
  resizes.push_back(*newSize);
  view->onSize(newSize);
  return vst::kResultOk;
}

}  // namespace qhost

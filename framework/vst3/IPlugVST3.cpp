// IPlugVST3: component, processor, MIDI mapping and channel-context glue.
#include "framework/vst3/IPlugVST3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "abi/vst3/HostApplication.h"
#include "framework/IdleService.h"
#include "framework/vst3/MidiControllerMap.h"
#include "framework/vst3/Vst3IdleTimer.h"
#include "framework/vst3/Vst3StateStream.h"
#include "framework/vst3/Vst3View.h"

namespace iplug {

namespace {

// Each set bit is one speaker, so a stereo arrangement counts 2.
int channelsOf(vst::SpeakerArrangement arr) { return std::popcount(arr); }

// The reverse of channelsOf for bus reports: 1 and 2 use the named layouts, and any other count
// sets its lowest bits (3 gives 0b111).
vst::SpeakerArrangement arrangementFor(int channels) {
  if (channels == 1) return vst::SpeakerArr::kMono;
  if (channels == 2) return vst::SpeakerArr::kStereo;
  // Zero or negative channels give an empty arrangement. Counts of 64 or more set every bit
  // instead of shifting past the width.
  return channels <= 0 ? 0 : (channels >= 64 ? ~0ull : (1ull << channels) - 1);
}

}  // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config) : PluginBase(info, config) {
  // Every output bus starts out stereo, with only bus 0 active, until setBusArrangements selects a
  // configuration.
  declareOutputBuses(MaxNBuses(kOutput), false);
  // A host may process without ever calling setupProcessing: have scratch for the default size.
  SetBlockSize(renderer_.prepare(MaxNChannels(kInput), MaxNChannels(kOutput), DEFAULT_BLOCK_SIZE));
}

// Leaving the idle service comes first, so no tick can use this instance while the timer and
// handler are torn down.
IPlugVST3::~IPlugVST3() {
  IdleService::instance().leave(this);
  if (contextTimer_) {
    contextTimer_->stop();
    contextTimer_->release();
  }
  // Passing null releases the held handler references.
  setComponentHandler(nullptr);
}

// ---- FUnknown ----------------------------------------------------------------------------------

vst::tresult IPlugVST3::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  void* found = nullptr;
  // One object serves the component, processor, MIDI mapping, info listener and context
  // requirement interfaces. The edit controller is the controller_ member, and MIDI mapping is
  // offered only to a plug-in that takes MIDI.
  if (vst::FUnknown::iid.matches(iid) || vst::IPluginBase::iid.matches(iid) || vst::IComponent::iid.matches(iid)) {
    found = static_cast<vst::IComponent*>(this);
  } else if (vst::IAudioProcessor::iid.matches(iid)) {
    found = static_cast<vst::IAudioProcessor*>(this);
  } else if (vst::IEditController::iid.matches(iid)) {
    found = static_cast<vst::IEditController*>(&controller_);
  } else if (vst::IMidiMapping::iid.matches(iid) && DoesMIDIIn()) {
    found = static_cast<vst::IMidiMapping*>(this);
  } else if (vst::IInfoListener::iid.matches(iid)) {
    found = static_cast<vst::IInfoListener*>(this);
  } else if (vst::IProcessContextRequirements::iid.matches(iid)) {
    found = static_cast<vst::IProcessContextRequirements*>(this);
  }
  *obj = found;
  if (!found) return vst::kNoInterface;
  // Each successful query adds a reference, and the caller must release it.
  addRef();
  return vst::kResultOk;
}

vst::uint32 IPlugVST3::addRef() { return ++refs_; }

vst::uint32 IPlugVST3::release() {
  // When the count reaches zero the instance deletes itself. The value returned is the count after
  // the decrement.
  const vst::uint32 left = --refs_;
  if (left == 0) {
    // Leave the idle service before any destructor runs; a tick in progress finishes first.
    IdleService::instance().leave(this);
    delete this;
  }
  return left;
}

// ---- IPluginBase ---------------------------------------------------------------------------------

vst::tresult IPlugVST3::initialize(vst::FUnknown* context) {
  // The early return keeps the host name lookup and timer setup from running twice. After a
  // terminate the flag is clear again, so a later initialize runs in full.
  if (initialized_) return vst::kResultOk;  // the controller facet's initialize lands here too
  initialized_ = true;
  if (terminated_) {
    // Initialised again after a terminate (hosts and validators cycle an instance): ticks resume.
    terminated_ = false;
    IdleService::instance().join(this);
  }
  // A null context skips both the host name and the host timer; ticks then come only from the idle
  // service.
  if (context) {
    void* obj = nullptr;
    if (context->queryInterface(vst::IHostApplication::iid.bytes, &obj) == vst::kResultOk && obj) {
      auto* app = static_cast<vst::IHostApplication*>(obj);
      vst::String128 name{};
      if (app->getName(name) == vst::kResultOk) {
        // The last unit is forced to zero in case the host filled all 128 without a terminator.
        name[127] = 0;
        char utf8[512];
        vst::toUtf8(name, 128, utf8, sizeof utf8);
        SetHost(utf8);
      }
      app->release();
    }
    contextTimer_ = Vst3IdleTimer::create();
    // Only a timer that started registers the host loop. A failed one is released at once, so
    // contextTimer_ is null or running.
    if (contextTimer_->start(context)) {
      IdleService::instance().addHostLoop(this);
    } else {
      contextTimer_->release();
      contextTimer_ = nullptr;
    }
  }
  // An empty host name is set when none was found, so the host is never left uninitialised.
  if (GetHost() == kHostUninit) SetHost("");
  // Every parameter starts from a reset on each initialize.
  OnParamReset(kReset);
  return vst::kResultOk;
}

vst::tresult IPlugVST3::terminate() {
  // A terminate without a live initialize, or a repeated one, does nothing.
  if (terminated_ || !initialized_) return vst::kResultOk;
  terminated_ = true;
  // Clearing initialized_ lets the next initialize take the rejoin path above.
  initialized_ = false;
  // First step of teardown: no tick may run from here on.
  IdleService::instance().leave(this);
  if (contextTimer_) {
    contextTimer_->stop();
    contextTimer_->release();
    contextTimer_ = nullptr;
  }
  setComponentHandler(nullptr);
  return vst::kResultOk;
}

// Joining is skipped after a terminate, so a late call cannot restart ticks on an instance being
// torn down.
void IPlugVST3::joinIdleService() {
  if (!terminated_) IdleService::instance().join(this);
}

// ---- IComponent ---------------------------------------------------------------------------------

vst::tresult IPlugVST3::getControllerClassId(vst::TUID) { return vst::kResultFalse; }

// Every IO mode is accepted and none changes behaviour.
vst::tresult IPlugVST3::setIoMode(vst::int32) { return vst::kResultOk; }

vst::int32 IPlugVST3::getBusCount(vst::int32 type, vst::int32 dir) {
  // The component declares no audio inputs. Outputs follow the declared bus count, and there is
  // one event input only for a plug-in that takes MIDI.
  if (type == vst::kAudio) return dir == vst::kOutput ? outputBusCount() : 0;
  if (type == vst::kEvent) return dir == vst::kInput && DoesMIDIIn() ? 1 : 0;
  return 0;
}

vst::tresult IPlugVST3::getBusInfo(vst::int32 type, vst::int32 dir, vst::int32 index, vst::BusInfo& bus) {
  // The struct is zeroed first, so a refused query still leaves no stale fields.
  std::memset(&bus, 0, sizeof bus);
  if (type == vst::kAudio && dir == vst::kOutput && index >= 0 && index < outputBusCount()) {
    WDL_String name;
    GetBusName(kOutput, index, outputBusCount(), name);
    bus.mediaType = vst::kAudio;
    bus.direction = vst::kOutput;
    bus.channelCount = outputBuses_[static_cast<size_t>(index)].channels;
    vst::toUtf16(name.Get(), bus.name, 128);
    // Only bus 0 is main and active by default. The others are aux buses the host must switch on.
    bus.busType = index == 0 ? vst::kMain : vst::kAux;
    bus.flags = index == 0 ? static_cast<vst::uint32>(vst::BusInfo::kDefaultActive) : 0u;
    return vst::kResultOk;
  }
  if (type == vst::kEvent && dir == vst::kInput && index == 0 && DoesMIDIIn()) {
    bus.mediaType = vst::kEvent;
    bus.direction = vst::kInput;
    // The event bus reports one channel.
    bus.channelCount = 1;
    vst::toUtf16("MIDI Input", bus.name, 128);
    bus.busType = vst::kMain;
    bus.flags = vst::BusInfo::kDefaultActive;
    return vst::kResultOk;
  }
  return vst::kInvalidArgument;
}

// No routing info is given.
vst::tresult IPlugVST3::getRoutingInfo(vst::RoutingInfo&, vst::RoutingInfo&) { return vst::kNotImplemented; }

vst::tresult IPlugVST3::activateBus(vst::int32 type, vst::int32 dir, vst::int32 index, vst::TBool state) {
  if (type == vst::kAudio && dir == vst::kOutput && index >= 0 && index < outputBusCount()) {
    // The relaxed store is read by updateConnections on the next process call, so the change takes
    // effect from the next block.
    outputBuses_[static_cast<size_t>(index)].active.store(state != 0, std::memory_order_relaxed);
    OnOutputBusesChanged();
    return vst::kResultOk;
  }
  // The event input's active flag gates handleEvents.
  if (type == vst::kEvent && dir == vst::kInput && index == 0 && DoesMIDIIn()) {
    eventInputActive_.store(state != 0, std::memory_order_relaxed);
    return vst::kResultOk;
  }
  return vst::kInvalidArgument;
}

// Activation needs no work here; buffers are sized in the constructor and setupProcessing.
vst::tresult IPlugVST3::setActive(vst::TBool) { return vst::kResultOk; }

bool IPlugVST3::IsOutputBusActive(int bus) const {
  return bus >= 0 && bus < outputBusCount() && outputBuses_[static_cast<size_t>(bus)].active.load(std::memory_order_relaxed);
}

// The stream is the SerializeState chunk followed by an int32 bypass flag. setState accepts the
// chunk with or without that flag.
vst::tresult IPlugVST3::getState(vst::IBStream* state) {
  if (!state) return vst::kInvalidArgument;
  try {
    std::lock_guard<std::recursive_mutex> tick(tickLock());
    IByteChunk chunk;
    if (!SerializeState(chunk)) return vst::kResultFalse;
    const int32_t bypass = GetBypassed() ? 1 : 0;
    chunk.Put(&bypass);
    return writeWholeChunk(*state, chunk) ? vst::kResultOk : vst::kResultFalse;
  } catch (...) {
    // No exception crosses into the host; any throw is reported as an internal error.
    return vst::kInternalError;
  }
}

vst::tresult IPlugVST3::setState(vst::IBStream* state) {
  if (!state) return vst::kInvalidArgument;
  try {
    std::lock_guard<std::recursive_mutex> tick(tickLock());
    // Hosts may hand a stream that holds more than our state; everything is relative to the
    // position at entry.
    vst::int64 entry = 0;
    // If tell fails, the entry is marked unknown and the stream position is not set afterwards.
    if (state->tell(&entry) != vst::kResultOk || entry < 0) entry = -1;
    IByteChunk chunk;
    // Everything from the entry position to the end of the stream is read. Bytes after our state
    // are read too, and the seek below steps back over them.
    if (!readRestOfStream(*state, chunk)) return vst::kResultFalse;
    // pos is the offset just past our state, or negative on failure.
    const int pos = UnserializeState(chunk, 0);
    if (pos < 0) return vst::kResultFalse;
    // The host now sends the hidden MIDI parameters' saved values back: where they stand.
    armMidiParams();
    // Our own saves put the bypass int32 behind the chunk. A stream that ends exactly with the
    // chunk carries no flag: that is how the CLAP build saves the same instrument, and its state
    // must restore here too, not bypassed. A partial flag is damage and is refused.
    int32_t bypass = 0;
    // Get gives the offset past the flag, or a negative value. With a 100-byte state: 100 bytes in
    // total means no flag and end=100; 104 means a flag and end=104; 102 means a partial flag and
    // a negative end.
    const int end = pos == chunk.Size() ? pos : chunk.Get(&bypass, pos);
    if (entry >= 0) {
      vst::int64 ignored = 0;
      // The stream is left just after what was consumed, so the host can read its own data behind
      // ours. A refused flag still moves it past the state.
      state->seek(entry + (end < 0 ? pos : end), vst::IBStream::kIBSeekSet, &ignored);
    }
    if (end < 0) return vst::kResultFalse;
    // With no flag, bypass stays 0, so the plug-in is not bypassed.
    SetBypassed(bypass != 0);
    // The host is told to read every parameter value again.
    if (handler_) handler_->restartComponent(vst::kParamValuesChanged);
    OnRestoreState();
    return vst::kResultOk;
  } catch (...) {
    return vst::kInternalError;
  }
}

// ---- IAudioProcessor ----------------------------------------------------------------------------

void IPlugVST3::declareOutputBuses(int count, bool keepActive) {
  // Each declared bus is stereo. With keepActive, buses that were already declared keep their
  // active flag; any other bus is active only if it is bus 0 and declared.
  count = std::clamp(count, 0, kMaxBuses);
  for (int i = 0; i < kMaxBuses; ++i) {
    AudioBus& bus = outputBuses_[static_cast<size_t>(i)];
    const bool wasDeclared = i < outputBusCount();
    bus.channels = i < count ? 2 : 0;
    if (!(keepActive && wasDeclared)) bus.active.store(i == 0 && i < count, std::memory_order_relaxed);
  }
  // The count is published with release ordering after the bus fields are written.
  nOutputBuses_.store(count, std::memory_order_release);
}

vst::tresult IPlugVST3::setBusArrangements(vst::SpeakerArrangement* inputs, vst::int32 numIns,
                                           vst::SpeakerArrangement* outputs, vst::int32 numOuts) {
  // A negative count, or a null array with a nonzero count, is refused.
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return vst::kInvalidArgument;
  // The first configuration whose bus counts and per-bus channel counts all match wins. For
  // example, outputs {stereo, stereo} with no inputs match a configuration with output buses {2,
  // 2} and no input buses.
  for (const IOConfig& config : IOConfigs()) {
    if (config.nBuses(kInput) != numIns || config.nBuses(kOutput) != numOuts) continue;
    bool matches = true;
    for (int i = 0; i < numIns && matches; ++i) matches = channelsOf(inputs[i]) == config.inputBuses[static_cast<size_t>(i)];
    for (int i = 0; i < numOuts && matches; ++i) matches = channelsOf(outputs[i]) == config.outputBuses[static_cast<size_t>(i)];
    if (!matches) continue;
    // declareOutputBuses makes every bus stereo. The next line then sets each bus's real channel
    // count from the configuration.
    declareOutputBuses(numOuts, true);
    for (int i = 0; i < numOuts; ++i) outputBuses_[static_cast<size_t>(i)].channels = config.outputBuses[static_cast<size_t>(i)];
    return vst::kResultTrue;
  }
  // If nothing matches, the current buses are left as they were.
  return vst::kResultFalse;
}

vst::tresult IPlugVST3::getBusArrangement(vst::int32 dir, vst::int32 index, vst::SpeakerArrangement& arr) {
  if (dir == vst::kOutput && index >= 0 && index < outputBusCount()) {
    arr = arrangementFor(outputBuses_[static_cast<size_t>(index)].channels);
    return vst::kResultOk;
  }
  // Input arrangements are refused because the component declares no audio inputs.
  return vst::kInvalidArgument;
}

vst::tresult IPlugVST3::canProcessSampleSize(vst::int32 symbolicSampleSize) {
  return symbolicSampleSize == vst::kSample32 || symbolicSampleSize == vst::kSample64 ? vst::kResultTrue : vst::kResultFalse;
}

// A negative latency is reported as 0.
vst::uint32 IPlugVST3::getLatencySamples() { return static_cast<vst::uint32>(std::max(0, GetLatency())); }

vst::tresult IPlugVST3::setupProcessing(vst::ProcessSetup& setup) {
  // An unknown sample size is refused. NaN fails the > 0 test, so a NaN, zero, negative or
  // infinite rate is invalid.
  if (setup.symbolicSampleSize != vst::kSample32 && setup.symbolicSampleSize != vst::kSample64) return vst::kResultFalse;
  if (!(setup.sampleRate > 0.) || !std::isfinite(setup.sampleRate)) return vst::kInvalidArgument;
  try {
    // prepare may throw when it allocates, which is reported as out of memory. The block size
    // becomes whatever prepare returns.
    SetBlockSize(renderer_.prepare(MaxNChannels(kInput), MaxNChannels(kOutput), setup.maxSamplesPerBlock));
  } catch (...) {
    return vst::kOutOfMemory;
  }
  sampleSize_.store(setup.symbolicSampleSize, std::memory_order_relaxed);
  SetSampleRate(setup.sampleRate);
  // The reset runs after the new rate is set, so the plug-in resets at the new rate.
  OnReset();
  return vst::kResultOk;
}

vst::tresult IPlugVST3::setProcessing(vst::TBool state) {
  // Only stopping resets; starting to process keeps the current state.
  if (!state) OnReset();
  return vst::kResultOk;
}

void IPlugVST3::handleParameterChanges(vst::IParameterChanges* changes) {
  if (!changes) return;
  const vst::int32 nQueues = changes->getParameterCount();
  for (vst::int32 q = 0; q < nQueues; ++q) {
    vst::IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const vst::ParamID id = queue->getParameterId();
    const vst::int32 nPoints = queue->getPointCount();
    // A queue with no points carries no value and is skipped.
    if (nPoints <= 0) continue;
    vst::int32 offset = 0;
    vst::ParamValue value = 0.;
    // Ids below NParams() are plug-in parameters with normalized values. kBypassParam and the MIDI
    // controller ids are handled below.
    if (id < static_cast<vst::ParamID>(NParams())) {
      // Every change of a block acts at its start; the last point is the value that holds.
      if (queue->getPoint(nPoints - 1, offset, value) != vst::kResultOk) continue;
      // Only the last point's value is applied, and OnParamChange receives that point's offset.
      GetParam(static_cast<int>(id))->SetNormalized(value);
      OnParamChange(static_cast<int>(id), kHost, offset);
    } else if (id == kBypassParam) {
      // Values of 0.5 and above mean bypassed.
      if (queue->getPoint(nPoints - 1, offset, value) == vst::kResultOk) SetBypassed(value >= 0.5);
    } else if (const int index = MidiControllerMap::indexOf(id); index >= 0 && DoesMIDIIn()) {
      // Controllers are a MIDI stream: every point becomes a message, in order, so a pedal
      // pressed and released inside one block still does both; a repeated value (all notes off
      // is always 0) acts each time. Only a restored value is no message.
      for (vst::int32 p = 0; p < nPoints; ++p) {
        // A point that cannot be read, or one that is not finite, is skipped. Every other point is
        // clamped to 0..1.
        if (queue->getPoint(p, offset, value) != vst::kResultOk || !std::isfinite(value)) continue;
        value = std::clamp(value, 0., 1.);
        // The standing value is stored before the check, so even a restored value updates what
        // midiParamStanding reports.
        midiStanding_[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
        // The first point after each arming, if it comes within the window, is the host returning
        // a saved value. It sets the standing value but sends no message.
        if (takeAsStanding(index)) continue;
        IMidiMsg msg;
        if (MidiControllerMap::toMidi(id, value, offset, msg)) ProcessMidiMsg(msg);
      }
    }
  }
}

// setState calls this so the host's replay of saved controller values that follows is not played
// as MIDI.
void IPlugVST3::armMidiParams() {
  // The start first: an audio thread that sees the new round (acquire) sees this start too.
  midiArmedAtSample_.store(processedSamples_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  midiArmRound_.fetch_add(1, std::memory_order_release);
}

// Each controller keeps the last round it saw. Only the first point per controller in a round can
// count as standing. For example, at 48000 Hz armed at 1000000 samples, a point at 1020000 is
// standing (20000 < 48000) and one at 1100000 sends a message.
bool IPlugVST3::takeAsStanding(int index) {
  const vst::uint32 round = midiArmRound_.load(std::memory_order_acquire);
  vst::uint32& taken = midiArmTaken_[static_cast<size_t>(index)];
  if (taken == round) return false;
  taken = round;
  // About a second at the current rate; the start is a count this thread wrote earlier, so the
  // difference never wraps.
  const double rate = GetSampleRate();
  // A sample rate below 1 gives a window of one sample.
  const vst::uint64 window = rate >= 1. ? static_cast<vst::uint64>(rate) : 1;
  return processedSamples_.load(std::memory_order_relaxed) - midiArmedAtSample_.load(std::memory_order_relaxed) < window;
}

// An id that names no controller reads 0.
double IPlugVST3::midiParamStanding(vst::ParamID id) const {
  const int index = MidiControllerMap::indexOf(id);
  return index < 0 ? 0. : midiStanding_[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void IPlugVST3::setMidiParamStanding(vst::ParamID id, double normalized) {
  const int index = MidiControllerMap::indexOf(id);
  // A non-finite value is ignored and any other value is clamped to 0..1.
  if (index < 0 || !std::isfinite(normalized)) return;
  midiStanding_[static_cast<size_t>(index)].store(std::clamp(normalized, 0., 1.), std::memory_order_relaxed);
}

void IPlugVST3::handleEvents(vst::IEventList* events) {
  // No events are taken unless the plug-in takes MIDI and the host has the event bus active.
  if (!events || !DoesMIDIIn() || !eventInputActive_.load(std::memory_order_relaxed)) return;
  const vst::int32 n = events->getEventCount();
  for (vst::int32 i = 0; i < n; ++i) {
    vst::Event e;
    // Only events on bus 0 are taken; an event that cannot be read is skipped.
    if (events->getEvent(i, e) != vst::kResultOk || e.busIndex != 0) continue;
    IMidiMsg msg;
    // Outside MIDI's channels and keys an event names no note we could play.
    auto outside = [](int channel, int pitch) { return channel < 0 || channel > 15 || pitch < 0 || pitch > 127; };
    switch (e.type) {
      case vst::Event::kNoteOnEvent:
        if (outside(e.noteOn.channel, e.noteOn.pitch)) continue;
        msg = IMidiMsg::noteOn(e.noteOn.channel, e.noteOn.pitch, e.noteOn.velocity, e.sampleOffset);
        break;
      case vst::Event::kNoteOffEvent:
        if (outside(e.noteOff.channel, e.noteOff.pitch)) continue;
        msg = IMidiMsg::noteOff(e.noteOff.channel, e.noteOff.pitch, e.sampleOffset);
        break;
      case vst::Event::kPolyPressureEvent:
        if (outside(e.polyPressure.channel, e.polyPressure.pitch)) continue;
        msg = IMidiMsg::polyPressure(e.polyPressure.channel, e.polyPressure.pitch, e.polyPressure.pressure, e.sampleOffset);
        break;
      // Every other event type is dropped.
      default:
        continue;
    }
    // Messages go on one at a time, in the list's order, each with its own sample offset.
    ProcessMidiMsg(msg);
  }
}

// Host buffers are laid out channel after channel across the buses: with buses of 2 and 2
// channels, bus 0 fills channels 0-1 and bus 1 fills 2-3. A channel with no host buffer is null
// and marked disconnected.
void IPlugVST3::updateConnections(vst::ProcessData& data, float** outs32, double** outs64) {
  const bool is64 = data.symbolicSampleSize == vst::kSample64;
  // The count is capped at kMaxChannels, the size of the pointer arrays.
  const int nChannels = std::min(MaxNChannels(kOutput), kMaxChannels);
  // Every pointer of both widths is cleared first, so the unused width is all null.
  for (int c = 0; c < nChannels; ++c) outs32[c] = nullptr, outs64[c] = nullptr;
  int first = 0;
  const int nBuses = outputBusCount();
  for (int b = 0; b < nBuses; ++b) {
    const AudioBus& bus = outputBuses_[static_cast<size_t>(b)];
    // A host may pass fewer buses than are declared; the missing ones get no buffers.
    const bool present = data.outputs && b < data.numOutputs;
    vst::AudioBusBuffers* host = present ? &data.outputs[b] : nullptr;
    const bool active = bus.active.load(std::memory_order_relaxed);
    for (int c = 0; c < bus.channels && first + c < nChannels; ++c) {
      void* ptr = nullptr;
      if (host && c < host->numChannels) {
        ptr = is64 ? static_cast<void*>(host->channelBuffers64 ? host->channelBuffers64[c] : nullptr)
                   : static_cast<void*>(host->channelBuffers32 ? host->channelBuffers32[c] : nullptr);
      }
      // The bus is zeroed and then nulled, so the renderer writes nothing to it.
      if (ptr && data.numSamples > 0 && !active) {
        // A buffer handed for an inactive bus still leaves as silence.
        if (is64) std::fill_n(static_cast<double*>(ptr), data.numSamples, 0.);
        else std::fill_n(static_cast<float*>(ptr), data.numSamples, 0.f);
        ptr = nullptr;
      }
      const int ch = first + c;
      SetChannelConnected(kOutput, ch, ptr != nullptr);
      if (is64) outs64[ch] = static_cast<double*>(ptr);
      else outs32[ch] = static_cast<float*>(ptr);
    }
    // Silence flags are cleared, since the plug-in wrote every buffer it was given.
    if (host) host->silenceFlags = 0;
    // first advances by the declared channel count even for a bus the host left out, so each bus
    // keeps fixed channel indices.
    first += bus.channels;
  }
  // Channels past the declared buses are disconnected.
  for (int c = first; c < nChannels; ++c) SetChannelConnected(kOutput, c, false);
}

vst::tresult IPlugVST3::process(vst::ProcessData& data) {
  try {
    // Parameter changes are applied before events, so a controller or bypass change in a block
    // acts before that block's notes.
    handleParameterChanges(data.inputParameterChanges);
    handleEvents(data.inputEvents);
    const int nFrames = data.numSamples;
    // Zero frames still apply the changes above but render nothing.
    if (nFrames <= 0) return vst::kResultOk;  // a parameter flush
    if (data.symbolicSampleSize != vst::kSample32 && data.symbolicSampleSize != vst::kSample64) return vst::kInvalidArgument;
    // Audio time for the hidden parameters' arming; bypassed blocks pass time too.
    processedSamples_.store(processedSamples_.load(std::memory_order_relaxed) + static_cast<vst::uint64>(nFrames),
                            std::memory_order_relaxed);
    const bool is64 = data.symbolicSampleSize == vst::kSample64;
    updateConnections(data, outs32_.data(), outs64_.data());
    // When bypassed, every connected output is zeroed and the renderer is skipped; the sample
    // counter above still advanced.
    if (GetBypassed()) {
      for (int c = 0; c < MaxNChannels(kOutput) && c < kMaxChannels; ++c) {
        if (is64 && outs64_[static_cast<size_t>(c)]) std::fill_n(outs64_[static_cast<size_t>(c)], nFrames, 0.);
        if (!is64 && outs32_[static_cast<size_t>(c)]) std::fill_n(outs32_[static_cast<size_t>(c)], nFrames, 0.f);
      }
      return vst::kResultOk;
    }
    // Exactly one of the two pointer arrays is passed, matching the block's sample size.
    renderer_.render(*this, is64 ? nullptr : outs32_.data(), is64 ? outs64_.data() : nullptr, nFrames);
    return vst::kResultOk;
  } catch (...) {
    // No exception crosses into the host; any throw is reported as an internal error.
    return vst::kInternalError;
  }
}

vst::uint32 IPlugVST3::getTailSamples() { return GetTailSize(); }

// ---- IMidiMapping, IInfoListener ------------------------------------------------------------------

vst::tresult IPlugVST3::getMidiControllerAssignment(vst::int32 busIndex, vst::int16 channel, vst::int16 midiControllerNumber,
                                                    vst::ParamID& id) {
  // Assignments are given only for bus 0, and only for a plug-in that takes MIDI.
  if (!DoesMIDIIn() || busIndex != 0) return vst::kResultFalse;
  uint32_t mapped = 0;
  // A channel and controller with no mapped id give false, and id is left unchanged.
  if (!MidiControllerMap::paramFor(channel, midiControllerNumber, mapped)) return vst::kResultFalse;
  id = mapped;
  return vst::kResultTrue;
}

vst::tresult IPlugVST3::setChannelContextInfos(vst::IAttributeList* list) {
  if (!list) return vst::kResultFalse;
  try {
    // The tick lock keeps the track name from changing while a tick runs.
    std::lock_guard<std::recursive_mutex> tick(tickLock());
    // Read the name into a full String128 whether or not the host sent its length.
    vst::String128 name{};
    // The buffer size is passed in bytes, so the whole String128 can be filled.
    if (list->getString(vst::kChannelNameKey, name, sizeof name) == vst::kResultOk) {
      name[127] = 0;
      char utf8[512];
      vst::toUtf8(name, 128, utf8, sizeof utf8);
      SetTrackName(utf8);
    }
  } catch (...) {
    return vst::kInternalError;
  }
  // The call succeeds even when the list holds no name.
  return vst::kResultTrue;
}

// ---- Controller side, view, editor requests --------------------------------------------------------

void IPlugVST3::setComponentHandler(vst::IComponentHandler* handler) {
  // The idle worker may be delivering editor requests through the old handler.
  std::lock_guard<std::recursive_mutex> tick(tickLock());
  // Setting the same handler again returns early, leaving its references as they were.
  if (handler == handler_) return;
  // handler2_ holds its own reference from queryInterface, so both old references are released.
  if (handler2_) handler2_->release();
  if (handler_) handler_->release();
  handler_ = handler;
  handler2_ = nullptr;
  if (handler_) {
    handler_->addRef();
    void* obj = nullptr;
    // IComponentHandler2 is optional; without it, group edits and setDirty are skipped.
    if (handler_->queryInterface(vst::IComponentHandler2::iid.bytes, &obj) == vst::kResultOk && obj) {
      handler2_ = static_cast<vst::IComponentHandler2*>(obj);
    }
  }
}

vst::IPlugView* IPlugVST3::createView(const char* name) {
  // Only the editor view name gets a view, and only when CanOpenWindow() allows it.
  if (!CanOpenWindow() || !name || std::strcmp(name, vst::kEditorViewName) != 0) return nullptr;
  try {
    // The view is built outside the lock. view_ is set under it because the idle tick reads view_
    // when it delivers resizes.
    auto* view = new Vst3View(*this);
    std::lock_guard<std::recursive_mutex> tick(tickLock());
    view_ = view;
    return view;
  } catch (...) {
    return nullptr;
  }
}

void IPlugVST3::viewGone(Vst3View* view) {
  // Only the current view clears view_, so an older view going away does not clear a newer one.
  if (view_ == view) view_ = nullptr;
}

int IPlugVST3::hostParameterCount() const {
  // The host sees the plug-in's parameters, then the bypass parameter, then the MIDI controller
  // parameters when MIDI is taken.
  return NParams() + 1 + (DoesMIDIIn() ? MidiControllerMap::kCount : 0);
}

void IPlugVST3::beforeIdle() { deliverEditorRequests(); }

void IPlugVST3::MarkHostStateDirty() {
  // Only IComponentHandler2 can say so; a host that offers only the first handler is not told.
  if (handler2_) handler2_->setDirty(1);
}

// The queue is drained on every tick. A request whose handler or view is missing is still popped,
// so it is dropped rather than left waiting.
void IPlugVST3::deliverEditorRequests() {
  EditorRequest r;
  while (editorRequests().pop(r)) {
    switch (r.kind) {
      case EditorRequest::kBeginEdit:
        if (handler_) handler_->beginEdit(static_cast<vst::ParamID>(r.paramIdx));
        break;
      case EditorRequest::kValue:
        if (handler_) handler_->performEdit(static_cast<vst::ParamID>(r.paramIdx), r.normalized);
        break;
      case EditorRequest::kEndEdit:
        if (handler_) handler_->endEdit(static_cast<vst::ParamID>(r.paramIdx));
        break;
      case EditorRequest::kBeginGroup:
        if (handler2_) handler2_->startGroupEdit();
        break;
      case EditorRequest::kEndGroup:
        if (handler2_) handler2_->finishGroupEdit();
        break;
      case EditorRequest::kResize:
        if (view_) view_->requestResize(r.width, r.height);
        break;
    }
  }
}

}  // namespace iplug

// Vst3Instance: the host's calls in the host's order.
#include "tools/host/vst3/Vst3Instance.h"

#include <algorithm>

#include "abi/vst3/ProcessContextRequirements.h"
#include "tools/host/vst3/MemoryStream.h"

namespace qhost {

// Each early return destroys inst; its destructor releases only the interfaces already obtained,
// and terminate does nothing because initialize was never called.
std::unique_ptr<Vst3Instance> Vst3Instance::create(Vst3Module& module, int classIndex, std::string& error) {
  std::unique_ptr<Vst3Instance> inst(new Vst3Instance());
  vst::tresult r = vst::kResultFalse;
  inst->component_ = static_cast<vst::IComponent*>(module.createInstance(classIndex, vst::IComponent::iid, &r));
  if (!inst->component_) {
    error = "createInstance failed (" + std::to_string(r) + ")";
    return nullptr;
  }
  void* obj = nullptr;
  // obj comes back with an added reference, which the destructor releases.
  if (inst->component_->queryInterface(vst::IAudioProcessor::iid.bytes, &obj) != vst::kResultOk) {
    error = "no IAudioProcessor";
    return nullptr;
  }
  inst->processor_ = static_cast<vst::IAudioProcessor*>(obj);
  vst::TUID controllerCid{};
  // kResultOk means the component names a separate controller class, which is refused; any other
  // result is taken as no separate controller.
  if (inst->component_->getControllerClassId(controllerCid) == vst::kResultOk) {
    error = "separate controller classes are not supported by this host";
    return nullptr;
  }
  // The controller is queried on the component itself, so all three pointers are interfaces of one
  // plug-in object, each holding its own reference.
  if (inst->component_->queryInterface(vst::IEditController::iid.bytes, &obj) != vst::kResultOk) {
    error = "no IEditController on the component";
    return nullptr;
  }
  inst->controller_ = static_cast<vst::IEditController*>(obj);
  // Buffers start at 1024 frames per call; process() refuses longer blocks until reserveFrames is
  // called with more.
  inst->reserveFrames(1024);
  return inst;
}

Vst3Instance::~Vst3Instance() {
  // Teardown reverses set-up: processing off, deactivation, terminate, then the three interface
  // references.
  if (processing_ || active_) stop();
  terminate();
  if (controller_) controller_->release();
  if (processor_) processor_->release();
  if (component_) component_->release();
}

bool Vst3Instance::initialize(vst::FUnknown* context) {
  if (component_->initialize(context) != vst::kResultOk) return false;
  initialized_ = true;
  // Single component: the controller is the same object; hosts initialise it once.
  controller_->setComponentHandler(&handler_);
  return true;
}

void Vst3Instance::terminate() {
  // The flag makes a second call, such as the destructor's after an explicit terminate, a no-op.
  if (!initialized_) return;
  initialized_ = false;
  controller_->setComponentHandler(nullptr);
  component_->terminate();
}

bool Vst3Instance::processContextRequirements(vst::uint32& flags) const {
  void* obj = nullptr;
  // The requirements interface is released right after reading the flags, so no reference is kept.
  if (processor_->queryInterface(vst::IProcessContextRequirements::iid.bytes, &obj) != vst::kResultOk || !obj) return false;
  auto* requirements = static_cast<vst::IProcessContextRequirements*>(obj);
  flags = requirements->getProcessContextRequirements();
  requirements->release();
  return true;
}

bool Vst3Instance::useOutputBuses(int n) {
  // Example: n = 5 becomes 3 and n = 0 becomes 1, so one to kMaxBuses stereo buses are requested.
  n = std::clamp(n, 1, kMaxBuses);
  std::vector<vst::SpeakerArrangement> outs(static_cast<size_t>(n), vst::SpeakerArr::kStereo);
  // No input buses are arranged, and only kResultTrue counts as acceptance.
  if (processor_->setBusArrangements(nullptr, 0, outs.data(), n) != vst::kResultTrue) return false;
  const int declared = component_->getBusCount(vst::kAudio, vst::kOutput);
  // Every declared output bus is set explicitly: with n = 2 and four declared buses, 0 and 1 are
  // activated and 2 and 3 deactivated.
  for (int i = 0; i < declared; ++i) component_->activateBus(vst::kAudio, vst::kOutput, i, i < n ? 1 : 0);
  // Event input bus 0 is activated whatever the arrangement, and its result is not checked.
  component_->activateBus(vst::kEvent, vst::kInput, 0, 1);
  busesInUse_ = n;
  return true;
}

std::string Vst3Instance::outputBusName(int index) const {
  vst::BusInfo info{};
  if (component_->getBusInfo(vst::kAudio, vst::kOutput, index, info) != vst::kResultOk) return {};
  char utf8[512];
  // At most 128 UTF-16 units of the bus name are converted into the 512-byte buffer.
  vst::toUtf8(info.name, 128, utf8, sizeof utf8);
  return utf8;
}

bool Vst3Instance::setup(double sampleRate, int maxBlock, bool use64) {
  vst::ProcessSetup s{vst::kRealtime, use64 ? vst::kSample64 : vst::kSample32, maxBlock, sampleRate};
  // The sample size is checked first, so an unsupported size fails without setupProcessing being
  // called.
  if (processor_->canProcessSampleSize(s.symbolicSampleSize) != vst::kResultTrue) return false;
  if (processor_->setupProcessing(s) != vst::kResultOk) return false;
  // use64_ changes only after success, so after a failed set-up process() keeps the previous
  // sample size.
  use64_ = use64;
  return true;
}

bool Vst3Instance::start() {
  if (component_->setActive(1) != vst::kResultOk) return false;
  active_ = true;
  // The result of setProcessing is not checked; processing_ is set anyway, so stop() sends
  // setProcessing(0).
  processor_->setProcessing(1);
  processing_ = true;
  return true;
}

void Vst3Instance::stop() {
  // Processing is switched off before deactivation; each flag is cleared even when its call was
  // skipped.
  if (processing_) processor_->setProcessing(0);
  processing_ = false;
  if (active_) component_->setActive(0);
  active_ = false;
}

void Vst3Instance::reserveFrames(int frames) {
  frames_ = std::max(frames, 1);
  // One contiguous block per sample size, bus-major: channel c of bus b starts at (b*2 + c) *
  // frames, so with 1024 frames bus 1's right channel starts at element 3072.
  buf32_.assign(static_cast<size_t>(kMaxBuses) * 2 * frames_, 0.f);
  buf64_.assign(static_cast<size_t>(kMaxBuses) * 2 * frames_, 0.);
  for (int b = 0; b < kMaxBuses; ++b) {
    for (int c = 0; c < 2; ++c) {
      ptr32_[b][c] = buf32_.data() + static_cast<size_t>(b * 2 + c) * frames_;
      ptr64_[b][c] = buf64_.data() + static_cast<size_t>(b * 2 + c) * frames_;
    }
  }
}

void Vst3Instance::fillOutputs(double value) {
  // Both buffer sets are filled, whichever sample size is in use.
  std::fill(buf32_.begin(), buf32_.end(), static_cast<float>(value));
  std::fill(buf64_.begin(), buf64_.end(), value);
}

vst::tresult Vst3Instance::process(int nFrames) { return processWithBuses(nFrames, busesInUse_); }

vst::tresult Vst3Instance::processWithBuses(int nFrames, int hostBuses) {
  // Blocks longer than the frames reserved by reserveFrames are refused before the plug-in is
  // called.
  if (nFrames > frames_) return vst::kInvalidArgument;
  // Bus structs past hostBuses keep what earlier calls set, but the plug-in only sees the first
  // numOutputs of them.
  hostBuses = std::clamp(hostBuses, 0, kMaxBuses);
  for (int b = 0; b < hostBuses; ++b) {
    buses_[b].numChannels = 2;
    buses_[b].silenceFlags = 0;
    if (use64_) buses_[b].channelBuffers64 = ptr64_[b];
    else buses_[b].channelBuffers32 = ptr32_[b];
  }
  vst::ProcessData data{};
  data.processMode = vst::kRealtime;
  data.symbolicSampleSize = use64_ ? vst::kSample64 : vst::kSample32;
  data.numSamples = nFrames;
  data.numInputs = 0;
  data.numOutputs = hostBuses;
  data.inputs = nullptr;
  // With hostBuses = 0 the plug-in sees numOutputs 0 and a null outputs pointer.
  data.outputs = hostBuses > 0 ? buses_ : nullptr;
  data.inputParameterChanges = &changes_;
  data.inputEvents = &events_;
  const vst::tresult r = processor_->process(data);
  // Both lists are cleared after every call, whatever the result, so each block delivers only what
  // was added since the previous process().
  events_.clear();
  changes_.clear();
  return r;
}

double Vst3Instance::out(int bus, int channel, int frame) const {
  // No bounds checks: bus must be below kMaxBuses, channel below 2 and frame below the reserved
  // frame count.
  return use64_ ? ptr64_[bus][channel][frame] : static_cast<double>(ptr32_[bus][channel][frame]);
}

bool Vst3Instance::getState(std::vector<uint8_t>& bytes) {
  MemoryStream stream;
  stream.maxChunk = 1000;  // odd piece sizes, as some hosts' streams have
  const bool ok = component_->getState(&stream) == vst::kResultOk;
  // bytes receives whatever was written even when getState fails; the return value reports only
  // the getState result.
  bytes = stream.bytes;
  return ok;
}

vst::tresult Vst3Instance::setState(const std::vector<uint8_t>& bytes, size_t prefix, size_t suffix, vst::int64* positionAfter) {
  MemoryStream stream;
  stream.maxChunk = 777;
  // Filler bytes surround the state and the stream starts at the state, so a plug-in that seeks to
  // the start or reads to the end meets the filler; with prefix 4 and 100 state bytes the state
  // spans positions 4 to 104.
  stream.bytes.assign(prefix, 0xA5);
  stream.bytes.insert(stream.bytes.end(), bytes.begin(), bytes.end());
  stream.bytes.insert(stream.bytes.end(), suffix, 0x5A);
  stream.position = static_cast<vst::int64>(prefix);
  const vst::tresult r = component_->setState(&stream);
  if (r == vst::kResultOk) {
    // Hosts then hand the same data to the controller, which in simple mode ignores it.
    MemoryStream again;
    // The controller's stream holds the state alone, starts at position 0 and keeps the default
    // chunk size; its result is ignored.
    again.bytes = bytes;
    controller_->setComponentState(&again);
  }
  // Reports where the component left the padded stream: with prefix 4 and all 100 state bytes
  // read, 104.
  if (positionAfter) *positionAfter = stream.position;
  return r;
}

int Vst3Instance::parameterCount() const { return controller_->getParameterCount(); }

bool Vst3Instance::parameterInfo(int index, vst::ParameterInfo& info) const {
  return controller_->getParameterInfo(index, info) == vst::kResultOk;
}

double Vst3Instance::getParamNormalized(vst::ParamID id) const { return controller_->getParamNormalized(id); }

vst::tresult Vst3Instance::setParamNormalized(vst::ParamID id, double value) {
  return controller_->setParamNormalized(id, value);
}

}  // namespace qhost

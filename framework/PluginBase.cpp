// PluginBase: parameter plumbing, default hooks, editor-to-host queueing and the idle tick.
#include "framework/PluginBase.h"

#include <algorithm>
#include <cstring>

#include "framework/HostLookup.h"

namespace iplug {

// Each parameter starts as a default IParam, to be defined by the plug-in's Init* calls. A null
// channel-IO string is parsed as empty.
PluginBase::PluginBase(const InstanceInfo& info, const Config& config)
    : info_(info),
      config_(config),
      ioConfigs_(parseChannelIO(config.channelIOStr ? config.channelIOStr : "")),
      editorRequests_(config.nParams),
      editorWidth_(config.plugWidth),
      editorHeight_(config.plugHeight),
      minWidth_(config.plugMinWidth),
      maxWidth_(config.plugMaxWidth),
      minHeight_(config.plugMinHeight),
      maxHeight_(config.plugMaxHeight) {
  // A negative nParams reserves nothing and creates no parameters.
  params_.reserve(static_cast<size_t>(std::max(0, config.nParams)));
  for (int i = 0; i < config.nParams; ++i) params_.push_back(std::make_unique<IParam>());
}

PluginBase::~PluginBase() = default;

IParam* PluginBase::GetParam(int idx) {
  return idx >= 0 && idx < NParams() ? params_[static_cast<size_t>(idx)].get() : nullptr;
}

const IParam* PluginBase::GetParam(int idx) const {
  return idx >= 0 && idx < NParams() ? params_[static_cast<size_t>(idx)].get() : nullptr;
}

bool PluginBase::SerializeParams(IByteChunk& chunk) const {
  for (const auto& p : params_) {
    const double v = p->Value();
    const int before = chunk.Size();
    // Put returns the new size. A refused append leaves the size unchanged, which this comparison
    // catches.
    if (chunk.Put(&v) != before + static_cast<int>(sizeof v)) return false;
  }
  return true;
}

int PluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
  // The whole span of 8-byte doubles is checked up front, in long long so the sum cannot overflow.
  // Either every parameter is set or none is, and the reads below cannot fail.
  if (startPos < 0 || static_cast<long long>(startPos) + 8LL * NParams() > chunk.Size()) return -1;
  int pos = startPos;
  for (const auto& p : params_) {
    double v = 0.;
    pos = chunk.Get(&v, pos);
    p->Set(v);
  }
  // Runs only after every value is in place, so each OnParamChange sees the complete restored set.
  OnParamReset(kPresetRecall);
  return pos;
}

void PluginBase::OnParamReset(EParamSource source) {
  for (int i = 0; i < NParams(); ++i) OnParamChange(i, source, -1);
}

void PluginBase::OnParamChange(int, EParamSource, int) {}

void PluginBase::OnParamChangeUI(int, EParamSource) {}

void PluginBase::ProcessBlock(sample**, sample** outputs, int nFrames) {
  const int n = MaxNChannels(kOutput);
  for (int c = 0; c < n; ++c) {
    // A null output array or a null channel is skipped rather than written.
    if (outputs && outputs[c]) std::fill(outputs[c], outputs[c] + nFrames, 0.);
  }
}

void PluginBase::ProcessMidiMsg(const IMidiMsg&) {}

void PluginBase::ProcessNoteChoke(int channel, int key) {
  // The choke arrives as a note-off with velocity 0 at offset 0.
  ProcessMidiMsg(IMidiMsg::noteOff(channel, key, 0));
}

bool PluginBase::SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }

int PluginBase::UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

void PluginBase::GetBusName(ERoute direction, int busIdx, int nBuses, WDL_String& name) const {
  const char* base = direction == kInput ? "Input" : "Output";
  if (nBuses <= 1) {
    name.Set(base);
  } else {
    // busIdx is 0-based, so bus 1 of 3 is named "Output 2".
    name.SetFormatted(64, "%s %d", base, busIdx + 1);
  }
}

void* PluginBase::OpenWindow(void*) { return nullptr; }

bool PluginBase::ConstrainEditorResize(int& width, int& height) const {
  // Swapped minimum and maximum values are tolerated by ordering each pair before clipping.
  const int w = std::clamp(width, std::min(minWidth_, maxWidth_), std::max(minWidth_, maxWidth_));
  const int h = std::clamp(height, std::min(minHeight_, maxHeight_), std::max(minHeight_, maxHeight_));
  const bool unchanged = w == width && h == height;
  width = w;
  height = h;
  return unchanged;
}

void PluginBase::BeginInformHostOfParamChange(int paramIdx) {
  EditorRequest r;
  r.kind = EditorRequest::kBeginEdit;
  r.paramIdx = paramIdx;
  // Only queued here; the wrapper passes it to the host later.
  editorRequests_.push(r);
}

void PluginBase::EndInformHostOfParamChange(int paramIdx) {
  EditorRequest r;
  r.kind = EditorRequest::kEndEdit;
  r.paramIdx = paramIdx;
  editorRequests_.push(r);
}

void PluginBase::SendParameterValueFromUI(int paramIdx, double normalized) {
  IParam* p = GetParam(paramIdx);
  if (!p) return;
  // Set first so that the host receives the constrained value. On a stepped 0..10 parameter, 0.33
  // becomes 3.3, rounds to 3, and 0.3 is queued.
  p->SetNormalized(normalized);
  EditorRequest r;
  r.kind = EditorRequest::kValue;
  r.paramIdx = paramIdx;
  r.normalized = p->GetNormalized();
  editorRequests_.push(r);
  OnParamChange(paramIdx, kUI, -1);
  OnParamChangeUI(paramIdx, kUI);
}

void PluginBase::DirtyParametersFromUI() {
  EditorRequest group;
  group.kind = EditorRequest::kBeginGroup;
  // The end-group is queued only if the begin-group was. A parameter whose begin-edit is refused
  // gets no value or end-edit, so no gesture is opened without being closed.
  const bool grouped = editorRequests_.push(group);
  for (int i = 0; i < NParams(); ++i) {
    EditorRequest r;
    r.paramIdx = i;
    r.kind = EditorRequest::kBeginEdit;
    if (!editorRequests_.push(r)) continue;
    r.kind = EditorRequest::kValue;
    r.normalized = params_[static_cast<size_t>(i)]->GetNormalized();
    editorRequests_.push(r);
    r.kind = EditorRequest::kEndEdit;
    editorRequests_.push(r);
  }
  if (grouped) {
    group.kind = EditorRequest::kEndGroup;
    editorRequests_.push(group);
  }
}

bool PluginBase::EditorResizeFromUI(int width, int height, bool needsPlatformResize) {
  // Without platform resizing, the editor's own size is taken at once.
  if (!needsPlatformResize) {
    SetEditorSize(width, height);
    return true;
  }
  // The editor size stays the size of the host's window until the host says it has resized it
  // (VST3 onSize, CLAP set_size): a VST3 host reads the view's size while it handles the
  // request and takes a size it already sees as nothing to do.
  if (width != GetEditorWidth() || height != GetEditorHeight()) queueEditorResize(width, height);
  return true;
}

void PluginBase::queueEditorResize(int width, int height) {
  EditorRequest r;
  r.kind = EditorRequest::kResize;
  r.width = width;
  r.height = height;
  editorRequests_.push(r);
}

void PluginBase::SetEditorSize(int width, int height) {
  editorWidth_.store(width, std::memory_order_relaxed);
  editorHeight_.store(height, std::memory_order_relaxed);
}

void PluginBase::HostSetEditorSize(int width, int height) {
  SetEditorSize(width, height);
  // Width and height are packed into one atomic, width in the high 32 bits, so a reader never
  // mixes two calls. For example, 800x600 is stored as (800 << 32) | 600.
  hostSaidSize_.store((static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height),
                      std::memory_order_relaxed);
  // The release increment follows the size store. The acquire load in TakeHostSaidEditorSize then
  // sees at least this size.
  hostSaidCount_.fetch_add(1, std::memory_order_release);
}

bool PluginBase::TakeHostSaidEditorSize(uint32_t& seen, int& width, int& height) const {
  const uint32_t count = hostSaidCount_.load(std::memory_order_acquire);
  // Each reader keeps its own count, so several readers can each learn of the same size.
  if (count == seen) return false;
  seen = count;
  const uint64_t size = hostSaidSize_.load(std::memory_order_relaxed);
  width = static_cast<int>(static_cast<uint32_t>(size >> 32));
  height = static_cast<int>(static_cast<uint32_t>(size));
  return true;
}

void PluginBase::SetSizeConstraints(int minW, int maxW, int minH, int maxH) {
  minWidth_ = minW;
  maxWidth_ = maxW;
  minHeight_ = minH;
  maxHeight_ = maxH;
}

void PluginBase::SetHost(const char* name) {
  {
    std::lock_guard<std::mutex> hold(namesLock_);
    // The stored name is cut at 255 bytes. The lock is needed because readers may be on other
    // threads.
    hostName_ = name ? std::string(name, strnlen(name, 255)) : std::string();
  }
  host_.store(LookUpHost(name), std::memory_order_relaxed);
}

void PluginBase::GetHostName(WDL_String& name) const {
  std::lock_guard<std::mutex> hold(namesLock_);
  name.Set(hostName_.c_str());
}

void PluginBase::GetTrackName(WDL_String& name) const {
  std::lock_guard<std::mutex> hold(namesLock_);
  name.Set(trackName_.c_str());
}

void PluginBase::SetTrackName(const char* utf8) {
  std::lock_guard<std::mutex> hold(namesLock_);
  trackName_ = utf8 ? utf8 : "";
}

bool PluginBase::IsChannelConnected(ERoute direction, int channel) const {
  // Channels outside 0..kMaxChannels-1 read as not connected, and writes to them are ignored.
  if (channel < 0 || channel >= kMaxChannels) return false;
  const auto& flags = direction == kInput ? inputConnected_ : outputConnected_;
  return flags[static_cast<size_t>(channel)].load(std::memory_order_relaxed);
}

void PluginBase::SetChannelConnected(ERoute direction, int channel, bool connected) {
  if (channel < 0 || channel >= kMaxChannels) return;
  auto& flags = direction == kInput ? inputConnected_ : outputConnected_;
  flags[static_cast<size_t>(channel)].store(connected, std::memory_order_relaxed);
}

int PluginBase::MaxNChannels(ERoute direction) const { return maxChannels(ioConfigs_, direction); }

int PluginBase::MaxNBuses(ERoute direction) const { return maxBuses(ioConfigs_, direction); }

void PluginBase::idleTick() {
  // Queued editor requests go to the host before the plug-in's OnIdle runs on the same tick.
  beforeIdle();
  OnIdle();
}

}  // namespace iplug

// IPlugCLAP: the plug-in record, its life cycle, the audio path and the idle tick.
#include "framework/clap/IPlugCLAP.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/IdleService.h"
#include "framework/clap/ClapEventInput.h"
#include "framework/clap/ClapHostLog.h"
#include "framework/clap/ClapGuard.h"

namespace iplug {

IPlugCLAP::IPlugCLAP(const InstanceInfo& info, const Config& config)
    : PluginBase(info, config), host_(static_cast<const clap_host*>(info.host)) {
  plugin_.desc = static_cast<const clap_plugin_descriptor*>(info.descriptor);
  plugin_.plugin_data = this;
  plugin_.init = [](const clap_plugin* p) {
    return clapGuarded(false, [&] { return from(p)->clapInit(); });
  };
  plugin_.destroy = [](const clap_plugin* p) { clapGuardedVoid([&] { from(p)->clapDestroy(); }); };
  plugin_.activate = [](const clap_plugin* p, double rate, std::uint32_t minFrames,
                        std::uint32_t maxFrames) {
    return clapGuarded(false, [&] { return from(p)->clapActivate(rate, minFrames, maxFrames); });
  };
  plugin_.deactivate = [](const clap_plugin* p) {
    clapGuardedVoid([&] { from(p)->clapDeactivate(); });
  };
  plugin_.start_processing = [](const clap_plugin* p) {
    IPlugCLAP* self = from(p);
    if (!self->active_.load()) return false;
    self->processing_.store(true);
    return true;
  };
  plugin_.stop_processing = [](const clap_plugin* p) { from(p)->processing_.store(false); };
  plugin_.reset = [](const clap_plugin* p) { clapGuardedVoid([&] { from(p)->OnReset(); }); };
  plugin_.process = [](const clap_plugin* p, const clap_process* process) {
    return from(p)->clapProcess(process);
  };
  plugin_.get_extension = [](const clap_plugin* p, const char* id) {
    return clapGuarded<const void*>(nullptr, [&] { return from(p)->clapExtension(id); });
  };
  plugin_.on_main_thread = [](const clap_plugin* p) {
    clapGuardedVoid([&] { from(p)->clapOnMainThread(); });
  };
  if (host_ != nullptr) SetHost(host_->name);
  // Start with Main only: hosts that never choose a configuration should not pay for the
  // memory-free render the extra buses carry.
  for (std::size_t i = 0; i < IOConfigs().size(); ++i) {
    if (IOConfigs()[i].nBuses(kOutput) == 1) {
      selectedConfig_.store(static_cast<int>(i));
      break;
    }
  }
}

IPlugCLAP::~IPlugCLAP() {
  // Normally done by destroy; a plug-in deleted another way must still not be ticked.
  IdleService::instance().leave(this);
  pacer_.stop();
}

IPlugCLAP* IPlugCLAP::from(const clap_plugin* plugin) {
  return static_cast<IPlugCLAP*>(plugin->plugin_data);
}

template <typename T>
const T* IPlugCLAP::hostExtension(const char* id) const {
  if (host_ == nullptr || host_->get_extension == nullptr) return nullptr;
  return static_cast<const T*>(host_->get_extension(host_, id));
}

bool IPlugCLAP::clapInit() {
  if (inited_) return true;
  inited_ = true;
  // The instance joins the idle service only now that its constructor has finished, so no
  // tick ever sees a half-built plug-in.
  IdleService& idle = IdleService::instance();
  idle.join(this);
  // Failures the user must hear of (the memory cannot be saved, a file was set aside) go to
  // the host's log when it keeps one.
  clapHostLogJoin(host_);
  const auto* timer = hostExtension<clap_host_timer_support>(CLAP_EXT_TIMER_SUPPORT);
  clap_id id = CLAP_INVALID_ID;
  if (timer != nullptr && timer->register_timer != nullptr &&
      timer->register_timer(host_, IDLE_TIMER_RATE, &id)) {
    timerId_ = id;
  } else if (host_ != nullptr && host_->request_callback != nullptr) {
    pacer_.start(host_, IDLE_TIMER_RATE);
  }
  if (timerId_ != CLAP_INVALID_ID || pacer_.running()) {
    idle.addHostLoop(this);
    hostLoopAdded_ = true;
  }
  // Otherwise the host gives us no way back to its main thread, and the module's own idle
  // worker ticks this instance.
  return true;
}

void IPlugCLAP::clapDestroy() {
  // Leave the idle service first: a tick in progress finishes, and none starts afterwards.
  IdleService::instance().leave(this);
  pacer_.stop();
  if (timerId_ != CLAP_INVALID_ID) {
    const auto* timer = hostExtension<clap_host_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    if (timer != nullptr && timer->unregister_timer != nullptr)
      timer->unregister_timer(host_, timerId_);
    timerId_ = CLAP_INVALID_ID;
  }
  if (guiCreated_) guiDestroy();
  if (inited_) clapHostLogLeave(host_);
  void (*onDestroyed)() = onDestroyed_;
  delete this;
  if (onDestroyed != nullptr) onDestroyed();
}

bool IPlugCLAP::clapActivate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
  (void)minFrames;
  if (active_.load() || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
  const int channels = MaxNChannels(kOutput);
  const int block = renderer_.prepare(0, channels,
      static_cast<int>(std::min<std::uint32_t>(maxFrames, BlockRenderer::kMaxBlock)));
  floatOut_.assign(static_cast<std::size_t>(channels), nullptr);
  hostDouble_.assign(static_cast<std::size_t>(channels), nullptr);
  SetSampleRate(sampleRate);
  SetBlockSize(block);
  OnParamReset(kReset);
  OnReset();
  active_.store(true);
  return true;
}

void IPlugCLAP::clapDeactivate() {
  processing_.store(false);
  active_.store(false);
}

const void* IPlugCLAP::clapExtension(const char* id) const {
  if (id == nullptr) return nullptr;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS_CONFIG) == 0) return &kPortsConfig;
  if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePorts;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return DoesStateChunks() ? &kState : nullptr;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return HasUI() ? &kGui : nullptr;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimer;
  return nullptr;
}

void IPlugCLAP::clapOnMainThread() {
  pacer_.answered();
  tickFromHost();
}

void IPlugCLAP::tickFromHost() {
  // pump ticks every due instance of this module that a host drives, under the timer lock.
  IdleService::instance().pump();
  deliverResize();
}

void IPlugCLAP::beforeIdle() {
  if (editorRequests().empty() && !holding_.load()) return;
  // Queued edits leave only in process or flush. When no process call is coming, ask the host
  // for a flush ([thread-safe], so also from the module's idle worker).
  if (active_.load() && processing_.load()) return;
  const auto* params = hostExtension<clap_host_params>(CLAP_EXT_PARAMS);
  if (params != nullptr && params->request_flush != nullptr) {
    params->request_flush(host_);
  } else if (!active_.load() && hostLoopAdded_) {
    // Nothing can carry gestures to this host. Drop them so the queue cannot fill, but keep a
    // resize request, which goes out from here. Only on the main thread: a tick on the idle
    // worker must not drain beside a flush.
    sendQueuedEdits(nullptr);
    deliverResize();
  }
}

void IPlugCLAP::MarkHostStateDirty() {
  // mark_dirty is main-thread only. Ticks run there whenever the host gives us a way back to
  // it (a timer or request_callback); a host with neither is ticked by the module's worker and
  // cannot be told.
  if (!hostLoopAdded_) return;
  const auto* state = hostExtension<clap_host_state>(CLAP_EXT_STATE);
  if (state != nullptr && state->mark_dirty != nullptr) state->mark_dirty(host_);
}

void IPlugCLAP::queueEditorResize(int width, int height) {
  pendingResize_.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32) |
                       static_cast<std::uint32_t>(height));
}

void IPlugCLAP::deliverResize() {
  const std::uint64_t r = pendingResize_.exchange(0);
  if (r == 0) return;
  const auto* gui = hostExtension<clap_host_gui>(CLAP_EXT_GUI);
  if (gui != nullptr && gui->request_resize != nullptr)
    gui->request_resize(host_, static_cast<std::uint32_t>(r >> 32),
                        static_cast<std::uint32_t>(r & 0xffffffffu));
}

// ---- Audio path ------------------------------------------------------------------------------

std::int32_t IPlugCLAP::clapProcess(const clap_process* process) noexcept {
  if (process == nullptr || !active_.load(std::memory_order_relaxed)) return CLAP_PROCESS_ERROR;
  try {
    applyInputEvents(process->in_events, true);
    sendQueuedEdits(process->out_events);
    renderBlock(process);
  } catch (...) {
    return CLAP_PROCESS_ERROR;
  }
  // An instrument's reverb may ring on after the last note: never let the host put us to sleep.
  return CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::applyInputEvents(const clap_input_events* in, bool takeMidi) noexcept {
  if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
  const std::uint32_t n = in->size(in);
  for (std::uint32_t i = 0; i < n; ++i) {
    const clap_event_header* e = in->get(in, i);
    // Every event of a block acts at the start of the block, in list order.
    translateClapEvent(
        e,
        [&](const IMidiMsg& msg) {
          if (takeMidi) ProcessMidiMsg(msg);
        },
        [&](std::uint32_t id, double value) {
          applyParamValue(id, value, static_cast<int>(e->time));
        },
        [&](int channel, int key) {
          if (takeMidi) ProcessNoteChoke(channel, key);
        });
  }
}

void IPlugCLAP::applyParamValue(std::uint32_t id, double value, int offset) noexcept {
  IParam* param = id < static_cast<std::uint32_t>(NParams()) ? GetParam(static_cast<int>(id))
                                                              : nullptr;
  if (param == nullptr || std::isnan(value)) return;
  // CLAP values are plain units; Set rounds a stepped parameter and clamps to the range.
  param->Set(value);
  OnParamChange(static_cast<int>(id), kHost, offset);
}

bool IPlugCLAP::pushEdit(const clap_output_events* out, const EditorRequest& r) noexcept {
  switch (r.kind) {
    case EditorRequest::kBeginEdit:
    case EditorRequest::kEndEdit: {
      if (out == nullptr) return true;  // no host list: dropped
      clap_event_param_gesture g{};
      g.header = {sizeof(g), 0, CLAP_CORE_EVENT_SPACE_ID,
                  r.kind == EditorRequest::kBeginEdit ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                      : CLAP_EVENT_PARAM_GESTURE_END,
                  0};
      g.param_id = static_cast<clap_id>(r.paramIdx);
      return out->try_push(out, &g.header);
    }
    case EditorRequest::kValue: {
      const IParam* param = GetParam(r.paramIdx);
      if (out == nullptr || param == nullptr) return true;
      clap_event_param_value v{};
      v.header = {sizeof(v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      v.param_id = static_cast<clap_id>(r.paramIdx);
      v.note_id = -1;
      v.port_index = -1;
      v.channel = -1;
      v.key = -1;
      v.value = param->FromNormalized(r.normalized);
      return out->try_push(out, &v.header);
    }
    case EditorRequest::kResize:
      return true;  // never in this wrapper's queue: queueEditorResize keeps it apart
    case EditorRequest::kBeginGroup:
    case EditorRequest::kEndGroup:
      return true;  // CLAP has no group edits; each parameter's own gesture carries it
  }
  return true;
}

void IPlugCLAP::sendQueuedEdits(const clap_output_events* out) noexcept {
  if (out != nullptr && out->try_push == nullptr) out = nullptr;
  if (holding_.load(std::memory_order_relaxed)) {
    if (!pushEdit(out, held_)) return;
    holding_.store(false, std::memory_order_relaxed);
  }
  EditorRequest r;
  while (editorRequests().pop(r)) {
    if (!pushEdit(out, r)) {
      // The host's list is full: keep this one for the next call, in order.
      held_ = r;
      holding_.store(true, std::memory_order_relaxed);
      return;
    }
  }
}

void IPlugCLAP::renderBlock(const clap_process* process) noexcept {
  const int channels = static_cast<int>(floatOut_.size());
  const std::uint32_t frames = process->frames_count;
  if (frames == 0 || channels == 0) return;
  // Map the host's ports onto our channel numbers: port k of the selected configuration
  // carries the channels that follow those of ports 0..k-1. A channel counts as connected when
  // the host passed a buffer for it. Ports all use one sample size (we require it); a port of
  // the other size would be left unconnected.
  std::fill(floatOut_.begin(), floatOut_.end(), nullptr);
  std::fill(hostDouble_.begin(), hostDouble_.end(), nullptr);
  const std::vector<IOConfig>& configs = IOConfigs();
  const int sel = selectedConfig();
  bool use32 = false;
  if (process->audio_outputs != nullptr && process->audio_outputs_count > 0)
    use32 = process->audio_outputs[0].data64 == nullptr;
  int ch = 0;
  if (process->audio_outputs != nullptr && sel >= 0 && sel < static_cast<int>(configs.size())) {
    const std::vector<int>& buses = configs[static_cast<std::size_t>(sel)].outputBuses;
    const std::uint32_t ports = std::min<std::uint32_t>(process->audio_outputs_count,
                                                        static_cast<std::uint32_t>(buses.size()));
    for (std::uint32_t port = 0; port < ports; ++port) {
      clap_audio_buffer& b = process->audio_outputs[port];
      // The output's constant mask is ours to set, and a host may read only sample 0 of a
      // channel marked constant: every sample we write is meant, so no channel is constant.
      b.constant_mask = 0;
      for (int c = 0; c < buses[port] && ch < channels; ++c, ++ch) {
        if (static_cast<std::uint32_t>(c) >= b.channel_count) continue;
        if (!use32 && b.data64 != nullptr)
          hostDouble_[static_cast<std::size_t>(ch)] = b.data64[c];
        else if (use32 && b.data32 != nullptr)
          floatOut_[static_cast<std::size_t>(ch)] = b.data32[c];
      }
    }
  }
  for (int c = 0; c < channels; ++c)
    SetChannelConnected(kOutput, c, hostDouble_[c] != nullptr || floatOut_[c] != nullptr);
  // Hosts occasionally pass more frames than they announced; the renderer splits the block.
  renderer_.render(*this, use32 ? floatOut_.data() : nullptr, use32 ? nullptr : hostDouble_.data(),
                   static_cast<int>(frames));
}

const clap_plugin_timer_support IPlugCLAP::kTimer = {
    [](const clap_plugin* p, clap_id) { clapGuardedVoid([&] { from(p)->tickFromHost(); }); },
};

}  // namespace iplug

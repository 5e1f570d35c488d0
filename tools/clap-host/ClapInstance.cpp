// One plug-in instance driven the way a CLAP host drives it, with the host record it sees.
#include "tools/clap-host/ClapInstance.h"

#include <algorithm>
#include <cstring>

namespace quillimore::host {
namespace {

// Streams that move at most `chunk` bytes per call, so a plug-in that does not loop on short
// reads or writes loses data in the tests.
struct ReadCursor {
  // Points at the caller's byte vector; pos is the next byte to hand out and never passes its
  // size, since each read takes at most what is left.
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos;
  std::size_t chunk;
};

// Each write appends to the vector it points at, taking at most chunk bytes per call.
struct WriteCursor {
  std::vector<std::uint8_t>* bytes;
  std::size_t chunk;
};

// Hands out min(size, bytes left, chunk) bytes and reports how many: with 10 bytes and chunk 4,
// successive reads return 4, 4, 2 and then 0, the end-of-stream answer.
std::int64_t streamRead(const clap_istream* stream, void* buffer, std::uint64_t size) {
  auto* c = static_cast<ReadCursor*>(stream->ctx);
  const std::size_t left = c->bytes->size() - c->pos;
  const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(size), left, c->chunk});
  if (n > 0) std::memcpy(buffer, c->bytes->data() + c->pos, n);
  c->pos += n;
  return static_cast<std::int64_t>(n);
}

// Accepts at most chunk bytes and returns that count, leaving the plug-in to call again for the
// rest: asked to write 10 bytes with chunk 4, it keeps the first 4 and returns 4.
std::int64_t streamWrite(const clap_ostream* stream, const void* buffer, std::uint64_t size) {
  auto* c = static_cast<WriteCursor*>(stream->ctx);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), c->chunk);
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  c->bytes->insert(c->bytes->end(), p, p + n);
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::unique_ptr<ClapInstance> ClapInstance::create(const clap_plugin_factory* factory,
                                                   const char* pluginId, ClapHostOptions options) {
  if (factory == nullptr) return nullptr;
  std::unique_ptr<ClapInstance> inst(new ClapInstance());
  // Options move in before name is read, so h.name points into the instance's own copy and stays
  // valid as long as the instance does.
  inst->options_ = std::move(options);
  inst->mainThread_ = std::this_thread::get_id();
  clap_host& h = inst->host_;
  h.clap_version = CLAP_VERSION_DECLARED;
  // host_data is how the static callbacks below find this instance again through self().
  h.host_data = inst.get();
  h.name = inst->options_.name.c_str();
  h.vendor = "Quillimore";
  h.url = "";
  h.version = "1.0.0";
  h.get_extension = &ClapInstance::getExtension;
  h.request_restart = [](const clap_host*) {};
  h.request_process = [](const clap_host*) {};
  // Only counts and raises a flag; the plug-in's on_main_thread runs later, from pumpMainThread()
  // on the host's thread.
  h.request_callback = [](const clap_host* host) {
    ClapInstance* s = self(host);
    s->callbackRequests_.fetch_add(1);
    s->callbackPending_.store(true);
  };
  if (!inst->options_.requestCallback) h.request_callback = nullptr;

  // Ids count up from 1 and are not reused; timerPeriod_ keeps the period of the latest
  // registration, and unregistering does not change it.
  inst->timerExt_.register_timer = [](const clap_host* host, std::uint32_t period,
                                      clap_id* id) {
    ClapInstance* s = self(host);
    s->checkMainThread();
    if (id == nullptr) return false;
    *id = s->nextTimer_++;
    s->timers_.push_back({*id, period});
    s->timerPeriod_ = period;
    return true;
  };
  inst->timerExt_.unregister_timer = [](const clap_host* host, clap_id id) {
    ClapInstance* s = self(host);
    s->checkMainThread();
    auto it = std::find_if(s->timers_.begin(), s->timers_.end(),
                           [id](const Timer& t) { return t.id == id; });
    if (it == s->timers_.end()) return false;
    s->timers_.erase(it);
    return true;
  };
  inst->paramsExt_.rescan = [](const clap_host* host, std::uint32_t) { self(host)->checkMainThread(); };
  inst->paramsExt_.clear = [](const clap_host* host, clap_id, std::uint32_t) {
    self(host)->checkMainThread();
  };
  // Only counts, with no thread check, so any thread may call it.
  inst->paramsExt_.request_flush = [](const clap_host* host) {
    self(host)->flushRequests_.fetch_add(1);
  };
  inst->stateExt_.mark_dirty = [](const clap_host* host) {
    self(host)->checkMainThread();
    self(host)->dirtyMarks_.fetch_add(1);
  };
  inst->guiExt_.resize_hints_changed = [](const clap_host*) {};
  inst->guiExt_.request_resize = [](const clap_host* host, std::uint32_t w, std::uint32_t hh) {
    ClapInstance* s = self(host);
    // Width goes in the high 32 bits and height in the low: 800 by 600 stores 800 << 32 | 600. The
    // store and count come before onResizeRequest runs.
    s->resizeRequest_.store((std::uint64_t{w} << 32) | hh);
    s->resizeRequests_.fetch_add(1);
    return s->options_.onResizeRequest ? s->options_.onResizeRequest(w, hh) : true;
  };
  inst->guiExt_.request_show = [](const clap_host*) { return false; };
  inst->guiExt_.request_hide = [](const clap_host*) { return false; };
  inst->guiExt_.closed = [](const clap_host*, bool) {};

  // On failure the unique_ptr frees the instance; plugin_ is still null then, so the destructor's
  // destroy() does nothing.
  inst->plugin_ = factory->create_plugin(factory, &inst->host_, pluginId);
  if (inst->plugin_ == nullptr) return nullptr;
  return inst;
}

ClapInstance::~ClapInstance() { destroy(); }

ClapInstance* ClapInstance::self(const clap_host* host) {
  return static_cast<ClapInstance*>(host->host_data);
}

void ClapInstance::checkMainThread() const {
  // The flag is sticky: one call from another thread keeps calledOffMainThread() true for the
  // instance's life.
  if (std::this_thread::get_id() != mainThread_) offMainThread_.store(true);
}

// Each extension is handed out only while its option is on, so a test can hide it and reach the
// plug-in's fallback; unknown ids get null.
const void* ClapInstance::getExtension(const clap_host* host, const char* id) {
  ClapInstance* s = self(host);
  if (id == nullptr) return nullptr;
  if (s->options_.timerSupport && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
    return &s->timerExt_;
  if (s->options_.params && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &s->paramsExt_;
  if (s->options_.state && std::strcmp(id, CLAP_EXT_STATE) == 0) return &s->stateExt_;
  if (s->options_.gui && std::strcmp(id, CLAP_EXT_GUI) == 0) return &s->guiExt_;
  return nullptr;
}

bool ClapInstance::init() {
  // Repeated calls return the first result without calling the plug-in's init again; with no
  // plug-in it returns false.
  if (plugin_ == nullptr || inited_) return inited_;
  inited_ = plugin_->init(plugin_);
  return inited_;
}

void ClapInstance::allocatePorts(std::uint32_t maxFrames) {
  outPorts_.clear();
  const auto* ports = extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  // Only output ports are asked for (is_input false); with no audio-ports extension there are
  // none.
  const std::uint32_t count = ports ? ports->count(plugin_, false) : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    clap_audio_port_info info{};
    Port port;
    // A port whose info cannot be read keeps 0 channels and gets no buffers.
    if (ports->get(plugin_, i, false, &info)) port.channels = info.channel_count;
    // Both sample sizes are allocated, maxFrames samples per channel, though only one is handed
    // over: 2 channels at 512 frames give two 512-double and two 512-float buffers.
    for (std::uint32_t c = 0; c < port.channels; ++c) {
      port.data64.emplace_back(maxFrames, 0.0);
      port.data32.emplace_back(maxFrames, 0.0f);
    }
    // Channel pointers are taken once every channel buffer exists; moving the Port into outPorts_
    // moves its vectors without moving their storage, so the pointers stay valid.
    for (std::uint32_t c = 0; c < port.channels; ++c) {
      port.ptr64.push_back(port.data64[c].data());
      port.ptr32.push_back(port.data32[c].data());
    }
    outPorts_.push_back(std::move(port));
  }
  // One clap_audio_buffer per port points at either the ptr64 or the ptr32 array, per use64; the
  // other pointer stays null from value-initialisation.
  outBuffers_.assign(outPorts_.size(), clap_audio_buffer{});
  for (std::size_t i = 0; i < outPorts_.size(); ++i) {
    clap_audio_buffer& b = outBuffers_[i];
    b.channel_count = outPorts_[i].channels;
    if (options_.use64)
      b.data64 = outPorts_[i].ptr64.data();
    else
      b.data32 = outPorts_[i].ptr32.data();
  }
  // process() rejects blocks longer than this, the length every channel buffer was given.
  maxFrames_ = maxFrames;
}

bool ClapInstance::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
  // Needs a successful init() and refuses a second activation while already active.
  if (!inited_ || active_) return false;
  // Ports are fixed while active, so the buffers are laid out now.
  allocatePorts(maxFrames);
  // If the plug-in refuses, the buffers stay allocated but active_ stays false, so
  // startProcessing() and process() stay refused.
  active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
  return active_;
}

void ClapInstance::deactivate() {
  if (!active_) return;
  // Processing is stopped before the plug-in is deactivated.
  if (processing_) stopProcessing();
  plugin_->deactivate(plugin_);
  active_ = false;
}

bool ClapInstance::startProcessing() {
  if (!active_ || processing_) return processing_;
  processing_ = plugin_->start_processing(plugin_);
  return processing_;
}

void ClapInstance::stopProcessing() {
  if (!processing_) return;
  plugin_->stop_processing(plugin_);
  processing_ = false;
}

void ClapInstance::destroy() {
  if (plugin_ == nullptr) return;
  // Stops, deactivates, then destroys, each only as far as the instance got; inited_ is cleared so
  // init() can no longer report success.
  deactivate();
  plugin_->destroy(plugin_);
  plugin_ = nullptr;
  inited_ = false;
}

std::int32_t ClapInstance::process(std::uint32_t frames, const ClapEventList& events) {
  // Also refused when frames exceed the size given at activation, as the buffers hold no more.
  if (!processing_ || frames > maxFrames_) return CLAP_PROCESS_ERROR;
  clap_process p{};
  p.steady_time = steadyTime_;
  p.frames_count = frames;
  // No transport and no audio inputs: the plug-in sees its output ports only.
  p.transport = nullptr;
  p.audio_inputs = nullptr;
  p.audio_inputs_count = 0;
  p.audio_outputs = outBuffers_.data();
  p.audio_outputs_count = static_cast<std::uint32_t>(outBuffers_.size());
  p.in_events = events.list();
  p.out_events = outEvents_.list();
  const std::int32_t status = plugin_->process(plugin_, &p);
  // steady_time counts frames handed over, whatever status came back: three 512-frame blocks start
  // at 0, 512 and 1024.
  steadyTime_ += frames;
  lastFrames_ = frames;
  return status;
}

std::vector<double> ClapInstance::output(std::uint32_t port, std::uint32_t channel) const {
  // An out-of-range port or channel gives an empty vector, as does any call before the first
  // block, when lastFrames_ is still 0.
  if (port >= outPorts_.size() || channel >= outPorts_[port].channels) return {};
  const Port& p = outPorts_[port];
  if (options_.use64) return {p.data64[channel].begin(), p.data64[channel].begin() + lastFrames_};
  return {p.data32[channel].begin(), p.data32[channel].begin() + lastFrames_};
}

std::uint32_t ClapInstance::paramCount() const {
  const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  return params ? params->count(plugin_) : 0;
}

std::optional<clap_param_info> ClapInstance::paramInfo(std::uint32_t index) const {
  const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  clap_param_info info{};
  if (params == nullptr || !params->get_info(plugin_, index, &info)) return std::nullopt;
  return info;
}

std::optional<double> ClapInstance::paramValue(clap_id id) const {
  const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  double v = 0.0;
  if (params == nullptr || !params->get_value(plugin_, id, &v)) return std::nullopt;
  return v;
}

std::optional<std::string> ClapInstance::valueToText(clap_id id, double value) const {
  const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  // The plug-in writes into a zeroed CLAP_NAME_SIZE buffer; the string ends at its first null
  // byte.
  char text[CLAP_NAME_SIZE] = {};
  if (params == nullptr || !params->value_to_text(plugin_, id, value, text, sizeof(text)))
    return std::nullopt;
  return std::string(text);
}

std::optional<double> ClapInstance::textToValue(clap_id id, const std::string& text) const {
  const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  double v = 0.0;
  if (params == nullptr || !params->text_to_value(plugin_, id, text.c_str(), &v))
    return std::nullopt;
  return v;
}

void ClapInstance::flushParams(const ClapEventList& events) {
  const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  // Output events from a flush land in the same list process() uses.
  if (params != nullptr) params->flush(plugin_, events.list(), outEvents_.list());
}

std::optional<std::vector<std::uint8_t>> ClapInstance::saveState(std::size_t chunk) const {
  const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // A chunk of 0 becomes 1, so every write call can accept at least one byte; the default SIZE_MAX
  // takes whole writes.
  WriteCursor cursor{&bytes, std::max<std::size_t>(chunk, 1)};
  clap_ostream stream{&cursor, &streamWrite};
  // A failed save discards whatever was already written.
  if (!state->save(plugin_, &stream)) return std::nullopt;
  return bytes;
}

bool ClapInstance::loadState(const std::vector<std::uint8_t>& bytes, std::size_t chunk) const {
  const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
  if (state == nullptr) return false;
  // As with saving, a chunk of 0 becomes 1, so reads hand out at least one byte while any is left.
  ReadCursor cursor{&bytes, 0, std::max<std::size_t>(chunk, 1)};
  clap_istream stream{&cursor, &streamRead};
  return state->load(plugin_, &stream);
}

void ClapInstance::pumpMainThread() {
  // exchange clears the flag before the call, so a request made inside on_main_thread waits for
  // the next pump; several requests between pumps give one call, though callbackRequests_ counts
  // each.
  if (plugin_ != nullptr && callbackPending_.exchange(false)) plugin_->on_main_thread(plugin_);
}

void ClapInstance::fireTimers() {
  const auto* timer = extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
  if (timer == nullptr) return;
  // Copy first: a timer callback may register or unregister timers.
  const std::vector<Timer> timers = timers_;
  // Each timer present at the start fires once; one registered during a callback first fires on
  // the next call.
  for (const Timer& t : timers) timer->on_timer(plugin_, t.id);
}

std::uint32_t ClapInstance::registeredTimerCount() const {
  return static_cast<std::uint32_t>(timers_.size());
}

bool ClapInstance::lastResizeRequest(std::uint32_t* w, std::uint32_t* h) const {
  const std::uint64_t r = resizeRequest_.load();
  // 0 means no request yet, so a 0 by 0 request also reads back as none; w and h are left
  // untouched then.
  if (r == 0) return false;
  *w = static_cast<std::uint32_t>(r >> 32);
  *h = static_cast<std::uint32_t>(r & 0xffffffffu);
  return true;
}

}  // namespace quillimore::host

// One plug-in instance driven the way a CLAP host drives it, with the host record it sees.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "abi/clap/Clap.h"
#include "tools/clap-host/ClapEventList.h"

namespace quillimore::host {

// What the host offers the plug-in; tests switch parts off to reach the plug-in's fallbacks.
struct ClapHostOptions {
  std::string name = "Quillimore Test Host";
  bool timerSupport = true;
  bool params = true;
  bool state = true;
  bool gui = true;
  bool requestCallback = true;  // false: request_callback is null, as in a broken host
  bool use64 = true;  // hand the plug-in double buffers; float otherwise
  // [any-thread] Called from request_resize on the plug-in's calling thread, once the request
  // is recorded; its answer is the host's. Unset, the host says yes.
  std::function<bool(std::uint32_t width, std::uint32_t height)> onResizeRequest;
};

// [main-thread] unless a method says otherwise. The thread that creates the instance is the
// host's main thread; process() is called from whichever thread the caller picks as audio.
class ClapInstance {
 public:
  static std::unique_ptr<ClapInstance> create(const clap_plugin_factory* factory,
                                              const char* pluginId, ClapHostOptions options = {});
  ~ClapInstance();  // stops, deactivates and destroys as far as needed

  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  const clap_plugin* plugin() const { return plugin_; }
  const clap_host* host() const { return &host_; }

  bool init();
  bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
  void deactivate();
  bool startProcessing();  // [audio-thread]
  void stopProcessing();   // [audio-thread]
  void destroy();
  bool isActive() const { return active_; }

  // [audio-thread] One block: the events go in, outputs land in the port buffers below.
  std::int32_t process(std::uint32_t frames, const ClapEventList& events);
  // Output port p, channel c of the last block, as doubles whatever the sample size was.
  std::vector<double> output(std::uint32_t port, std::uint32_t channel) const;
  std::uint32_t outputPortCount() const { return static_cast<std::uint32_t>(outPorts_.size()); }
  ClapOutputEventList& outEvents() { return outEvents_; }

  template <typename T>
  const T* extension(const char* id) const {
    return static_cast<const T*>(plugin_->get_extension(plugin_, id));
  }

  // Params.
  std::uint32_t paramCount() const;
  std::optional<clap_param_info> paramInfo(std::uint32_t index) const;
  std::optional<double> paramValue(clap_id id) const;
  std::optional<std::string> valueToText(clap_id id, double value) const;
  std::optional<double> textToValue(clap_id id, const std::string& text) const;
  void flushParams(const ClapEventList& events);

  // State through streams that move at most chunk bytes per call (short reads and writes).
  std::optional<std::vector<std::uint8_t>> saveState(std::size_t chunk = SIZE_MAX) const;
  bool loadState(const std::vector<std::uint8_t>& bytes, std::size_t chunk = SIZE_MAX) const;

  // Main-thread service the host loop gives: the callback the plug-in asked for, and every
  // registered timer fired once.
  void pumpMainThread();
  void fireTimers();
  std::uint32_t registeredTimerCount() const;
  std::uint32_t timerPeriodMs() const { return timerPeriod_; }
  std::uint64_t callbackRequests() const { return callbackRequests_.load(); }
  std::uint64_t flushRequests() const { return flushRequests_.load(); }
  bool lastResizeRequest(std::uint32_t* w, std::uint32_t* h) const;
  // How many times the plug-in has asked for a size, the same size again included.
  std::uint64_t resizeRequests() const { return resizeRequests_.load(); }
  bool calledOffMainThread() const { return offMainThread_.load(); }
  // How many times the plug-in has called the state extension's mark_dirty.
  std::uint64_t dirtyMarks() const { return dirtyMarks_.load(); }

 private:
  ClapInstance() = default;
  static const void* getExtension(const clap_host* host, const char* id);
  static ClapInstance* self(const clap_host* host);
  void checkMainThread() const;
  void allocatePorts(std::uint32_t maxFrames);

  ClapHostOptions options_;
  clap_host host_{};
  const clap_plugin* plugin_ = nullptr;
  std::thread::id mainThread_;
  bool inited_ = false;
  bool active_ = false;
  bool processing_ = false;

  struct Port {
    std::uint32_t channels = 0;
    std::vector<std::vector<double>> data64;
    std::vector<std::vector<float>> data32;
    std::vector<double*> ptr64;
    std::vector<float*> ptr32;
  };
  std::vector<Port> outPorts_;
  std::vector<clap_audio_buffer> outBuffers_;
  std::uint32_t maxFrames_ = 0;
  std::uint32_t lastFrames_ = 0;
  std::int64_t steadyTime_ = 0;
  ClapOutputEventList outEvents_;

  struct Timer {
    clap_id id;
    std::uint32_t period;
  };
  std::vector<Timer> timers_;
  clap_id nextTimer_ = 1;
  std::uint32_t timerPeriod_ = 0;

  std::atomic<std::uint64_t> callbackRequests_{0};
  std::atomic<bool> callbackPending_{false};
  std::atomic<std::uint64_t> flushRequests_{0};
  std::atomic<std::uint64_t> resizeRequest_{0};  // width << 32 | height, 0 when none
  std::atomic<std::uint64_t> resizeRequests_{0};
  std::atomic<std::uint64_t> dirtyMarks_{0};
  mutable std::atomic<bool> offMainThread_{false};

  clap_host_timer_support timerExt_{};
  clap_host_params paramsExt_{};
  clap_host_state stateExt_{};
  clap_host_gui guiExt_{};
};

}  // namespace quillimore::host

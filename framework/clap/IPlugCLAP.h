// IPlugCLAP: the framework base's CLAP face. It owns the clap_plugin record a host drives and
// maps every CLAP call onto the plug-in base's hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "abi/clap/Clap.h"
#include "framework/BlockRenderer.h"
#include "framework/PluginBase.h"
#include "framework/clap/ClapIdlePacer.h"

namespace iplug {

// Threads as CLAP defines them: [main-thread] init, destroy, activate, deactivate, every
// extension call except the two below, on_main_thread, on_timer; [audio-thread] start/stop
// processing, reset, process, and params.flush while active. The idle tick always runs on the
// main thread: from the host's timer, or from on_main_thread answering our pacing thread.
// No exception crosses into the host: every entry point catches at its edge.
//
// A plug-in class derives from IPlugCLAP in its CLAP build (from IPlugVST3 in its VST3 build),
// with the constructor (const InstanceInfo&) handing its Config on. The module entry builds it
// through MakePlug and gives the host clapPlugin(). What the host sees:
// - audio ports of the selected configuration of Config::channelIOStr (Main only at first;
//   audio-ports-config lists every configuration, selectable while inactive); bus names from
//   GetBusName; 64-bit preferred, 32-bit accepted;
// - one note input taking MIDI and CLAP notes; note-on velocities rounded and kept in 1..127,
//   a choke ends the note; every event acts at the block start, in list order;
// - params in plain units, ids = indices, integers and enums stepped; value texts are the
//   display text and the label; host values reach OnParamChange(idx, kHost);
// - state: exactly the SerializeState chunk; a change of it that no parameter carries is
//   told through the host's state extension (mark_dirty);
// - gui: X11 embedded, sizes through ConstrainEditorResize, OpenWindow/CloseWindow;
// - editor gestures leave in process or params.flush; editor resize requests and the idle tick
//   run on the main thread (host timer, or callbacks our pacing thread asks for).
class IPlugCLAP : public PluginBase {
 public:
  IPlugCLAP(const InstanceInfo& info, const Config& config);
  ~IPlugCLAP() override;

  // The record the factory hands to the host. [any-thread]
  const clap_plugin* clapPlugin() const { return &plugin_; }
  // [main-thread] Called once after the instance is deleted by the host's destroy; the module
  // entry uses it to count live instances.
  void setOnDestroyed(void (*onDestroyed)()) { onDestroyed_ = onDestroyed; }

  // The output configuration in use: index into IOConfigs(). Main only until a host selects.
  int selectedConfig() const { return selectedConfig_.load(std::memory_order_relaxed); }

 protected:
  // [main-thread] Each tick: ask the host to flush queued edits when no process call will come,
  // and pass on an editor resize request.
  void beforeIdle() override;
  // A size request waits for no process or flush call: it goes to the host at the next tick on
  // the main thread, whether or not audio is running.
  void queueEditorResize(int width, int height) override;
  // [main-thread] clap_host_state.mark_dirty, when the host offers it.
  void MarkHostStateDirty() override;

 private:
  static IPlugCLAP* from(const clap_plugin* plugin);
  const clap_host* host() const { return host_; }
  template <typename T>
  const T* hostExtension(const char* id) const;

  // clap_plugin
  bool clapInit();
  void clapDestroy();
  bool clapActivate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
  void clapDeactivate();
  std::int32_t clapProcess(const clap_process* process) noexcept;
  const void* clapExtension(const char* id) const;
  void clapOnMainThread();

  // Audio path pieces. [audio-thread], or [main-thread] for flush while inactive.
  void applyInputEvents(const clap_input_events* in, bool takeMidi) noexcept;
  void applyParamValue(std::uint32_t id, double value, int offset) noexcept;
  void sendQueuedEdits(const clap_output_events* out) noexcept;
  bool pushEdit(const clap_output_events* out, const EditorRequest& r) noexcept;
  void renderBlock(const clap_process* process) noexcept;

  // Extensions; bodies in IPlugCLAPPorts.cpp, IPlugCLAPParams.cpp, IPlugCLAPState.cpp,
  // IPlugCLAPGui.cpp.
  std::uint32_t audioPortCount(bool isInput) const;
  bool audioPortInfo(std::uint32_t index, bool isInput, clap_audio_port_info* info) const;
  bool portsConfigInfo(std::uint32_t index, clap_audio_ports_config* config) const;
  bool selectPortsConfig(clap_id id);
  std::uint32_t notePortCount(bool isInput) const;
  bool notePortInfo(std::uint32_t index, bool isInput, clap_note_port_info* info) const;
  bool paramInfo(std::uint32_t index, clap_param_info* info) const;
  void paramsFlush(const clap_input_events* in, const clap_output_events* out) noexcept;
  bool stateSave(const clap_ostream* stream);
  bool stateLoad(const clap_istream* stream);
  bool guiCreate(const char* api, bool isFloating);
  void guiDestroy();
  bool guiAdjustSize(std::uint32_t* width, std::uint32_t* height) const;
  bool guiSetSize(std::uint32_t width, std::uint32_t height);
  bool guiSetParent(const clap_window* window);
  bool guiShow();
  bool guiHide();
  void tickFromHost();
  void deliverResize();

  static const clap_plugin_audio_ports kAudioPorts;
  static const clap_plugin_audio_ports_config kPortsConfig;
  static const clap_plugin_note_ports kNotePorts;
  static const clap_plugin_params kParams;
  static const clap_plugin_state kState;
  static const clap_plugin_gui kGui;
  static const clap_plugin_timer_support kTimer;

  clap_plugin plugin_{};
  const clap_host* host_ = nullptr;
  void (*onDestroyed_)() = nullptr;

  // [main-thread] lifecycle
  bool inited_ = false;
  std::atomic<bool> active_{false};
  std::atomic<bool> processing_{false};
  std::atomic<int> selectedConfig_{0};
  clap_id timerId_ = CLAP_INVALID_ID;
  // Read by ticks, which the module's worker may run until the host loop is added.
  std::atomic<bool> hostLoopAdded_{false};
  ClapIdlePacer pacer_;

  // [main-thread] editor
  bool guiCreated_ = false;
  bool windowOpen_ = false;
  unsigned long parentWindow_ = 0;

  // [audio-thread] sized in activate, so process never allocates.
  BlockRenderer renderer_;
  std::vector<float*> floatOut_;     // the host's float channel per output channel, or null
  std::vector<sample*> hostDouble_;  // the host's double channel per output channel, or null
  EditorRequest held_{};  // [consumer] an edit the host refused; sent first next time
  std::atomic<bool> holding_{false};  // written by the consumer, read by the idle tick

  // Editor resize asked for on the editor thread, delivered on the main thread: w << 32 | h.
  std::atomic<std::uint64_t> pendingResize_{0};
};

}  // namespace iplug

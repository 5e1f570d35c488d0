// PluginBase: the API-neutral plug-in base: configuration, parameters, processor facts, the hooks
// a plug-in overrides, editor-to-host requests and the idle tick. The VST3 and CLAP wrappers
// derive from it (iplug::IPlugVST3, iplug::IPlugCLAP) and the plug-in class from one of those.
//
// Threads: [main-thread] the host's main thread (construction, state, editor hosting, idle ticks
// from a host run loop); [audio-thread] the host's processing thread; [editor-thread] a plug-in
// editor's own thread; [idle] whichever thread runs the idle tick (main thread, or the module's
// idle worker when the host offers no run loop; ticks of one module never overlap).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ChannelIO.h"
#include "framework/Config.h"
#include "framework/Constants.h"
#include "framework/EditorRequestQueue.h"
#include "framework/HostUnits.h"
#include "framework/IByteChunk.h"
#include "framework/IMidiMsg.h"
#include "framework/IParam.h"
#include "framework/IdleClient.h"
#include "framework/InstanceInfo.h"
#include "framework/WDL_String.h"

namespace iplug {

class PluginBase : public IdleClient {
 public:
  PluginBase(const InstanceInfo& info, const Config& config);
  virtual ~PluginBase();
  PluginBase(const PluginBase&) = delete;
  PluginBase& operator=(const PluginBase&) = delete;

  // ---- Configuration and parameters ----------------------------------------------------------
  const Config& GetConfig() const { return config_; }
  const InstanceInfo& GetInstanceInfo() const { return info_; }
  int NParams() const { return static_cast<int>(params_.size()); }
  // Null when idx is out of range. [any-thread] (the objects never move after construction)
  IParam* GetParam(int idx);
  const IParam* GetParam(int idx) const;

  // Every parameter's Value() as one 8-byte double, index order. False when a put fails.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads NParams() doubles at startPos, sets them and calls OnParamReset(kPresetRecall).
  // Returns the end position, or -1 (nothing changed) when the chunk is too short.
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  // OnParamChange(i, source, -1) for every parameter.
  void OnParamReset(EParamSource source);

  // ---- Hooks the plug-in overrides -----------------------------------------------------------
  // After a parameter's value changed, on the thread that changed it.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset);
  virtual void OnParamChangeUI(int paramIdx, EParamSource source);
  // [main-thread or audio-thread] Sample rate or block size set up, or processing stopped.
  virtual void OnReset() {}
  // [idle] About every 20 ms.
  virtual void OnIdle() {}
  // [main-thread] After a state restore.
  virtual void OnRestoreState() {}
  // [idle] Something the saved state holds changed where no parameter shows it: the wrapper
  // tells the host its project has changed (a host sees parameter changes by itself).
  virtual void MarkHostStateDirty() {}
  // [audio-thread] Always MaxNChannels(kOutput) valid output pointers of at least nFrames
  // doubles; nFrames never exceeds GetBlockSize(). Default: silence.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // [audio-thread] Before the block's ProcessBlock, in order.
  virtual void ProcessMidiMsg(const IMidiMsg& msg);
  // [audio-thread] A host's order to end one note at once, whatever holds it (a pedal
  // included). Default: the note-off message.
  virtual void ProcessNoteChoke(int channel, int key);
  // [main-thread]
  virtual bool SerializeState(IByteChunk& chunk) const;
  virtual int UnserializeState(const IByteChunk& chunk, int startPos);
  // Default naming: "Input"/"Output" for a single bus, "Input N"/"Output N" (1-based) otherwise.
  virtual void GetBusName(ERoute direction, int busIdx, int nBuses, WDL_String& name) const;
  // [main-thread] Editor hosting. OpenWindow returns the window it opened in (or null).
  virtual void* OpenWindow(void* parent);
  virtual void CloseWindow() {}
  // [main-thread] Whether OpenWindow can bring up an editor at all; a wrapper offers no editor
  // view when it cannot, so a host never frames an empty window it takes for the editor.
  virtual bool CanOpenWindow() const { return HasUI(); }
  // [main-thread] Returns true when (w, h) was acceptable as it stood, else rewrites it.
  virtual bool ConstrainEditorResize(int& width, int& height) const;
  // [main-thread] The host's scale for the editor's content (VST3 content scale support, CLAP
  // set_scale); true when the plug-in takes it. Default: left to the platform.
  virtual bool OnHostContentScale(float) { return false; }

  // ---- Editor to host ([editor-thread]; queued, delivered by the wrapper) ---------------------
  void BeginInformHostOfParamChange(int paramIdx);
  void EndInformHostOfParamChange(int paramIdx);
  // Sets the parameter, tells the host the value, then OnParamChange(idx, kUI) and
  // OnParamChangeUI.
  void SendParameterValueFromUI(int paramIdx, double normalized);
  // Tells the host every parameter's current value, as one group of closed gestures.
  void DirtyParametersFromUI();
  // Asks the host to resize the view when needsPlatformResize and the size differs from the
  // editor size, which changes only when the host says it resized its window (SetEditorSize
  // from the wrapper). Without needsPlatformResize the editor size is set at once. Returns true.
  bool EditorResizeFromUI(int width, int height, bool needsPlatformResize);
  EditorRequestQueue& editorRequests() { return editorRequests_; }

  // ---- Editor size ([any-thread]) -------------------------------------------------------------
  // The size of the host's window for the view, in the host's units, as the host last said or
  // the editor last saw it; before the view is attached, the size it will open at.
  void SetEditorSize(int width, int height);
  int GetEditorWidth() const { return editorWidth_.load(std::memory_order_relaxed); }
  int GetEditorHeight() const { return editorHeight_.load(std::memory_order_relaxed); }
  // [main-thread] The host says its window for the view has this size (VST3 onSize, CLAP
  // set_size): the editor size, and a record the editor compares with the window it sees.
  void HostSetEditorSize(int width, int height);
  // [editor-thread] The size the host last said, when it has said one since `seen` (which this
  // then moves on).
  bool TakeHostSaidEditorSize(uint32_t& seen, int& width, int& height) const;
  // The host's units against the editor's pixels, as the editor learned them from the host's
  // window; they hold for the instance's life, every opening of the editor included.
  HostUnits GetHostUnits() const { return HostUnits(hostMultiple_.load(std::memory_order_relaxed)); }
  void SetHostUnits(HostUnits units) { hostMultiple_.store(units.known() ? units.multiple() : 0.0f, std::memory_order_relaxed); }
  void SetSizeConstraints(int minW, int maxW, int minH, int maxH);
  int GetMinWidth() const { return minWidth_; }
  int GetMaxWidth() const { return maxWidth_; }
  int GetMinHeight() const { return minHeight_; }
  int GetMaxHeight() const { return maxHeight_; }
  bool GetHostResizeEnabled() const { return config_.plugHostResize; }
  bool HasUI() const { return config_.plugHasUI; }

  // ---- Host identity --------------------------------------------------------------------------
  // kHostUninit until the wrapper has identified the host.
  EHost GetHost() const { return host_.load(std::memory_order_relaxed); }
  void SetHost(const char* name);
  void GetHostName(WDL_String& name) const;
  // Track name the host sent (VST3 channel context); empty when none.
  void GetTrackName(WDL_String& name) const;

  // ---- Bypass ([any-thread]) -----------------------------------------------------------------
  bool GetBypassed() const { return bypassed_.load(std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { bypassed_.store(bypassed, std::memory_order_relaxed); }

  // ---- Processor ------------------------------------------------------------------------------
  double GetSampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
  // The largest nFrames ProcessBlock will be given.
  int GetBlockSize() const { return blockSize_.load(std::memory_order_relaxed); }
  int GetLatency() const { return config_.latency; }
  // [audio-thread] Whether the host passed a buffer for this channel in the current block.
  bool IsChannelConnected(ERoute direction, int channel) const;
  int MaxNChannels(ERoute direction) const;
  int MaxNBuses(ERoute direction) const;
  // [main-thread] Whether the host has output bus `bus` switched on, so that the plug-in can
  // size what that bus needs before processing. Formats without bus activation (CLAP) have
  // every declared bus on.
  virtual bool IsOutputBusActive(int bus) const { return bus >= 0 && bus < MaxNBuses(kOutput); }
  // [main-thread & !active] The host switched an output bus on or off (IsOutputBusActive tells
  // which): the place to size or free what a bus needs, off the audio thread.
  virtual void OnOutputBusesChanged() {}
  const std::vector<IOConfig>& IOConfigs() const { return ioConfigs_; }
  bool IsInstrument() const { return config_.plugType == kInstrument; }
  bool DoesMIDIIn() const { return config_.plugDoesMidiIn; }
  bool DoesMIDIOut() const { return config_.plugDoesMidiOut; }
  bool DoesStateChunks() const { return config_.plugDoesChunks; }

  // ---- Idle -----------------------------------------------------------------------------------
  void idleTick() override;

 protected:
  // For the wrappers.
  void SetSampleRate(double rate) { sampleRate_.store(rate, std::memory_order_relaxed); }
  void SetBlockSize(int frames) { blockSize_.store(frames, std::memory_order_relaxed); }
  void SetChannelConnected(ERoute direction, int channel, bool connected);
  void SetTrackName(const char* utf8);
  // [idle] Before OnIdle on each tick: a wrapper delivers queued editor requests here when it
  // talks to the host from the main thread.
  virtual void beforeIdle() {}
  // [editor-thread] A size request for the host, in its units. Default: queued with the edits.
  virtual void queueEditorResize(int width, int height);

 private:
  InstanceInfo info_;
  Config config_;
  std::vector<IOConfig> ioConfigs_;
  std::vector<std::unique_ptr<IParam>> params_;
  EditorRequestQueue editorRequests_;

  std::atomic<int> editorWidth_;
  std::atomic<int> editorHeight_;
  std::atomic<float> hostMultiple_{0};           // 0 until the host's units are known
  std::atomic<uint64_t> hostSaidSize_{0};        // width << 32 | height
  std::atomic<uint32_t> hostSaidCount_{0};       // raised after each size the host says
  int minWidth_, maxWidth_, minHeight_, maxHeight_;

  std::atomic<EHost> host_{kHostUninit};
  std::atomic<bool> bypassed_{false};
  std::atomic<double> sampleRate_{DEFAULT_SAMPLE_RATE};
  std::atomic<int> blockSize_{DEFAULT_BLOCK_SIZE};
  std::array<std::atomic<bool>, kMaxChannels> inputConnected_{};
  std::array<std::atomic<bool>, kMaxChannels> outputConnected_{};

  mutable std::mutex namesLock_;  // hostName_, trackName_ ([main-thread] writes, any reader)
  std::string hostName_;
  std::string trackName_;
};

// The processor side has no class of its own here; plug-ins that name it for the default bus
// names (IPlugProcessor::GetBusName) reach the base.
using IPlugProcessor = PluginBase;

}  // namespace iplug

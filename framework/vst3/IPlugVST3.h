// IPlugVST3: the VST3 wrapper base. One object is the component, the processor and (through a
// facet sharing its identity and reference count) the edit controller, in simple mode.
// A plug-in class derives from it and overrides the PluginBase hooks; it may also override
// setState and setChannelContextInfos and call the versions here.
//
// A module is the plug-in class, one definition of iplug::vst3ClassInfo() (Vst3ClassInfo.h,
// whose create function calls iplug::MakePlug<Class>) and quillimore_add_vst3_bundle() in CMake.
//
// Host-visible parameters: the plug-in's own (id = index), the bypass (kBypassParam), and 64
// hidden MIDI parameters (sustain, all notes off, channel pressure and program change on each of
// 16 channels) that arrive in ProcessMidiMsg as the MIDI messages they stand for. Hosts also save
// those 64 with the project and send the saved values back when they load it; such a value is
// where the parameter stands, never a message (see takeAsStanding).
// Changes of the saved state that no parameter carries reach the host as IComponentHandler2's
// setDirty (MarkHostStateDirty).
// Per block: parameter changes (last point of each queue, OnParamChange(kHost)), controller
// messages and note events in order, then ProcessBlock in pieces of at most GetBlockSize().
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "abi/vst3/AudioProcessor.h"
#include "abi/vst3/ChannelContext.h"
#include "abi/vst3/Component.h"
#include "abi/vst3/EditController.h"
#include "abi/vst3/MidiMapping.h"
#include "abi/vst3/ProcessContextRequirements.h"
#include "framework/PluginBase.h"
#include "framework/BlockRenderer.h"
#include "framework/vst3/MidiControllerMap.h"

namespace iplug {

class IPlugVST3;
class Vst3View;
class Vst3IdleTimer;

// The IEditController face of an IPlugVST3. Its own setState/getState are the controller's
// (empty); the component's state goes through IPlugVST3::setState/getState.
class Vst3Controller final : public vst::IEditController {
 public:
  explicit Vst3Controller(IPlugVST3& owner) : owner_(owner) {}

  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override;
  vst::uint32 release() override;
  vst::tresult initialize(vst::FUnknown* context) override;
  vst::tresult terminate() override;
  vst::tresult setComponentState(vst::IBStream* state) override;
  vst::tresult setState(vst::IBStream* state) override;
  vst::tresult getState(vst::IBStream* state) override;
  vst::int32 getParameterCount() override;
  vst::tresult getParameterInfo(vst::int32 paramIndex, vst::ParameterInfo& info) override;
  vst::tresult getParamStringByValue(vst::ParamID id, vst::ParamValue valueNormalized, vst::String128 string) override;
  vst::tresult getParamValueByString(vst::ParamID id, vst::TChar* string, vst::ParamValue& valueNormalized) override;
  vst::ParamValue normalizedParamToPlain(vst::ParamID id, vst::ParamValue valueNormalized) override;
  vst::ParamValue plainParamToNormalized(vst::ParamID id, vst::ParamValue plainValue) override;
  vst::ParamValue getParamNormalized(vst::ParamID id) override;
  vst::tresult setParamNormalized(vst::ParamID id, vst::ParamValue value) override;
  vst::tresult setComponentHandler(vst::IComponentHandler* handler) override;
  vst::IPlugView* createView(vst::FIDString name) override;

 private:
  IPlugVST3& owner_;
};

class IPlugVST3 : public PluginBase,
                  public vst::IComponent,
                  public vst::IAudioProcessor,
                  public vst::IMidiMapping,
                  public vst::IInfoListener,
                  public vst::IProcessContextRequirements {
 public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // ---- FUnknown ([any-thread]) ----
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override;
  vst::uint32 release() override;

  // ---- IPluginBase, IComponent ([main-thread]) ----
  vst::tresult initialize(vst::FUnknown* context) override;
  vst::tresult terminate() override;
  vst::tresult getControllerClassId(vst::TUID classId) override;
  vst::tresult setIoMode(vst::int32 mode) override;
  vst::int32 getBusCount(vst::int32 type, vst::int32 dir) override;
  vst::tresult getBusInfo(vst::int32 type, vst::int32 dir, vst::int32 index, vst::BusInfo& bus) override;
  vst::tresult getRoutingInfo(vst::RoutingInfo& inInfo, vst::RoutingInfo& outInfo) override;
  vst::tresult activateBus(vst::int32 type, vst::int32 dir, vst::int32 index, vst::TBool state) override;
  vst::tresult setActive(vst::TBool state) override;
  // Reads the rest of the stream from its current position: the chunk, then the bypass int32.
  vst::tresult setState(vst::IBStream* state) override;
  // Writes the chunk, then the bypass flag as an int32.
  vst::tresult getState(vst::IBStream* state) override;

  // ---- IAudioProcessor ----
  vst::tresult setBusArrangements(vst::SpeakerArrangement* inputs, vst::int32 numIns, vst::SpeakerArrangement* outputs,
                                  vst::int32 numOuts) override;
  vst::tresult getBusArrangement(vst::int32 dir, vst::int32 index, vst::SpeakerArrangement& arr) override;
  vst::tresult canProcessSampleSize(vst::int32 symbolicSampleSize) override;
  vst::uint32 getLatencySamples() override;
  vst::tresult setupProcessing(vst::ProcessSetup& setup) override;
  // [audio-thread or main-thread] Stopping calls OnReset.
  vst::tresult setProcessing(vst::TBool state) override;
  // [audio-thread] Never allocates, locks or waits.
  vst::tresult process(vst::ProcessData& data) override;
  vst::uint32 getTailSamples() override;

  // ---- IProcessContextRequirements ([main-thread]) ----
  // None: nothing under process() reads the host's ProcessContext (no tempo, transport or
  // time), so the host need not fill any of it.
  vst::uint32 getProcessContextRequirements() override { return 0; }

  // ---- IMidiMapping, IInfoListener ([main-thread]) ----
  vst::tresult getMidiControllerAssignment(vst::int32 busIndex, vst::int16 channel, vst::int16 midiControllerNumber,
                                           vst::ParamID& id) override;
  // Keeps the host's channel name as the track name (GetTrackName).
  vst::tresult setChannelContextInfos(vst::IAttributeList* list) override;

  // ---- For the factory ----
  // [main-thread] Joins the module's idle service; called once the constructor has returned.
  void joinIdleService();

  // ---- For the controller facet and the view ----
  Vst3Controller& controller() { return controller_; }
  vst::IComponentHandler* componentHandler() const { return handler_; }
  void setComponentHandler(vst::IComponentHandler* handler);
  vst::IPlugView* createView(const char* name);
  // [main-thread] A view forgets itself when it is destroyed.
  void viewGone(Vst3View* view);
  Vst3View* currentView() const { return view_; }
  // [main-thread] Delivers queued editor requests to the host now.
  void deliverEditorRequests();
  // Extra parameters exposed to the host after the plug-in's own: bypass, then the MIDI ones.
  int hostParameterCount() const;
  // [main-thread] Where a hidden MIDI parameter stands (normalised), as the host last set it or
  // its last point left it; what the host reads back and saves. The setter never acts: a value
  // handed to the controller is the host's copy of the parameter, not a MIDI message.
  double midiParamStanding(vst::ParamID id) const;
  void setMidiParamStanding(vst::ParamID id, double normalized);

 protected:
  // The processor's tail, in samples (default none).
  virtual vst::uint32 GetTailSize() const { return vst::kNoTail; }
  bool IsOutputBusActive(int bus) const override;
  void beforeIdle() override;
  void MarkHostStateDirty() override;

 private:
  struct AudioBus {
    int channels = 0;
    std::atomic<bool> active{false};
  };

  void declareOutputBuses(int count, bool keepActive);
  int outputBusCount() const { return nOutputBuses_.load(std::memory_order_acquire); }
  void updateConnections(vst::ProcessData& data, float** outs32, double** outs64);
  void handleParameterChanges(vst::IParameterChanges* changes);
  void handleEvents(vst::IEventList* events);
  // [main-thread] The next point of every hidden MIDI parameter is where it stands.
  void armMidiParams();
  // [audio-thread] Whether this point of hidden MIDI parameter `index` is the first since the
  // last arming, within about a second of audio after it.
  bool takeAsStanding(int index);

  std::atomic<vst::uint32> refs_{1};
  Vst3Controller controller_{*this};
  bool initialized_ = false;
  bool terminated_ = false;

  std::array<AudioBus, kMaxBuses> outputBuses_;
  std::atomic<int> nOutputBuses_{0};
  std::atomic<bool> eventInputActive_{true};
  std::atomic<int> sampleSize_{vst::kSample32};
  BlockRenderer renderer_;
  std::array<float*, kMaxChannels> outs32_{};
  std::array<double*, kMaxChannels> outs64_{};

  // Hidden MIDI parameters. A host restores them by sending their saved values (on the audio
  // thread, before or after setState, in any order and split across blocks); acted on, a saved
  // program change 0 would recall "Init" over the state just loaded. So the first point of each
  // after the instance is made and after every state load only says where it stands. The arming
  // lapses after about a second of processed audio, so a host that never sends the values back
  // still hears a live controller then. The window counts samples, not wall time: a host that
  // loads a project and starts processing later keeps the values it sends at the start.
  // Round numbers are written by the main thread only; `midiArmTaken_` by the audio thread only.
  std::array<std::atomic<double>, MidiControllerMap::kCount> midiStanding_{};
  std::array<vst::uint32, MidiControllerMap::kCount> midiArmTaken_{};  // [audio-thread]
  std::atomic<vst::uint32> midiArmRound_{1};      // none taken yet: every parameter armed
  std::atomic<vst::uint64> midiArmedAtSample_{0};  // processedSamples_ when last armed
  std::atomic<vst::uint64> processedSamples_{0};   // [audio-thread] writes

  vst::IComponentHandler* handler_ = nullptr;
  vst::IComponentHandler2* handler2_ = nullptr;
  Vst3View* view_ = nullptr;
  Vst3IdleTimer* contextTimer_ = nullptr;  // run loop from initialize()'s context
};

}  // namespace iplug

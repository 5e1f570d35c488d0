// Vst3Instance: one plug-in instance driven the way a host drives it: create, initialize, buses,
// set-up, activation, processing with 32- or 64-bit buffers, events, parameter changes, state,
// terminate and release.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "abi/vst3/AudioProcessor.h"
#include "abi/vst3/Component.h"
#include "abi/vst3/EditController.h"
#include "tools/host/vst3/ComponentHandler.h"
#include "tools/host/vst3/EventList.h"
#include "tools/host/vst3/ParameterChanges.h"
#include "tools/host/vst3/Vst3Module.h"

namespace qhost {

class Vst3Instance {
 public:
  static constexpr int kMaxBuses = 3;

  // Creates class `classIndex` asking for IComponent (as hosts do), then finds the processor
  // and, since the component says it has no separate controller, the controller on the same
  // object. Null (and error) on failure.
  static std::unique_ptr<Vst3Instance> create(Vst3Module& module, int classIndex, std::string& error);
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  vst::IComponent* component() const { return component_; }
  vst::IAudioProcessor* processor() const { return processor_; }
  vst::IEditController* controller() const { return controller_; }

  bool initialize(vst::FUnknown* context);
  void terminate();

  // Asks the processor, as validators do, which ProcessContext fields it needs. False when the
  // processor does not offer the question at all.
  bool processContextRequirements(vst::uint32& flags) const;

  // Output buses: arrangement of n stereo buses, then the first n activated. False when the
  // plug-in refuses the arrangement.
  bool useOutputBuses(int n);
  int busesInUse() const { return busesInUse_; }
  std::string outputBusName(int index) const;

  // setupProcessing; maxBlock is what the host announces (it may later send more).
  bool setup(double sampleRate, int maxBlock, bool use64);
  bool start();
  void stop();

  // Buffers for up to `frames` per process call, allocated here, never during process().
  void reserveFrames(int frames);
  // Fills every output buffer with a marker so tests can see what the plug-in wrote.
  void fillOutputs(double value);
  // One block. Events and parameter changes added before are delivered and then cleared.
  vst::tresult process(int nFrames);
  // Same, but hands the plug-in only `hostBuses` buses in ProcessData (may differ from the
  // arrangement, as some hosts do).
  vst::tresult processWithBuses(int nFrames, int hostBuses);
  EventList& events() { return events_; }
  ParameterChanges& parameterChanges() { return changes_; }
  // Output sample of bus/channel as double, whatever the sample size.
  double out(int bus, int channel, int frame) const;
  bool uses64() const { return use64_; }

  // State through the component; setState reads from a stream that holds `prefix` bytes before
  // the state and `suffix` bytes after it, positioned at the state.
  bool getState(std::vector<uint8_t>& bytes);
  vst::tresult setState(const std::vector<uint8_t>& bytes, size_t prefix = 0, size_t suffix = 0,
                        vst::int64* positionAfter = nullptr);

  // Controller side.
  int parameterCount() const;
  bool parameterInfo(int index, vst::ParameterInfo& info) const;
  double getParamNormalized(vst::ParamID id) const;
  vst::tresult setParamNormalized(vst::ParamID id, double value);
  ComponentHandler& handler() { return handler_; }

 private:
  Vst3Instance() = default;

  vst::IComponent* component_ = nullptr;
  vst::IAudioProcessor* processor_ = nullptr;
  vst::IEditController* controller_ = nullptr;
  bool initialized_ = false;
  bool active_ = false;
  bool processing_ = false;
  bool use64_ = false;
  int busesInUse_ = 1;
  int frames_ = 0;
  std::vector<float> buf32_;
  std::vector<double> buf64_;
  float* ptr32_[kMaxBuses][2]{};
  double* ptr64_[kMaxBuses][2]{};
  vst::AudioBusBuffers buses_[kMaxBuses]{};
  EventList events_;
  ParameterChanges changes_;
  ComponentHandler handler_;
};

}  // namespace qhost

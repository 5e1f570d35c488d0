// Vst3HostObjects: the host-side VST3 objects our test host hands a plug-in: memory stream,
// event list, parameter changes, application context (with an optional run loop), component
// handler and attribute list.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "abi/vst3/AudioProcessor.h"
#include "abi/vst3/BStream.h"
#include "abi/vst3/ChannelContext.h"
#include "abi/vst3/EditController.h"
#include "abi/vst3/HostApplication.h"
#include "abi/vst3/PlugView.h"
#include "abi/vst3/RunLoop.h"

namespace qhost {

// Lives on the stack or in a host object; reference counting is bookkeeping only, and the
// plug-in must hand every reference back (checked by refCount()).
template <class Interface>
class HostObject : public Interface {
 public:
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override {
    if (!obj) return vst::kInvalidArgument;
    if (vst::FUnknown::iid.matches(iid) || Interface::iid.matches(iid)) {
      addRef();
      *obj = static_cast<Interface*>(this);
      return vst::kResultOk;
    }
    *obj = nullptr;
    return vst::kNoInterface;
  }
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  int refCount() const { return refs_; }

 private:
  std::atomic<int> refs_{1};
};

class MemoryStream final : public HostObject<vst::IBStream> {
 public:
  vst::tresult read(void* buffer, vst::int32 numBytes, vst::int32* numBytesRead) override;
  vst::tresult write(void* buffer, vst::int32 numBytes, vst::int32* numBytesWritten) override;
  vst::tresult seek(vst::int64 pos, vst::int32 mode, vst::int64* result) override;
  vst::tresult tell(vst::int64* pos) override;

  std::vector<uint8_t> bytes;
  vst::int64 position = 0;
  // Largest piece a single read or write moves, to exercise piecewise readers and writers.
  vst::int32 maxChunk = 1 << 30;
};

// Fixed capacity, filled before process() and never grown during it.
class EventList final : public HostObject<vst::IEventList> {
 public:
  static constexpr int kCapacity = 512;
  vst::int32 getEventCount() override { return count_; }
  vst::tresult getEvent(vst::int32 index, vst::Event& e) override;
  vst::tresult addEvent(vst::Event& e) override;
  void clear() { count_ = 0; }
  void noteOn(int offset, int channel, int pitch, float velocity);
  void noteOff(int offset, int channel, int pitch);
  void polyPressure(int offset, int channel, int pitch, float pressure);

 private:
  std::array<vst::Event, kCapacity> events_{};
  int count_ = 0;
};

class ParamValueQueue final : public HostObject<vst::IParamValueQueue> {
 public:
  static constexpr int kCapacity = 64;
  vst::ParamID getParameterId() override { return id; }
  vst::int32 getPointCount() override { return count; }
  vst::tresult getPoint(vst::int32 index, vst::int32& sampleOffset, vst::ParamValue& value) override;
  vst::tresult addPoint(vst::int32 sampleOffset, vst::ParamValue value, vst::int32& index) override;

  vst::ParamID id = 0;
  int count = 0;
  std::array<std::pair<vst::int32, vst::ParamValue>, kCapacity> points{};
};

class ParameterChanges final : public HostObject<vst::IParameterChanges> {
 public:
  static constexpr int kCapacity = 128;
  vst::int32 getParameterCount() override { return count_; }
  vst::IParamValueQueue* getParameterData(vst::int32 index) override;
  vst::IParamValueQueue* addParameterData(const vst::ParamID& id, vst::int32& index) override;
  void clear() { count_ = 0; }
  // Adds one point to the parameter's queue (made on first use).
  void add(vst::ParamID id, int offset, double value);

 private:
  std::array<ParamValueQueue, kCapacity> queues_{};
  int count_ = 0;
};

class AttributeList final : public HostObject<vst::IAttributeList> {
 public:
  vst::tresult setInt(vst::AttrID, vst::int64) override { return vst::kResultFalse; }
  vst::tresult getInt(vst::AttrID id, vst::int64& value) override;
  vst::tresult setFloat(vst::AttrID, double) override { return vst::kResultFalse; }
  vst::tresult getFloat(vst::AttrID, double&) override { return vst::kResultFalse; }
  vst::tresult setString(vst::AttrID id, const vst::TChar* string) override;
  vst::tresult getString(vst::AttrID id, vst::TChar* string, vst::uint32 sizeInBytes) override;
  vst::tresult setBinary(vst::AttrID, const void*, vst::uint32) override { return vst::kResultFalse; }
  vst::tresult getBinary(vst::AttrID, const void*&, vst::uint32&) override { return vst::kResultFalse; }

  std::u16string channelName;
  bool hasName = false;
  bool sendLength = true;
};

// Records the plug-in's calls so tests can check gestures.
class ComponentHandler final : public vst::IComponentHandler, public vst::IComponentHandler2 {
 public:
  struct Call {
    char kind;  // 'b' begin, 'p' perform, 'e' end, 'r' restart, 'g' group start, 'f' group finish
    vst::ParamID id;
    double value;
  };
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  vst::tresult beginEdit(vst::ParamID id) override { return record('b', id, 0); }
  vst::tresult performEdit(vst::ParamID id, vst::ParamValue v) override { return record('p', id, v); }
  vst::tresult endEdit(vst::ParamID id) override { return record('e', id, 0); }
  vst::tresult restartComponent(vst::int32 flags) override { return record('r', 0, flags); }
  vst::tresult setDirty(vst::TBool) override { return vst::kResultOk; }
  vst::tresult requestOpenEditor(vst::FIDString) override { return vst::kResultFalse; }
  vst::tresult startGroupEdit() override { return record('g', 0, 0); }
  vst::tresult finishGroupEdit() override { return record('f', 0, 0); }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  int refCount() const { return refs_; }

 private:
  vst::tresult record(char kind, vst::ParamID id, double v) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back({kind, id, v});
    return vst::kResultOk;
  }
  std::atomic<int> refs_{1};
  std::mutex lock_;
  std::vector<Call> calls_;
};

// A run loop whose timers fire when the host calls fireTimers() on its main thread.
class RunLoop final : public HostObject<vst::IRunLoop> {
 public:
  vst::tresult registerEventHandler(vst::IEventHandler*, vst::FileDescriptor) override { return vst::kResultFalse; }
  vst::tresult unregisterEventHandler(vst::IEventHandler*) override { return vst::kResultFalse; }
  vst::tresult registerTimer(vst::ITimerHandler* handler, vst::TimerInterval ms) override;
  vst::tresult unregisterTimer(vst::ITimerHandler* handler) override;
  void fireTimers();
  int timerCount() const { return static_cast<int>(timers_.size()); }

 private:
  std::vector<vst::ITimerHandler*> timers_;
};

// The context handed to initialize() and to the factory: application name and, when asked for,
// a run loop.
class HostApplication final : public vst::IHostApplication {
 public:
  explicit HostApplication(std::string name = "Quillimore Test Host", bool offerRunLoop = false)
      : name_(std::move(name)), offerRunLoop_(offerRunLoop) {}
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  vst::tresult getName(vst::String128 name) override;
  vst::tresult createInstance(vst::TUID, vst::TUID, void** obj) override;
  RunLoop& runLoop() { return runLoop_; }
  int refCount() const { return refs_; }

 private:
  std::string name_;
  bool offerRunLoop_;
  RunLoop runLoop_;
  std::atomic<int> refs_{1};
};

// A frame for an attached view; records resize requests.
class PlugFrame final : public vst::IPlugFrame {
 public:
  explicit PlugFrame(bool offerRunLoop) : offerRunLoop_(offerRunLoop) {}
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  vst::tresult resizeView(vst::IPlugView* view, vst::ViewRect* newSize) override;
  RunLoop& runLoop() { return runLoop_; }
  std::vector<vst::ViewRect> resizes;

 private:
  bool offerRunLoop_;
  RunLoop runLoop_;
  std::atomic<int> refs_{1};
};

}  // namespace qhost

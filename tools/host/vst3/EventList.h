// EventList: the note events of one block.
#pragma once

#include <array>

#include "abi/vst3/Events.h"
#include "tools/host/vst3/HostObject.h"

namespace qhost {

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

}  // namespace qhost

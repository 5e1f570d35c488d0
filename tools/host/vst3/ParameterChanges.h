// ParameterChanges: the parameter automation of one block (queues of points).
#pragma once

#include <array>
#include <utility>

#include "abi/vst3/ParameterChanges.h"
#include "tools/host/vst3/HostObject.h"

namespace qhost {

// One parameter's points for one block, held inline in a fixed array, so filling it before
// process() allocates nothing.
class ParamValueQueue final : public HostObject<vst::IParamValueQueue> {
 public:
  static constexpr int kCapacity = 64;
  vst::ParamID getParameterId() override { return id; }
  vst::int32 getPointCount() override { return count; }
  vst::tresult getPoint(vst::int32 index, vst::int32& sampleOffset, vst::ParamValue& value) override;
  vst::tresult addPoint(vst::int32 sampleOffset, vst::ParamValue value, vst::int32& index) override;

  vst::ParamID id = 0;
  int count = 0;
  // Entries past count are not cleared between blocks; getPoint bounds every read by count.
  std::array<std::pair<vst::int32, vst::ParamValue>, kCapacity> points{};
};

class ParameterChanges final : public HostObject<vst::IParameterChanges> {
 public:
  static constexpr int kCapacity = 128;
  vst::int32 getParameterCount() override { return count_; }
  vst::IParamValueQueue* getParameterData(vst::int32 index) override;
  vst::IParamValueQueue* addParameterData(const vst::ParamID& id, vst::int32& index) override;
  // Only the queue count is reset; each queue's own count is reset when addParameterData hands out
  // its slot again, so a new block starts from empty queues.
  void clear() { count_ = 0; }
  // Adds one point to the parameter's queue (made on first use).
  void add(vst::ParamID id, int offset, double value);

 private:
  // getParameterData and addParameterData return pointers into this array, which stay valid as
  // long as this object lives.
  std::array<ParamValueQueue, kCapacity> queues_{};
  int count_ = 0;
};

}  // namespace qhost

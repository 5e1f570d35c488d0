// ParameterChanges: fixed-capacity queues, one per parameter.
#include "tools/host/vst3/ParameterChanges.h"

namespace qhost {

// Reads are checked against count, so slots past count can hold pairs from an earlier block
// without being visible.
vst::tresult ParamValueQueue::getPoint(vst::int32 index, vst::int32& sampleOffset, vst::ParamValue& value) {
  if (index < 0 || index >= count) return vst::kInvalidArgument;
  sampleOffset = points[static_cast<size_t>(index)].first;
  value = points[static_cast<size_t>(index)].second;
  return vst::kResultOk;
}

vst::tresult ParamValueQueue::addPoint(vst::int32 sampleOffset, vst::ParamValue value, vst::int32& index) {
  // A full queue refuses the 65th point with kOutOfMemory; points are kept in call order and are
  // not sorted by sampleOffset.
  if (count >= kCapacity) return vst::kOutOfMemory;
  points[static_cast<size_t>(count)] = {sampleOffset, value};
  index = count++;
  return vst::kResultOk;
}

vst::IParamValueQueue* ParameterChanges::getParameterData(vst::int32 index) {
  return index >= 0 && index < count_ ? &queues_[static_cast<size_t>(index)] : nullptr;
}

vst::IParamValueQueue* ParameterChanges::addParameterData(const vst::ParamID& id, vst::int32& index) {
  // A linear search keeps one queue per id: a repeated id gets back its existing queue and index
  // rather than a second queue.
  for (int i = 0; i < count_; ++i) {
    if (queues_[static_cast<size_t>(i)].id == id) {
      index = i;
      return &queues_[static_cast<size_t>(i)];
    }
  }
  // Past 128 distinct ids in one block the caller gets null; a reused slot has its count reset
  // here, since clear() only zeroes count_.
  if (count_ >= kCapacity) return nullptr;
  ParamValueQueue& q = queues_[static_cast<size_t>(count_)];
  q.id = id;
  q.count = 0;
  index = count_++;
  return &q;
}

void ParameterChanges::add(vst::ParamID id, int offset, double value) {
  vst::int32 index = 0;
  // When either capacity is used up the point is dropped without notice; index is reused to
  // receive the point's index.
  if (vst::IParamValueQueue* q = addParameterData(id, index)) q->addPoint(offset, value, index);
}

}  // namespace qhost

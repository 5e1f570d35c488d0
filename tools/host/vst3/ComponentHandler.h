// ComponentHandler: records the edits and restarts a plug-in asks of its host.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "abi/vst3/EditController.h"

namespace qhost {

// Records the plug-in's calls so tests can check gestures.
class ComponentHandler final : public vst::IComponentHandler, public vst::IComponentHandler2 {
 public:
  struct Call {
    // 'b' begin, 'p' perform, 'e' end, 'r' restart, 'g' group start, 'f' group finish,
    // 'd' setDirty (value 1 for true, 0 for false)
    char kind;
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
  vst::tresult setDirty(vst::TBool state) override { return record('d', 0, state ? 1. : 0.); }
  vst::tresult requestOpenEditor(vst::FIDString) override { return vst::kResultFalse; }
  vst::tresult startGroupEdit() override { return record('g', 0, 0); }
  vst::tresult finishGroupEdit() override { return record('f', 0, 0); }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  int refCount() const { return refs_; }
  // How many calls of that kind the plug-in made so far.
  int count(char kind) {
    std::lock_guard<std::mutex> hold(lock_);
    int n = 0;
    for (const Call& c : calls_) n += c.kind == kind;
    return n;
  }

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

}  // namespace qhost

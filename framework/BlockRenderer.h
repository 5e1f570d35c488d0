// BlockRenderer: turns one host block (32- or 64-bit channel pointers, any length) into
// ProcessBlock calls on double buffers no longer than the prepared block size.
#pragma once

#include <vector>

#include "framework/Constants.h"

namespace iplug {

class PluginBase;

// Plain logic, no host types. prepare() allocates ([main-thread], not processing); render()
// never allocates ([audio-thread]).
class BlockRenderer {
 public:
  // Largest block handed to the plug-in; hosts announcing more get their blocks split.
  static constexpr int kMaxBlock = 65536;

  // Sizes the scratch for nOutputs/nInputs channels of `blockSize` frames (clamped to
  // 1..kMaxBlock). Returns the size used. Throws std::bad_alloc, leaving the old scratch intact.
  int prepare(int nInputs, int nOutputs, int blockSize);
  int blockSize() const { return blockSize_; }

  // outs32/outs64: one pointer per plug-in output channel (exactly one of the arrays non-null);
  // a null channel pointer is an unconnected channel. 32-bit output is rendered into scratch and
  // copied; 64-bit connected channels are rendered in place.
  void render(PluginBase& plug, float* const* outs32, double* const* outs64, int nFrames);

 private:
  int blockSize_ = 0;
  int nInputs_ = 0;
  int nOutputs_ = 0;
  std::vector<double> inputScratch_;   // nInputs_ * blockSize_, always zero
  std::vector<double> outputScratch_;  // nOutputs_ * blockSize_
  std::vector<sample*> inPtrs_;
  std::vector<sample*> outPtrs_;
};

}  // namespace iplug

// BlockRenderer: scratch buffers, block splitting and the float copy-out.
#include "framework/BlockRenderer.h"

#include <algorithm>

#include "framework/PluginBase.h"

namespace iplug {

int BlockRenderer::prepare(int nInputs, int nOutputs, int blockSize) {
  // A block size of 0 becomes 1 and 100000 becomes 65536; negative channel counts become 0.
  const int frames = std::clamp(blockSize, 1, kMaxBlock);
  nInputs = std::max(0, nInputs);
  nOutputs = std::max(0, nOutputs);
  // Build first, swap after: a failed allocation keeps the renderer as it was.
  std::vector<double> in(static_cast<size_t>(nInputs) * frames, 0.);
  std::vector<double> out(static_cast<size_t>(nOutputs) * frames, 0.);
  // The pointer arrays keep at least one entry, so their data() is a real array even with no
  // channels.
  std::vector<sample*> inPtrs(static_cast<size_t>(std::max(1, nInputs)), nullptr);
  std::vector<sample*> outPtrs(static_cast<size_t>(std::max(1, nOutputs)), nullptr);
  inputScratch_.swap(in);
  outputScratch_.swap(out);
  inPtrs_.swap(inPtrs);
  outPtrs_.swap(outPtrs);
  // Input pointers aim at zeroed scratch that nothing writes, so the plug-in always reads silence
  // on its inputs.
  for (int c = 0; c < nInputs; ++c) inPtrs_[static_cast<size_t>(c)] = inputScratch_.data() + static_cast<size_t>(c) * frames;
  nInputs_ = nInputs;
  nOutputs_ = nOutputs;
  blockSize_ = frames;
  return frames;
}

void BlockRenderer::render(PluginBase& plug, float* const* outs32, double* const* outs64, int nFrames) {
  // Nothing renders before prepare() has set a block size.
  if (blockSize_ <= 0 || nFrames <= 0) return;
  // The host block is cut into chunks of at most the block size: 2500 frames at 1024 give 1024,
  // 1024 and 452.
  for (int start = 0; start < nFrames; start += blockSize_) {
    const int n = std::min(blockSize_, nFrames - start);
    for (int c = 0; c < nOutputs_; ++c) {
      double* scratch = outputScratch_.data() + static_cast<size_t>(c) * blockSize_;
      double* host = outs64 ? outs64[c] : nullptr;
      // A connected 64-bit channel is written in place at this chunk's offset; any other channel
      // renders into its own scratch.
      outPtrs_[static_cast<size_t>(c)] = host ? host + start : scratch;
    }
    plug.ProcessBlock(inPtrs_.data(), outPtrs_.data(), n);
    if (outs32) {
      for (int c = 0; c < nOutputs_; ++c) {
        float* host = outs32[c];
        if (!host) continue;
        const double* src = outPtrs_[static_cast<size_t>(c)];
        // Converts the chunk from scratch to float at the same offset in the host's buffer.
        // Unconnected channels were rendered to scratch and are left there.
        for (int i = 0; i < n; ++i) host[start + i] = static_cast<float>(src[i]);
      }
    }
  }
}

}  // namespace iplug

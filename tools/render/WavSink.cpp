// WavSink: interleaving and the finiteness count.
#include "tools/render/WavSink.h"

#include <algorithm>
#include <cmath>

namespace quillimore::render {

// The buffer holds two doubles per frame for maxFrames frames, and space for one frame even when
// maxFrames is zero or negative.
WavSink::WavSink(std::unique_ptr<WavWriter> writer, int maxFrames)
    : writer_(std::move(writer)), interleaved_(2 * static_cast<std::size_t>(std::max(1, maxFrames)))
{
}

bool WavSink::write(const double* left, const double* right, int frames)
{
    // A negative count or a call larger than the constructor's maxFrames writes nothing and
    // returns false, which stops the render.
    if (frames < 0 || 2 * static_cast<std::size_t>(frames) > interleaved_.size()) return false;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            double v = (c == 0 ? left : right)[i];
            // NaN or infinity is counted and written as 0.0, so it never reaches the peak either.
            if (!std::isfinite(v)) {
                ++nonFinite_;
                v = 0.0;
            }
            peak_ = std::max(peak_, std::fabs(v));
            // Samples are laid out interleaved as L R L R, frame by frame.
            interleaved_[2 * static_cast<std::size_t>(i) + static_cast<std::size_t>(c)] = v;
        }
    }
    return writer_->write(interleaved_.data(), frames);
}

} // namespace quillimore::render

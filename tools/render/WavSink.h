// WavSink: the rendered stereo audio into a WAV file, with a count of the samples that were
// not finite numbers (written as silence, so one bad sample never spoils the whole file).
#pragma once

#include "tools/render-common/WavWriter.h"
#include "tools/render/RenderJob.h"

#include <memory>
#include <vector>

namespace quillimore::render {

class WavSink final : public AudioSink {
public:
    // Takes the open writer; calls of up to maxFrames frames.
    WavSink(std::unique_ptr<WavWriter> writer, int maxFrames);

    bool write(const double* left, const double* right, int frames) override;

    long long nonFiniteSamples() const { return nonFinite_; }
    double peak() const { return peak_; }
    WavWriter& writer() { return *writer_; }

private:
    std::unique_ptr<WavWriter> writer_;
    std::vector<double> interleaved_;
    long long nonFinite_ = 0;
    double peak_ = 0.0;
};

} // namespace quillimore::render

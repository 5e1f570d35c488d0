// RenderJob: what every render path is given (rate, block, length), where its audio goes, and
// how it reports.
#pragma once

#include <string>

namespace quillimore::render {

struct RenderSpec {
    double rate = 48000.0;  // Hz
    int block = 512;        // largest call, in frames
    long long frames = 0;   // length of the render
};

// Takes the rendered stereo audio one call at a time, in order. [main-thread]
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // False stops the render: the sink could not keep the audio.
    virtual bool write(const double* left, const double* right, int frames) = 0;
};

struct RenderResult {
    bool ok = false;
    std::string error;  // what went wrong, for the user, when !ok

    static RenderResult success() { return {true, {}}; }
    static RenderResult failure(std::string why) { return {false, std::move(why)}; }
};

} // namespace quillimore::render

// WavWriter: a WAV file written through libsndfile a block at a time. A file that was not
// finished, or whose writing failed, is removed, so a broken render never looks complete.
#pragma once

#include <memory>
#include <string>

struct sf_private_tag;

namespace quillimore::render {

class WavWriter {
public:
    enum class Sample {
        kPcm24,    // what a listener's player takes everywhere; clipped at full scale
        kFloat32,  // keeps values past full scale, for inspecting a module's output
    };

    // Null with `error` set when the file cannot be created.
    static std::unique_ptr<WavWriter> create(const std::string& path, int sampleRate, int channels, Sample sample,
                                             std::string& error);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `frames` frames of `channels` interleaved samples. False on a short write; later calls
    // then fail too and finish() reports the failure.
    bool write(const double* interleaved, long long frames);
    // Closes the file. False (and the file removed) when any write or the close failed.
    bool finish(std::string& error);

    long long framesWritten() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    WavWriter() = default;
    void discard();

    sf_private_tag* file_ = nullptr;
    std::string path_;
    long long frames_ = 0;
    bool failed_ = false;
};

} // namespace quillimore::render

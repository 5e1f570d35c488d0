// WavWriter: libsndfile calls and the clean-up of a failed file.
#include "tools/render-common/WavWriter.h"

#include <sndfile.h>

#include <cstdio>

#include "tools/cli/WriteProbe.h"

namespace quillimore::render {

// The private constructor makes this the only way to get a WavWriter. It checks the rate, the
// channel count and the sample format with sf_format_check before anything touches the disk. It
// then probes the path, opens the file and, for 24-bit PCM only, turns clipping on.
std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, int sampleRate, int channels, Sample sample,
                                             std::string& error)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (sample == Sample::kPcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    if (sampleRate <= 0 || channels <= 0 || !sf_format_check(&info)) {
        error = "cannot write a WAV file with " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz";
        return nullptr;
    }
    // Probed first, so a refusal names its reason in our words rather than the library's.
    if (const std::string why = cli::whyCannotWrite(path); !why.empty()) {
        error = "cannot write " + path + ": " + why;
        return nullptr;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // Given a null handle, sf_strerror reports why the last sf_open failed.
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Without clipping, libsndfile wraps samples past full scale into loud clicks in PCM files.
    if (sample == Sample::kPcm24) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::unique_ptr<WavWriter> w(new WavWriter());
    w->file_ = file;
    w->path_ = path;
    return w;
}

// finish() sets `file_` to null, so only a writer that was never finished reaches discard() here
// and loses its file.
WavWriter::~WavWriter()
{
    if (file_ != nullptr) discard();
}

// `failed_` never clears once set, so after one short write every call returns false. `frames_`
// counts only frames libsndfile reports as written, even on a short write.
bool WavWriter::write(const double* interleaved, long long frames)
{
    if (file_ == nullptr || failed_) return false;
    if (frames <= 0) return true;
    const sf_count_t done = sf_writef_double(file_, interleaved, frames);
    if (done != frames) failed_ = true;
    frames_ += done > 0 ? done : 0;
    return !failed_;
}

// Each failure path removes the file. After any call `file_` is null, so a second finish() reports
// "already closed".
bool WavWriter::finish(std::string& error)
{
    if (file_ == nullptr) {
        error = "cannot write " + path_ + ": already closed";
        return false;
    }
    if (failed_) {
        error = "writing " + path_ + " failed: " + sf_strerror(file_);
        discard();
        return false;
    }
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        error = "closing " + path_ + " failed";
        std::remove(path_.c_str());
        return false;
    }
    return true;
}

// Called only while `file_` is open, from the destructor or from finish().
void WavWriter::discard()
{
    sf_close(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
}

} // namespace quillimore::render

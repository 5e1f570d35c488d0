// quillimore-render: renders the built-in demo phrase through the sound engine to a WAV file.
#include "DemoPhrase.h"

#include "dsp/QuillimoreEngine.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using quillimore::dsp::QuillimoreEngine;

struct Options {
    std::string out = "demo.wav";
    double seconds = 8.0;
    double rate = 48000.0;
    int block = 512;
};

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: quillimore-render [--out FILE.wav] [--seconds S] [--rate HZ] [--block N]\n"
                 "  --out      WAV file to write (default demo.wav)\n"
                 "  --seconds  length, 0.01..3600 (default 8)\n"
                 "  --rate     sample rate in Hz, 8000..768000 (default 48000)\n"
                 "  --block    frames per engine call, 1..16384 (default 512)\n");
}

std::optional<double> number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Returns the options, or nothing after printing what is wrong.
std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "quillimore-render: %s needs a value\n", arg.c_str());
            return std::nullopt;
        }
        const char* value = argv[++i];
        const auto v = number(value);
        if (arg == "--out") {
            o.out = value;
        } else if (arg == "--seconds" && v && *v >= 0.01 && *v <= 3600) {
            o.seconds = *v;
        } else if (arg == "--rate" && v && *v >= 8000 && *v <= 768000) {
            o.rate = *v;
        } else if (arg == "--block" && v && *v >= 1 && *v <= 16384 && *v == std::floor(*v)) {
            o.block = static_cast<int>(*v);
        } else {
            std::fprintf(stderr, "quillimore-render: bad option or value: %s %s\n", arg.c_str(), value);
            return std::nullopt;
        }
    }
    if (o.out.empty()) {
        std::fprintf(stderr, "quillimore-render: --out needs a file name\n");
        return std::nullopt;
    }
    return o;
}

// Note-on and note-off instants of the phrase, in frames, in time order.
struct Event {
    long long frame;
    bool on;
    std::size_t index;
};

std::vector<Event> schedule(double rate)
{
    std::vector<Event> events;
    const auto phrase = quillimore::render::demoPhrase();
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        events.push_back({std::llround(phrase[i].startS * rate), true, i});
        events.push_back({std::llround((phrase[i].startS + phrase[i].lengthS) * rate), false, i});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on); // offs first at a tie
    });
    return events;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options) {
        usage(stderr);
        return 2;
    }
    const Options& o = *options;

#if defined(__x86_64__) || defined(__i386__)
    // Like the plug-in's block processing: flush denormals to zero, mask every FP exception.
    _mm_setcsr(_mm_getcsr() | 0x9f80);
#endif

    auto engine = std::make_unique<QuillimoreEngine>();
    engine->prepare(o.rate);
    quillimore::render::demoTrace(engine->trace);
    engine->traceStamp = 1;

    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(o.rate));
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(o.out.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "quillimore-render: cannot write %s: %s\n", o.out.c_str(), sf_strerror(nullptr));
        return 1;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const auto phrase = quillimore::render::demoPhrase();
    const auto events = schedule(o.rate);
    const long long total = std::llround(o.seconds * o.rate);
    const auto block = static_cast<std::size_t>(o.block);
    std::vector<double> left(block), right(block), interleaved(2 * block);
    std::size_t next = 0;
    bool ok = true;

    for (long long pos = 0; pos < total && ok;) {
        while (next < events.size() && events[next].frame <= pos) {
            const auto& note = phrase[events[next].index];
            if (events[next].on)
                engine->noteOn(note.note, note.velocity, note.params, 16);
            else
                engine->noteOff(note.note, 0.3);
            ++next;
        }
        // Stop the call at the next event so every note starts on its own frame.
        long long n = std::min<long long>(static_cast<long long>(block), total - pos);
        if (next < events.size()) n = std::min(n, events[next].frame - pos);
        const int frames = static_cast<int>(n);
        engine->process(left.data(), right.data(), frames, 16, 340.0, 0.18, 0.5, 0.24, 10.0);
        for (int i = 0; i < frames; ++i) {
            interleaved[2 * static_cast<std::size_t>(i)] = left[static_cast<std::size_t>(i)];
            interleaved[2 * static_cast<std::size_t>(i) + 1] = right[static_cast<std::size_t>(i)];
        }
        ok = sf_writef_double(file, interleaved.data(), frames) == frames;
        pos += n;
    }

    const int closed = sf_close(file);
    if (!ok || closed != 0) {
        std::fprintf(stderr, "quillimore-render: writing %s failed\n", o.out.c_str());
        std::remove(o.out.c_str());
        return 1;
    }
    std::printf("quillimore-render: wrote %s (%.2f s at %.0f Hz)\n", o.out.c_str(), o.seconds, o.rate);
    return 0;
}

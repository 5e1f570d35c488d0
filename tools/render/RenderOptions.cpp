// RenderOptions: parsing and checking each value.
#include "tools/render/RenderOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/cli/CommandLine.h"

namespace quillimore::render {
namespace {

// The whole text must be one finite number. Nothing consumed, trailing characters ("48k"), a range
// error ("1e999" sets errno) or inf and nan all give nullopt.
std::optional<double> number(const char* text)
{
    char* end = nullptr;
    // strtod sets errno only on error, so errno is cleared first to tell this call's error from an
    // earlier one.
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> wholeNumberIn(const char* text, int low, int high)
{
    const auto v = number(text);
    // "48000.0" and "4.8e4" both give 48000, but "48000.5" is refused. Bounds are inclusive and
    // are tested on the double before the cast, so the cast cannot overflow.
    if (!v || *v != std::floor(*v) || *v < low || *v > high) return std::nullopt;
    return static_cast<int>(*v);
}

} // namespace

void printRenderUsage(std::FILE* to)
{
    // kTailSeconds goes through %.0f, so 2.0 prints as "2".
    std::fprintf(to,
                 "usage: quillimore-render [--module PATH] [--midi FILE.mid] [--out FILE.wav]\n"
                 "                         [--seconds S] [--rate HZ] [--block N]\n"
                 "  --module   a Quillimore.vst3 bundle or Quillimore.clap file to load and play, as a host\n"
                 "             does (it uses and engraves this machine's memory); without it the notes\n"
                 "             go straight to the sound engine, which plays note-ons and note-offs only\n"
                 "  --midi     a Standard MIDI File (format 0 or 1) to play instead of the demo phrase\n"
                 "  --out      WAV file to write (default demo.wav)\n"
                 "  --seconds  length, 0.01..3600 (default: the music plus %.0f s)\n"
                 "  --rate     sample rate in Hz, a whole number 8000..768000 (default 48000)\n"
                 "  --block    largest block in frames, 1..16384 (default 512)\n",
                 kTailSeconds);
}

ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    static constexpr cli::OptionSpec kOptions[] = {{"--out", true},     {"--module", true}, {"--midi", true},
                                                   {"--seconds", true}, {"--rate", true},   {"--block", true}};
    const auto line = cli::parseCommandLine(argc, argv, kOptions, error);
    // parseCommandLine has already put its message in `error`.
    if (!line) return ParseOutcome::kError;
    if (line->help) return ParseOutcome::kHelp;
    // Positional words are refused, and only the first one is named.
    if (!line->words.empty()) {
        error = "unexpected argument " + line->words.front();
        return ParseOutcome::kError;
    }
    // Values fill a local copy, and `options` is assigned only after every value passed, so help
    // or an error leaves the caller's options untouched.
    RenderOptions o;
    for (const auto& [arg, text] : line->options) {
        const char* value = text.c_str();
        bool good = true;
        if (arg == "--out") {
            o.out = value;
            // An empty value such as --out "" is refused, as for --module and --midi.
            good = !o.out.empty();
        } else if (arg == "--module") {
            o.module = value;
            good = !o.module.empty();
        } else if (arg == "--midi") {
            o.midi = value;
            good = !o.midi.empty();
        } else if (arg == "--seconds") {
            const auto v = number(value);
            // The range 0.01..3600 is inclusive, so "0" or "-1" is refused.
            good = v && *v >= kMinSeconds && *v <= kMaxSeconds;
            if (good) o.seconds = *v;
        } else if (arg == "--rate") {
            // A WAV header holds whole hertz; a fractional rate would be written as another one.
            const auto v = wholeNumberIn(value, 8000, 768000);
            good = v.has_value();
            if (good) o.rate = *v;
        } else if (arg == "--block") {
            const auto v = wholeNumberIn(value, 1, 16384);
            good = v.has_value();
            if (good) o.block = *v;
        }
        if (!good) {
            // The raw text is quoted, for example "bad value for --rate: '44100.5'".
            error = "bad value for " + arg + ": '" + text + "'";
            return ParseOutcome::kError;
        }
    }
    options = o;
    return ParseOutcome::kRun;
}

long long renderFrames(const RenderOptions& options, double musicSeconds)
{
    double seconds = options.seconds ? *options.seconds : musicSeconds + kTailSeconds;
    // A NaN length would pass through std::clamp unchanged, so any non-finite length is first made
    // kMaxSeconds.
    if (!std::isfinite(seconds)) seconds = kMaxSeconds;
    seconds = std::clamp(seconds, kMinSeconds, kMaxSeconds);
    // At 48000 Hz, 12 s becomes llround(576000.0) = 576000. The result is at least one frame
    // whatever rate the options hold.
    return std::max(1LL, std::llround(seconds * options.rate));
}

} // namespace quillimore::render

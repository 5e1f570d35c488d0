// RenderOptions: quillimore-render's command line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace quillimore::render {

struct RenderOptions {
    std::string out = "demo.wav";
    std::optional<double> seconds;  // unset: the music's length plus kTailSeconds
    int rate = 48000;
    int block = 512;
    std::string module;  // empty: straight through the engine
    std::string midi;    // empty: the built-in demo phrase
};

// Time left after the last event for the notes and the reverb to die away.
inline constexpr double kTailSeconds = 2.0;
inline constexpr double kMinSeconds = 0.01;
inline constexpr double kMaxSeconds = 3600.0;

enum class ParseOutcome { kRun, kHelp, kError };

// argv[0] is the program. kError with `error` saying what is wrong.
ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);

void printRenderUsage(std::FILE* to);

// Frames to render: --seconds when given, else the music's length plus the tail, kept within
// kMinSeconds..kMaxSeconds.
long long renderFrames(const RenderOptions& options, double musicSeconds);

} // namespace quillimore::render

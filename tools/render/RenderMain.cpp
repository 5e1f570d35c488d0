// quillimore-render: plays the built-in demo phrase or a MIDI file, straight through the sound
// engine or through a plug-in module, into a WAV file.
#include "tools/render-common/DemoPhrase.h"
#include "tools/render-common/SmfReader.h"
#include "tools/render-common/WavWriter.h"
#include "tools/render/EngineRender.h"
#include "tools/render/ModuleRender.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/WavSink.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace quillimore::render;

// Reports a failure after the command line was accepted and gives exit status 1; a bad command
// line exits with 2 instead.
int fail(const std::string& message)
{
    std::fprintf(stderr, "quillimore-render: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    // Help prints the usage to stdout and exits 0. A parse error prints the message and the usage
    // to stderr and exits 2.
    switch (parseRenderOptions(argc, argv, options, error)) {
    case ParseOutcome::kHelp:
        printRenderUsage(stdout);
        return 0;
    case ParseOutcome::kError:
        std::fprintf(stderr, "quillimore-render: %s\n", error.c_str());
        printRenderUsage(stderr);
        return 2;
    case ParseOutcome::kRun:
        break;
    }
    // Checked before the MIDI file is read or the WAV writer is created, so a wrong module path
    // fails before any output is opened.
    if (!options.module.empty() && moduleFormatOf(options.module) == ModuleFormat::kUnknown)
        return fail(options.module + " is neither a .vst3 bundle nor a .clap file");

    MidiSequence fromFile;
    if (!options.midi.empty() && !readSmfFile(options.midi, fromFile, error)) return fail(error);
    // Without --midi the demo phrase plays, and its lengthSeconds then sets the default length.
    const MidiSequence& music = options.midi.empty() ? demoPhrase() : fromFile;

    RenderSpec spec;
    spec.rate = options.rate;
    spec.block = options.block;
    // For a 10 s file at 48000 Hz with no --seconds, this gives (10 + 2) * 48000 = 576000 frames.
    spec.frames = renderFrames(options, music.lengthSeconds);

    auto writer = WavWriter::create(options.out, options.rate, 2, WavWriter::Sample::kPcm24, error);
    if (!writer) return fail(error);
    // The sink is sized for options.block frames, the same value as spec.block, which is the
    // largest call a render path makes.
    WavSink sink(std::move(writer), options.block);

    const RenderResult result = options.module.empty() ? renderThroughEngine(music, spec, sink)
                                                       : renderThroughModule(options.module, music, spec, sink);
    if (!result.ok) return fail(result.error);  // the sink's writer removes the unfinished file
    // This is checked before finish, so any non-finite sample fails the run even though the sink
    // wrote it as silence.
    if (sink.nonFiniteSamples() > 0)
        return fail(std::to_string(sink.nonFiniteSamples()) + " samples were not finite numbers; " + options.out +
                    " not written");
    // The summary below prints only after finish has completed the file.
    if (!sink.writer().finish(error)) return fail(error);
    // The peak is the largest absolute sample. A peak of 0.5 prints 20 * log10(0.5), about -6.0
    // dBFS. A silent render has a peak of 0 and prints -999.0 instead of taking log10(0).
    std::printf("quillimore-render: wrote %s (%.2f s at %d Hz, %s, peak %.1f dBFS)\n", options.out.c_str(),
                static_cast<double>(spec.frames) / spec.rate, options.rate,
                options.module.empty() ? "sound engine" : options.module.c_str(),
                sink.peak() > 0.0 ? 20.0 * std::log10(sink.peak()) : -999.0);
    return 0;
}

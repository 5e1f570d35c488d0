// The render paths end to end: the demo and MIDI through the sound engine and through the test
// builds of both modules, loaded as a host loads them. The modules use a temporary store and a
// region of the test's own (ModuleEnvironment), never this machine's memory.
#include "tests/render/RenderTestSupport.h"
#include "tools/render-common/DemoPhrase.h"
#include "tools/render/EngineRender.h"
#include "tools/render/ModuleRender.h"

#include <gtest/gtest.h>

namespace quillimore::testing {
namespace {

using render::demoPhrase;
using render::MidiEvent;
using render::MidiSequence;
using render::RenderSpec;

// A display name for failure traces and the path of the module file to load.
struct ModuleCase {
    const char* name;
    const char* path;
};

// The two module paths are macros set at build time, so every module test runs once per format.
const ModuleCase kModules[] = {
    {"VST3", QUILLIMORE_RENDER_TEST_VST3},
    {"CLAP", QUILLIMORE_RENDER_TEST_CLAP},
};

// Frames are the rounded product of seconds and rate: 2.5 s at 44100 Hz gives 110250 frames.
RenderSpec spec(double rate, int block, double seconds)
{
    return {rate, block, std::llround(seconds * rate)};
}

// Energy of [from, to) seconds, both channels.
double energy(const MemorySink& s, double rate, double from, double to)
{
    double sum = 0.0;
    // The start and end are truncated to frames and the end is clamped to the sink's length; a
    // window that starts past the end sums nothing and gives 0.
    const auto a = static_cast<std::size_t>(from * rate), b = std::min(s.left.size(), static_cast<std::size_t>(to * rate));
    for (std::size_t i = a; i < b; ++i) sum += s.left[i] * s.left[i] + s.right[i] * s.right[i];
    return sum;
}

MidiEvent msg(double seconds, int status, int d1, int d2 = 0)
{
    return {seconds, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d2)};
}

using RenderThroughModules = ModuleEnvironment;

TEST_F(RenderThroughModules, DemoIsFiniteAudibleAndOfTheAskedLength)
{
    struct Setting {
        double rate;
        int block;
    };
    for (const ModuleCase& m : kModules) {
        // The block of 7 frames, at a second rate, checks that odd, tiny blocks give the same
        // length and still sound.
        for (const Setting s : {Setting{48000.0, 512}, Setting{44100.0, 7}}) {
            SCOPED_TRACE(::testing::Message() << m.name << " at " << s.rate << " Hz, block " << s.block);
            const RenderSpec job = spec(s.rate, s.block, 2.5);
            MemorySink sink;
            const auto result = render::renderThroughModule(m.path, demoPhrase(), job, sink);
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(static_cast<long long>(sink.left.size()), job.frames);
            EXPECT_TRUE(sink.allFinite());
            // A peak above 1e-3 within the first second shows the demo reached the instrument and
            // was not rendered as silence.
            EXPECT_GT(sink.peak(0, static_cast<std::size_t>(s.rate)), 1e-3) << "the first second is silent";
        }
    }
}

TEST_F(RenderThroughModules, SustainPedalFromTheMidiReachesTheInstrument)
{
    // The same short note, once released at once and once held by the pedal; only a module
    // that received controller 64 still sounds a second later.
    MidiSequence released;
    released.events = {msg(0.0, 0x90, 60, 110), msg(0.1, 0x80, 60)};
    MidiSequence held;
    // The pedal goes down at time 0, before the note starts, so it holds the note through its
    // note-off at 0.1 s.
    held.events = {msg(0.0, 0xB0, 64, 127), msg(0.0, 0x90, 60, 110), msg(0.1, 0x80, 60)};
    for (const ModuleCase& m : kModules) {
        SCOPED_TRACE(m.name);
        const RenderSpec job = spec(48000.0, 256, 1.5);
        MemorySink dry, pedalled;
        ASSERT_TRUE(render::renderThroughModule(m.path, released, job, dry).ok);
        ASSERT_TRUE(render::renderThroughModule(m.path, held, job, pedalled).ok);
        const double early = energy(dry, 48000.0, 0.0, 0.1);
        // Checking that the dry render sounds early keeps the later comparison from passing or
        // failing on a render that is silent throughout.
        ASSERT_GT(early, 0.0);
        // Between 1.0 and 1.5 s the held note must carry more than four times the energy of the
        // released one.
        EXPECT_GT(energy(pedalled, 48000.0, 1.0, 1.5), 4.0 * energy(dry, 48000.0, 1.0, 1.5));
    }
}

TEST_F(RenderThroughModules, AnInstanceTheModuleRefusesIsAnErrorNotACrash)
{
    // The test builds refuse to make an instance without their test folders.
    ::unsetenv("QUILLIMORE_TEST_STORE");
    for (const ModuleCase& m : kModules) {
        SCOPED_TRACE(m.name);
        MemorySink sink;
        const auto result = render::renderThroughModule(m.path, demoPhrase(), spec(48000.0, 512, 0.1), sink);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("cannot create an instance"), std::string::npos) << result.error;
        // A refused instance writes no audio to the sink.
        EXPECT_TRUE(sink.left.empty());
    }
}

// No module environment is needed, since none of these paths gets as far as making an instance.
TEST(RenderThroughModule, MissingOrUnknownModulesAreRefusedWithTheirPath)
{
    for (const char* path : {"/nonexistent/Quillimore.vst3", "/nonexistent/Quillimore.clap", "/tmp/Quillimore.so"}) {
        SCOPED_TRACE(path);
        MemorySink sink;
        const auto result = render::renderThroughModule(path, demoPhrase(), spec(48000.0, 512, 0.1), sink);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    }
}

// The table shows the ending is matched without regard to case and a trailing slash is allowed,
// while a longer ending or a bare "vst3" is unknown.
TEST(RenderThroughModule, FormatFollowsThePathsEnding)
{
    using render::ModuleFormat;
    const std::pair<const char*, ModuleFormat> cases[] = {
        {"build/plugin/Quillimore.vst3", ModuleFormat::kVst3},
        {"/home/u/.vst3/Quillimore.vst3/", ModuleFormat::kVst3},
        {"Quillimore.VST3", ModuleFormat::kVst3},
        {"build/clap/Quillimore.clap", ModuleFormat::kClap},
        {"Quillimore.Clap", ModuleFormat::kClap},
        {"Quillimore.so", ModuleFormat::kUnknown},
        {"Quillimore.vst3.bak", ModuleFormat::kUnknown},
        {"vst3", ModuleFormat::kUnknown},
        {"", ModuleFormat::kUnknown},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(render::moduleFormatOf(path), format) << path;
}

TEST(RenderThroughEngine, DemoIsFiniteAudibleAndTheSameEveryTime)
{
    const RenderSpec job = spec(48000.0, 512, 8.0);
    MemorySink first, second;
    ASSERT_TRUE(render::renderThroughEngine(demoPhrase(), job, first).ok);
    ASSERT_TRUE(render::renderThroughEngine(demoPhrase(), job, second).ok);
    EXPECT_EQ(static_cast<long long>(first.left.size()), job.frames);
    EXPECT_TRUE(first.allFinite());
    EXPECT_GT(first.peak(0, 48000), 1e-3);
    // Two renders of the same phrase must match sample for sample, so the engine's output does not
    // vary from run to run.
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

TEST(RenderThroughEngine, NotesLandOnTheirFrameWhateverTheBlock)
{
    // A note at 0.3 s: silence before its frame with any block length, sound right after it.
    MidiSequence one;
    one.events = {msg(0.3, 0x90, 72, 120), msg(0.6, 0x80, 72)};
    for (int block : {1, 7, 512, 16384}) {
        SCOPED_TRACE(block);
        MemorySink sink;
        ASSERT_TRUE(render::renderThroughEngine(one, spec(48000.0, block, 1.0), sink).ok);
        // 0.3 s at 48000 Hz is frame 14400: every sample before it must be exactly zero, and the
        // next 480 frames (10 ms) must hold sound, whatever the block length.
        EXPECT_EQ(sink.peak(0, 14400), 0.0);
        EXPECT_GT(sink.peak(14400, 14400 + 480), 0.0);
    }
}

} // namespace
} // namespace quillimore::testing

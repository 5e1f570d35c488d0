// The sound values that no knob bounds (tilt, stretch, coupling, drive) are held close to the
// factory presets' range: whatever a project or a preset file asks for, a chord plays no more
// than 3 dB louder, in peak and in RMS, than the same preset with the value at the factory
// presets' extreme on that side.
#include "plugin/Character.h"
#include "plugin/FactoryPreset.h"
#include "tests/support/PluginFixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace quillimore::test {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kHeldSeconds = 1.0;
constexpr double kReleasedSeconds = 0.5;
constexpr int kChord[] = {48, 55, 60, 64};
constexpr double kAllowedDb = 3.0;

struct Level {
    double peakDb;
    double rmsDb;
};

struct Edge {
    const char* name;
    int index;             // tilt, stretch, coupling, drive
    double asked;          // what a hostile file holds
    double factoryExtreme; // the factory presets' lowest or highest value
};

void PrintTo(const Edge& edge, std::ostream* os) { *os << edge.name; }

const double kHuge = 1e300;

// Coupling has no low edge to hold: 0, the factory lowest, is also the bound (below is off).

const Edge kEdges[] = {
    {"TiltLow", 0, -kHuge, 0.0},
    {"TiltHigh", 0, kHuge, 1.2},
    {"StretchLow", 1, -kHuge, 0.0},
    {"StretchHigh", 1, kHuge, 3.0},
    {"CouplingHigh", 2, kHuge, 0.16},
    {"DriveLow", 3, -kHuge, 1.0},
    {"DriveHigh", 3, kHuge, 6.0},
};

class CharacterLoudness : public PluginFixture, public testing::WithParamInterface<Edge> {
protected:
    // A fresh instance on the fixture's region (the same seeded memory for every render, since
    // nothing is engraved without an idle tick) plays the chord with the preset's parameters
    // and `character`, recalled as a user preset that holds them, whatever its file said.
    Level render(int preset, const std::array<double, kCharacterCount>& character, double& heldValue) {
        TestPlug& p = makePlug(kRate, kBlock, 1);
        p.recallPreset(preset, false);
        UserPreset sound;
        p.captureTrackPreset(sound);
        sound.name = "Edge";
        sound.character = character;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            p.userPresets = {sound};
        }
        p.recallUserPreset("Edge", false);
        heldValue = p.character[GetParam().index].load();
        Outputs out(kBlock);
        p.ProcessBlock(nullptr, out.ptr, 16);  // takes the memory's trace
        for (int n : kChord) p.midi(0x90, static_cast<uint8_t>(n), 110);
        const int heldBlocks = static_cast<int>(kHeldSeconds * kRate / kBlock);
        const int blocks = heldBlocks + static_cast<int>(kReleasedSeconds * kRate / kBlock);
        double peak = 0.0;
        double sum = 0.0;
        long count = 0;
        for (int b = 0; b < blocks; ++b) {
            if (b == heldBlocks)
                for (int n : kChord) p.midi(0x80, static_cast<uint8_t>(n), 0);
            p.ProcessBlock(nullptr, out.ptr, kBlock);
            for (int ch = 0; ch < 2; ++ch)
                for (double v : out.data[static_cast<size_t>(ch)]) {
                    peak = std::max(peak, std::abs(v));
                    sum += v * v;
                    ++count;
                }
        }
        plugs.clear();
        return {20 * std::log10(peak + 1e-30), 10 * std::log10(sum / static_cast<double>(count) + 1e-60)};
    }
};

TEST_P(CharacterLoudness, AHostileValuePlaysWithin3dBOfTheFactoryExtreme) {
    const Edge& edge = GetParam();
    const auto i = static_cast<size_t>(edge.index);
    const double bound = edge.asked > 0 ? kCharacterMax[i] : kCharacterMin[i];
    // Every factory sound: how loud a value plays depends on the body, exciter and filter
    // around it.
    for (int preset = 0; preset < kFactoryPresetCount; ++preset) {
        SCOPED_TRACE(kFactoryPresets[static_cast<size_t>(preset)].name);
        std::array<double, kCharacterCount> character;
        std::copy(std::begin(kFactoryPresets[static_cast<size_t>(preset)].character),
                  std::end(kFactoryPresets[static_cast<size_t>(preset)].character), character.begin());
        double held = 0.0;
        character[i] = edge.factoryExtreme;
        const Level factory = render(preset, character, held);
        ASSERT_EQ(held, edge.factoryExtreme) << "the factory extreme lies inside the range";
        character[i] = edge.asked;
        const Level hostile = render(preset, character, held);
        EXPECT_EQ(held, bound) << "the asked value is held to the bound";
        ASSERT_GT(factory.peakDb, -80.0) << "a preset that plays";
        EXPECT_LE(hostile.peakDb, factory.peakDb + kAllowedDb);
        EXPECT_LE(hostile.rmsDb, factory.rmsDb + kAllowedDb);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, CharacterLoudness, testing::ValuesIn(kEdges),
                         [](const testing::TestParamInfo<Edge>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillimore::test

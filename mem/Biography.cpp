// Biography synthesis.
#include "mem/Biography.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillimore {
namespace {

constexpr double kNoteSpacing = 0.28; // s between synthesised notes
constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kSeed = 7;
// Far beyond any shipped length (8 min = 1714 notes); keeps a wild argument from spinning
// the main thread for hours.
constexpr int64_t kMaxNotes = 10'000'000;

// SplitMix64 draw number n (the state advanced n times from the seed), as u in [0, 1).
double draw(uint64_t n) noexcept
{
    // Draw n is computed directly rather than by stepping a state, so the same k always yields the
    // same note.
    uint64_t z = kSeed + n * kGolden;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z = z ^ (z >> 31);
    // The top 53 bits scaled by 2^-53 give u in [0, 1).
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

int32_t mod12(int64_t v) noexcept
{
    // C++ % keeps the sign of v, so −1 % 12 is −1, which becomes 11.
    auto r = static_cast<int32_t>(v % 12);
    return r < 0 ? r + 12 : r;
}

bool isUntouched(const Biography& b) noexcept
{
    return b.patternLength <= 1 && b.pattern[0] == 0 && b.name != nullptr && std::strcmp(b.name, "Untouched") == 0;
}

} // namespace

BiographyNote biographyNote(const Biography& biography, int64_t k) noexcept
{
    // The first draw is skipped; note k takes draw 2k + 2 for its octave, 2k + 3 for velocity.
    const auto n = static_cast<uint64_t>(k);
    const double octaveU = draw(2 * n + 2);
    const double velocityU = draw(2 * n + 3);
    const int32_t length = std::clamp(biography.patternLength, 1, 10);
    const int32_t offset = biography.pattern[k % length];
    // Because u < 1, octave is 0, 1 or 2; the −12 below turns that into one octave down, none or
    // one up.
    const int32_t octave = static_cast<int32_t>(3.0 * octaveU);
    // For example, baseNote 60, offset 4 and octave 2 give 60 + 4 + 24 − 12 = 76.
    const int32_t note = std::clamp(biography.baseNote + offset + 12 * octave - 12, 33, 92);
    // 44 · u is below 44, so velocity ranges from 72 to 115.
    return {note, 72 + static_cast<int32_t>(44.0 * velocityU)};
}

int64_t biographyNoteCount(double minutes) noexcept
{
    // Negative minutes and NaN both give one note.
    if (!(minutes >= 0.0))
        return 1;
    // For example, 8 minutes is 480 / 0.28 ≈ 1714.3 notes, truncated to 1714.
    const double notes = minutes * 60.0 / kNoteSpacing;
    if (notes >= static_cast<double>(kMaxNotes))
        return kMaxNotes;
    const auto e = static_cast<int64_t>(notes);
    return e < 2 ? 1 : e;
}

void synthesizeBiography(const Biography& biography, std::span<const double> bodyPitchClasses, double forgetDays,
                         double engravePct, uint64_t now, double (&trace)[quillimore::dsp::kModeCount],
                         memfmt::MemoryCartV1& cart, double minutes) noexcept
{
    // Both outputs are zeroed first, so the Untouched return and a single-note run, where the loop
    // never runs, leave them all zero.
    std::fill(std::begin(trace), std::end(trace), 0.0);
    std::memset(&cart, 0, sizeof cart);
    if (isUntouched(biography))
        return;

    const int64_t notes = biographyNoteCount(minutes);
    const double days = forgetDays >= 1.0 ? forgetDays : 1.0; // also turns a NaN into 1 day
    // This is the decay per note spacing: e^(−0.28 / 86400) for one day.
    const double decay = std::exp(-kNoteSpacing / (days * 86400.0));
    const int count = static_cast<int>(std::min<size_t>(bodyPitchClasses.size(), quillimore::dsp::kModeCount));
    const auto hour = static_cast<uint32_t>(now / 3600);

    BiographyNote from = biographyNote(biography, 0);
    for (int64_t l = 0; l + 1 < notes; ++l) {
        const BiographyNote to = biographyNote(biography, l + 1);
        const int32_t interval = to.note - from.note;
        // For example, velocity 100 and engravePct 50 give 100/127 · 0.078 ≈ 0.061.
        const double ink = from.velocity / 127.0 * (engravePct / 100.0 * 0.156);
        if (count > 0) {
            const auto kernel = quillimore::dsp::intervalKernel(bodyPitchClasses.data(), count, interval);
            for (int m = 0; m < count; ++m)
                trace[m] = ((kernel[m] * (ink * 40.0)) / 40.0 + trace[m]) * decay;
        }
        // For example, from.note 62 (class 2) and interval −3 (class 9) give cell 33; cells run
        // from 0 to 143.
        const int cell = 12 * mod12(from.note) + mod12(interval);
        const double w = static_cast<double>(cart.weight[cell]) * decay + ink;
        cart.weight[cell] = static_cast<float>(std::clamp(w, 0.0, 20.0));
        cart.hourStamp[cell] = hour;
        from = to;
    }
    for (double& v : trace)
        v = std::clamp(v, 0.0, 20.0);
}

} // namespace quillimore

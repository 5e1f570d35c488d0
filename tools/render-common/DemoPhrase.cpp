// DemoPhrase: a short phrase of intervals, so an instrument that remembers what it plays has
// fifths and octaves to engrave.
#include "tools/render-common/DemoPhrase.h"

#include <algorithm>

namespace quillimore::render {
namespace {

struct Note {
    double startS;
    double lengthS;
    int channel;  // 0 bell, 1 bowed bass, 2 tine, 3 breathy pad
    int note;
    int velocity;  // 1..127
};

constexpr Note kNotes[] = {
    {0.00, 0.40, 0, 60, 100}, {0.45, 0.40, 0, 67, 90},  {0.90, 0.40, 0, 72, 110}, {1.35, 0.80, 0, 64, 80},
    {0.00, 2.20, 1, 48, 70},  {2.30, 1.60, 1, 43, 75},  {2.30, 1.60, 3, 55, 60},  {2.40, 0.20, 2, 79, 100},
    {2.70, 0.20, 2, 76, 90},  {3.00, 0.20, 2, 74, 95},  {3.30, 0.60, 2, 71, 100}, {4.20, 1.80, 1, 36, 90},
    {4.20, 1.80, 3, 60, 70},  {4.25, 1.20, 0, 84, 80},
};

MidiSequence build()
{
    MidiSequence s;
    for (const Note& n : kNotes) {
        const auto ch = static_cast<std::uint8_t>(n.channel);
        s.events.push_back({n.startS, static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(n.note),
                            static_cast<std::uint8_t>(n.velocity)});
        s.events.push_back({n.startS + n.lengthS, static_cast<std::uint8_t>(0x80 | ch),
                            static_cast<std::uint8_t>(n.note), 0});
        s.lengthSeconds = std::max(s.lengthSeconds, n.startS + n.lengthS);
    }
    // Note-offs first at a tie, so a note that ends as another starts never cuts the new one.
    std::stable_sort(s.events.begin(), s.events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.seconds != b.seconds) return a.seconds < b.seconds;
        return a.isNoteOff() && !b.isNoteOff();
    });
    return s;
}

} // namespace

const MidiSequence& demoPhrase()
{
    static const MidiSequence phrase = build();
    return phrase;
}

} // namespace quillimore::render

// Tests of the ink tracker: interval events, weights from velocity or pressure, releases.
#include "dsp/InkTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quillimore::dsp;

namespace {

// One scripted input to the tracker: a note-on, note-off or pressure change at a given channel and
// time.
struct Step {
    enum Kind { On, Off, Pressure } kind;
    int note;       // note, or unused for pressure
    double value;   // velocity or pressure
    int channel;
    double time;
};

// Plays the steps and returns the event of the last note-on (if any).
std::optional<InkEvent> play(InkTracker& t, const std::vector<Step>& steps)
{
    std::optional<InkEvent> last;
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::On: {
            InkEvent e;
            // The event is kept only when noteOn reports one; a later note-on that reports nothing
            // resets the result to empty, so only the final note-on counts.
            last = t.noteOn(s.note, s.value, s.channel, s.time, e) ? std::optional<InkEvent>(e) : std::nullopt;
            break;
        }
        case Step::Off: t.noteOff(s.note, s.channel, s.time); break;
        case Step::Pressure: t.pressure(s.value, s.channel, s.time); break;
        }
    }
    return last;
}

} // namespace

TEST(InkTracker, EventsFromPlayedIntervals)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        double interval, weight, duration;
        int prevNote;
    };
    using S = Step;
    // Expected values follow from the steps: "downward interval" holds 72 for 0.5 s at velocity
    // 0.8, giving weight 0.4 and interval 65 - 72 = -7; the first case would weigh 1 x 3 = 3, so
    // the cap of 2 applies.
    const Case cases[] = {
        {"held 3 s at velocity 1: weight capped at 2",
         {{S::On, 60, 1.0, 0, 0.0}, {S::On, 67, 1.0, 0, 3.0}}, 7, 2.0, 3.0, 60},
        {"same note twice", {{S::On, 60, 0.5, 0, 0.0}, {S::Off, 60, 0, 0, 1.0}, {S::On, 60, 0.5, 0, 2.0}}, 0, 0.5, 1.0, 60},
        {"downward interval", {{S::On, 72, 0.8, 1, 1.0}, {S::Off, 72, 0, 1, 1.5}, {S::On, 65, 1.0, 1, 4.0}}, -7, 0.4, 0.5, 72},
        {"note-off on another channel leaves the note held",
         {{S::On, 60, 0.5, 0, 0.0}, {S::Off, 60, 0, 1, 0.5}, {S::On, 62, 1.0, 0, 1.5}}, 2, 0.75, 1.5, 60},
        {"note-off for another note leaves it held",
         {{S::On, 60, 0.5, 0, 0.0}, {S::Off, 61, 0, 0, 0.5}, {S::On, 62, 1.0, 0, 1.0}}, 2, 0.5, 1.0, 60},
        {"pressure 0.5 from 1 s to the release at 3 s",
         {{S::On, 60, 0.1, 0, 0.0}, {S::Pressure, 0, 0.5, 0, 1.0}, {S::Off, 60, 0, 0, 3.0}, {S::On, 64, 1, 0, 9.0}}, 4, 1.0, 3.0, 60},
        {"pressure still held counts up to the next note",
         {{S::On, 60, 0.1, 0, 0.0}, {S::Pressure, 0, 0.25, -1, 1.0}, {S::On, 64, 1, 0, 3.0}}, 4, 0.5, 3.0, 60},
        {"pressure after the release or on another channel changes nothing",
         {{S::On, 60, 0.1, 2, 0.0}, {S::Pressure, 0, 1.0, 3, 0.5}, {S::Off, 60, 0, 2, 1.0}, {S::Pressure, 0, 1.0, 2, 1.5}, {S::On, 64, 1, 2, 3.0}},
         4, 0.1, 1.0, 60},
        {"pressure integral capped at 2",
         {{S::On, 60, 0.1, 0, 0.0}, {S::Pressure, 0, 1.0, 0, 0.0}, {S::On, 61, 1, 0, 5.0}}, 1, 2.0, 5.0, 60},
        {"clock going backwards gives zero weight and duration",
         {{S::On, 60, 1.0, 0, 5.0}, {S::On, 61, 1.0, 0, 4.0}}, 1, 0.0, 0.0, 60},
        {"velocity above 1 is clamped",
         {{S::On, 60, 7.0, 0, 0.0}, {S::On, 61, 1.0, 0, 0.5}}, 1, 0.5, 0.5, 60},
    };
    // A fresh tracker per case keeps one case's held note or pressure from leaking into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InkTracker t;
        const auto e = play(t, c.steps);
        // Every case ends with a second note-on, so an event must exist; without one the field
        // checks below would read an empty optional.
        ASSERT_TRUE(e.has_value());
        EXPECT_DOUBLE_EQ(e->interval, c.interval);
        EXPECT_NEAR(e->weight, c.weight, 1e-12);
        EXPECT_NEAR(e->duration, c.duration, 1e-12);
        EXPECT_EQ(e->prevNote, c.prevNote);
    }
}

TEST(InkTracker, FirstNoteAfterConstructionOrPreparationYieldsNothing)
{
    InkTracker t;
    // Sentinel values let the test prove noteOn leaves the event alone when it returns false.
    InkEvent e{1.5, 1.5, 99, 1.5};
    EXPECT_FALSE(t.noteOn(60, 1, 0, 0, e));
    EXPECT_EQ(e.prevNote, 99); // untouched
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.followedNote(), 60);
    // After prepare the tracker has no previous note again, so the next note-on also yields
    // nothing.
    t.prepare();
    EXPECT_FALSE(t.isActive());
    EXPECT_FALSE(t.noteOn(62, 1, 0, 1, e));
}

TEST(InkTracker, EditorNotesIgnoreMidiChannels)
{
    InkTracker t;
    InkEvent e;
    t.noteOn(60, 1, InkTracker::kEditorChannel, 0, e);
    // Every MIDI channel 0 to 15 is tried, so none of them may release or press an editor-channel
    // note.
    for (int ch = 0; ch < 16; ++ch) {
        t.noteOff(60, ch, 1.0);
        t.pressure(1.0, ch, 1.0);
    }
    EXPECT_FALSE(t.isReleased());
    EXPECT_FALSE(t.pressureSeen);
    // Only a note-off on the editor channel itself releases the note, and its time is recorded.
    t.noteOff(60, InkTracker::kEditorChannel, 2.0);
    EXPECT_TRUE(t.isReleased());
    EXPECT_DOUBLE_EQ(t.releaseTime.load(), 2.0);
}

// Tests of MIDI and on-screen keyboard handling on the audio thread: pedal, note-off forms,
// pressure routing, program changes and the editor's velocity mapping.
#include "plugin/ParamId.h"
#include "tests/support/PluginFixture.h"

namespace quillimore::test {
namespace {

using MidiInput = PluginFixture;

// The main-bank voice playing `note` that the player still holds, or null.
const dsp::Voice* heldVoice(const TestPlug& p, int note) {
    // Skips voices that are still sounding but no longer held, so a note in its release tail
    // counts as not held.
    for (const dsp::Voice& v : p.engine.voices) {
        if (v.active && v.held && v.note == note) return &v;
    }
    return nullptr;
}

TEST_F(MidiInput, NoteOnWithVelocityZeroIsANoteOffAlsoUnderThePedal) {
    TestPlug& p = makePlug();
    // Status 0x90 is a note-on on channel 0.
    p.midi(0x90, 60, 100);
    ASSERT_NE(heldVoice(p, 60), nullptr);
    // A note-on with velocity 0 ends the note the same way a note-off does.
    p.midi(0x90, 60, 0);
    EXPECT_EQ(heldVoice(p, 60), nullptr);

    // Controller 64, the sustain pedal, at its top value.
    p.midi(0xB0, 64, 127);
    p.midi(0x90, 62, 100);
    p.midi(0x90, 62, 0);
    EXPECT_NE(heldVoice(p, 62), nullptr) << "held back by the pedal";
    EXPECT_TRUE(p.sustainedNotes[62]);
    EXPECT_TRUE(p.inkTracker.isReleased()) << "the tracker hears the key go up regardless";
}

// Values 64 and above hold the note; 63 and below do not.
TEST_F(MidiInput, PedalHoldsFrom64AndReleasesBelow) {
    struct Case { int value; bool holds; };
    const Case cases[] = {{63, false}, {64, true}, {0, false}, {127, true}};
    for (const Case& c : cases) {
        // A fresh plug for each case, so no pedal state carries over.
        TestPlug& p = makePlug();
        p.midi(0xB0, 64, static_cast<uint8_t>(c.value));
        p.midi(0x90, 60, 90);
        p.midi(0x80, 60, 0);
        EXPECT_EQ(heldVoice(p, 60) != nullptr, c.holds) << c.value;
        // Pedal up releases the held voice and clears its held-back mark.
        p.midi(0xB0, 64, 0);
        EXPECT_EQ(heldVoice(p, 60), nullptr) << "pedal up releases " << c.value;
        EXPECT_FALSE(p.sustainedNotes[60]);
    }
}

TEST_F(MidiInput, ReStrikeUnderThePedalClearsTheHeldBackMark) {
    TestPlug& p = makePlug();
    p.midi(0xB0, 64, 100);
    p.midi(0x90, 60, 90);
    p.midi(0x80, 60, 0);
    ASSERT_TRUE(p.sustainedNotes[60]);
    p.midi(0x90, 60, 90);
    // Striking the key again under the pedal drops the mark the earlier note-off left.
    EXPECT_FALSE(p.sustainedNotes[60]);
    p.midi(0xB0, 64, 0);
    // Without that mark, pedal up has nothing to release on key 60.
    EXPECT_NE(heldVoice(p, 60), nullptr) << "pedal release leaves the re-struck note sounding";
    p.midi(0x80, 60, 0);
    EXPECT_EQ(heldVoice(p, 60), nullptr);
}

// A choke ends a note the pedal holds and drops its held-back mark, so a later pedal release
// cannot end a note struck on the same key afterwards from the on-screen keyboard.
TEST_F(MidiInput, AChokeUnderThePedalEndsTheNoteAndItsHeldBackMark) {
    TestPlug& p = makePlug();
    // Editor notes are taken from their queue only during ProcessBlock, so a 64-frame buffer is
    // kept for it.
    Outputs out(64);
    p.midi(0xB0, 64, 127);
    p.midi(0x90, 60, 90);
    p.midi(0x80, 60, 0);
    ASSERT_NE(heldVoice(p, 60), nullptr);
    ASSERT_TRUE(p.sustainedNotes[60]);
    p.ProcessNoteChoke(0, 60);
    EXPECT_EQ(heldVoice(p, 60), nullptr);
    EXPECT_FALSE(p.sustainedNotes[60]);
    // Pushed onto the editor's queue; the voice starts only in the ProcessBlock call below.
    p.pushEditorNote({EditorNoteEvent::kNoteOn, 60, 0.7f});
    p.ProcessBlock(nullptr, out.ptr, 64);
    ASSERT_NE(heldVoice(p, 60), nullptr);
    // Had the choke left the mark, this pedal release would end the editor's note.
    p.midi(0xB0, 64, 0);
    EXPECT_NE(heldVoice(p, 60), nullptr) << "the key struck after the choke is still down";
}

TEST_F(MidiInput, AllNotesOffReleasesHeldVoicesButKeepsThePedalState) {
    TestPlug& p = makePlug();
    p.midi(0xB0, 64, 100);
    p.midi(0x90, 60, 90);
    p.midi(0x90, 64, 90);
    p.midi(0x80, 64, 0);
    // Controller 123, all notes off.
    p.midi(0xB0, 123, 0);
    // Key 60 was never let go, yet its voice is released.
    EXPECT_EQ(heldVoice(p, 60), nullptr);
    EXPECT_TRUE(p.sustainDown);
    // The mark left on note 64 by the pedal survives the all-notes-off.
    EXPECT_TRUE(p.sustainedNotes[64]);
}

TEST_F(MidiInput, PressureReachesTheTrackerOnlyFromTheTrackedNoteAndChannel) {
    struct Case { bool velocityOnly; uint8_t status, d1, d2; bool seen; };
    const Case cases[] = {
        {false, 0xA0, 60, 64, true},   // poly pressure on the followed note
        {false, 0xA0, 61, 64, false},  // poly pressure on another note
        {false, 0xD0, 64, 0, true},    // channel pressure, same channel
        {false, 0xD1, 64, 0, false},   // channel pressure, other channel
        {true, 0xA0, 60, 64, false},   // pressure source = velocity: ignored
        {true, 0xD0, 64, 0, false},
    };
    for (const Case& c : cases) {
        TestPlug& p = makePlug();
        p.pressureSource.store(c.velocityOnly);
        // Note 60 on channel 0 becomes the note the tracker follows.
        p.midi(0x90, 60, 100);
        // For 0xD0 and 0xD1 the first data byte is the pressure value and the second is unused.
        p.midi(c.status, c.d1, c.d2);
        EXPECT_EQ(p.inkTracker.pressureSeen, c.seen) << std::hex << int(c.status) << " " << int(c.d1);
    }
}

TEST_F(MidiInput, IntervalsBecomeInkEventsAndProgramChangesWaitForTheIdleTick) {
    TestPlug& p = makePlug();
    p.midi(0x90, 60, 100);
    // 67 after 60 gives one interval of 7 semitones; the first note has no interval before it.
    p.midi(0x90, 67, 100);
    p.midi(0xE0, 0, 64);   // pitch bend: ignored
    // Program change to 5: stored as pending here, applied only by the idle tick.
    p.midi(0xC0, 5, 0);
    // Both notes are counted, though only one of them makes an ink event.
    EXPECT_EQ(p.notesPlayed.load(), 2);
    EXPECT_EQ(p.inkRing.size(), 1u);
    dsp::InkEvent ev;
    ASSERT_TRUE(p.inkRing.pop(ev));
    EXPECT_EQ(ev.interval, 7.0);
    EXPECT_EQ(ev.prevNote, 60);
    EXPECT_EQ(p.pendingProgram.load(), 5);
    // -1 means no program has been applied yet.
    EXPECT_EQ(p.lastProgram.load(), -1);
}

TEST_F(MidiInput, EditorKeyboardVelocityIsRoundedAndNeverZero) {
    struct Case { float value; int key; };
    // 0.5 expects 64, that is 0.5 × 127 = 63.5 rounded up; 2 is held at 127; 0.003 gives 0.381,
    // which rounds to 0 and is raised to 1.
    const Case cases[] = {{0.f, 1}, {0.5f, 64}, {1.f, 127}, {2.f, 127}, {0.003f, 1}};
    for (const Case& c : cases) {
        TestPlug& p = makePlug();
        ASSERT_TRUE(p.pushEditorNote({EditorNoteEvent::kNoteOn, 60, c.value}));
        Outputs out(64);
        p.ProcessBlock(nullptr, out.ptr, 64);
        const dsp::Voice* v = heldVoice(p, 60);
        ASSERT_NE(v, nullptr) << c.value;
        EXPECT_EQ(v->velocity, c.key) << c.value;
        // Editor notes reach the tracker on its own editor channel.
        EXPECT_EQ(p.inkTracker.channel, dsp::InkTracker::kEditorChannel);
    }
}

TEST_F(MidiInput, EditorNotesIgnoreThePedalAndMidiChannels) {
    TestPlug& p = makePlug();
    Outputs out(64);
    p.pushEditorNote({EditorNoteEvent::kNoteOn, 60, 0.8f});
    p.ProcessBlock(nullptr, out.ptr, 64);
    p.midi(0x80, 60, 0);  // channel 0 is not the editor's: the tracker keeps the note held
    EXPECT_FALSE(p.inkTracker.isReleased());

    // Pedal down before the editor note, which should not hold it.
    p.midi(0xB0, 64, 127);
    p.pushEditorNote({EditorNoteEvent::kNoteOn, 62, 0.8f});
    // Both events reach the engine in the same block, in the order pushed.
    p.pushEditorNote({EditorNoteEvent::kNoteOff, 62, 0.f});
    p.ProcessBlock(nullptr, out.ptr, 64);
    EXPECT_TRUE(p.inkTracker.isReleased());
    EXPECT_EQ(heldVoice(p, 62), nullptr) << "the pedal does not hold editor notes";
    EXPECT_FALSE(p.sustainedNotes[62]);
}

// With velocity as the source, no pressure is recorded for an editor note at all.
TEST_F(MidiInput, EditorNoteOnTakesItsValueAsFirstPressureUnlessVelocityIsTheSource) {
    for (bool velocityOnly : {false, true}) {
        TestPlug& p = makePlug();
        p.pressureSource.store(velocityOnly);
        p.pushEditorNote({EditorNoteEvent::kNoteOn, 60, 0.25f});
        Outputs out(64);
        p.ProcessBlock(nullptr, out.ptr, 64);
        EXPECT_EQ(p.inkTracker.pressureSeen, !velocityOnly);
        if (!velocityOnly) {
            EXPECT_DOUBLE_EQ(p.inkTracker.lastPressure, 0.25);
        }
    }
}

}  // namespace
}  // namespace quillimore::test

// Input events: CLAP notes and MIDI reach the plug-in as MIDI messages, at the block start.
#include <cmath>
#include <limits>

#include "framework/clap/ClapEventInput.h"
#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

using ClapNoteEvents = ClapInstanceTest;

// Level of Main after one block: held velocities / 127 * Gain (50 %).
double playOne(host::ClapInstance& inst, const host::ClapEventList& events) {
  // Each call processes a 32-frame block and reads the first sample of output channel 0.
  inst.process(32, events);
  return inst.output(0, 0).front();
}

TEST_F(ClapNoteEvents, VelocityIsRoundedAndKeptInOneTo127) {
  start();
  const struct {
    double velocity;
    int expected;
  } cases[] = {{1.0, 127}, {0.5, 64}, {0.499, 63}, {0.001, 1}, {0.0, 1}, {-3.0, 1},
               {2.0, 127}, {std::numeric_limits<double>::quiet_NaN(), 1}};
  // Each case gets its own key, so a note from one case cannot stand in for the next.
  int key = 40;
  for (const auto& c : cases) {
    host::ClapEventList on;
    on.noteOn(0, key, c.velocity);
    // Velocity 0.5 gives 63.5, which rounds to 64. 0.499 gives about 63.4, so 63. 0.001 gives
    // 0.127, which rounds to 0 and is raised to 1. NaN and negative values also give 1.
    EXPECT_NEAR(playOne(*inst_, on), c.expected / 127. * 0.5, 1e-9) << c.velocity;
    host::ClapEventList off;
    off.noteOff(0, key);
    // The note-off silences the output, so each case starts with nothing held.
    EXPECT_EQ(playOne(*inst_, off), 0.0);
    ++key;
  }
}

TEST_F(ClapNoteEvents, ChokeAndOffEndNotesOneOrAll) {
  start();
  host::ClapEventList events;
  events.noteOn(0, 60, 1.0);
  events.noteOn(0, 64, 1.0);
  events.noteOn(0, 67, 1.0, 3);
  // Three notes at full velocity give 3 × 127/127 × 0.5 = 1.5.
  EXPECT_NEAR(playOne(*inst_, events), 1.5, 1e-9);
  events.clear();
  events.noteChoke(0, 64);
  // Choking key 64 leaves two notes, 1.0.
  EXPECT_NEAR(playOne(*inst_, events), 1.0, 1e-9);
  events.clear();
  events.noteOff(0, -1, 0.0, 3);  // every key of channel 4
  EXPECT_EQ(playOne(*inst_, events), 0.0);
  events.clear();
  events.noteOn(0, 70, 1.0);
  playOne(*inst_, events);
  events.clear();
  events.noteChoke(0, -1);  // every note
  EXPECT_EQ(playOne(*inst_, events), 0.0);
}

TEST_F(ClapNoteEvents, MidiPassesThroughAndOthersAreSkipped) {
  start();
  host::ClapEventList events;
  // Status 0x93 is a note-on on channel 4, here key 60 at velocity 100, at frame 5.
  events.midi(5, 0x93, 60, 100);
  EXPECT_NEAR(playOne(*inst_, events), 100 / 127. * 0.5, 1e-9);
  Probe p = readProbe(*inst_);
  // The status, key and velocity are packed as 0x93, 0x3c, 0x64.
  EXPECT_EQ(p.lastMidi, 0x933c64u);
  const std::uint32_t count = p.midiCount;

  events.clear();
  events.noteOn(0, 61, 1.0, 0, 1);  // a second note port we do not have
  events.midi(0, 0x90, 62, 100, 1);
  events.midi(0, 0x40, 1, 2);  // not a status byte
  clap_event_note foreign{};
  // Event space 7 is not the core space, so this note is skipped.
  foreign.header = {sizeof(foreign), 0, 7, CLAP_EVENT_NOTE_ON, 0};
  foreign.key = 63;
  foreign.velocity = 1.0;
  events.raw(&foreign.header);
  clap_event_note shortNote{};
  // The size covers only the header, so the note's fields are absent and the event is skipped.
  shortNote.header = {sizeof(clap_event_header), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
  events.raw(&shortNote.header);
  // Only the note from the previous block still sounds. No event in this list added a message.
  EXPECT_NEAR(playOne(*inst_, events), 100 / 127. * 0.5, 1e-9);
  EXPECT_EQ(readProbe(*inst_).midiCount, count);
}

TEST(ClapEventTranslation, NotesBecomeMidiBytes) {
  const struct {
    std::uint16_t type;
    int channel, key;
    double velocity;
    std::uint32_t expected;  // status << 16 | data1 << 8 | data2, 0 = nothing
  } cases[] = {
      {CLAP_EVENT_NOTE_ON, 0, 60, 0.5, 0x903c40},  {CLAP_EVENT_NOTE_ON, 15, 127, 1.0, 0x9f7f7f},
      {CLAP_EVENT_NOTE_ON, -1, 60, 1.0, 0x903c7f}, {CLAP_EVENT_NOTE_OFF, 2, 60, 0.7, 0x823c00},
      {CLAP_EVENT_NOTE_CHOKE, 1, 61, 0.0, 0x813d00}, {CLAP_EVENT_NOTE_ON, 0, 128, 1.0, 0},
      {CLAP_EVENT_NOTE_ON, 0, -1, 1.0, 0},         {CLAP_EVENT_NOTE_END, 0, 60, 1.0, 0},
      {CLAP_EVENT_NOTE_EXPRESSION, 0, 60, 1.0, 0},
  };
  // Channel -1 becomes channel 1's 0x90. Note-off and choke both give 0x8n with velocity 0. Keys
  // outside 0..127, note-end and expression events give nothing.
  for (const auto& c : cases) {
    clap_event_note e{};
    e.header = {sizeof(e), 3, CLAP_CORE_EVENT_SPACE_ID, c.type, 0};
    e.channel = static_cast<std::int16_t>(c.channel);
    e.key = static_cast<std::int16_t>(c.key);
    e.velocity = c.velocity;
    std::uint32_t got = 0;
    int calls = 0;
    iplug::translateClapEvent(
        &e.header,
        [&](const iplug::IMidiMsg& m) {
          // The message is packed as status << 16 | data1 << 8 | data2, the same layout as the
          // expected values.
          got = std::uint32_t{m.mStatus} << 16 | std::uint32_t{m.mData1} << 8 | m.mData2;
          ++calls;
        },
        [](std::uint32_t, double) {});
    EXPECT_EQ(got, c.expected) << "type " << c.type << " key " << c.key;
    // A valid event must call back exactly once. Every other event must not call back at all.
    EXPECT_EQ(calls, c.expected != 0 ? 1 : 0);
  }
}

TEST(ClapEventTranslation, ParamValuesKeepTheirPlainValue) {
  clap_event_param_value v{};
  v.header = {sizeof(v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  v.param_id = 6;
  v.value = 143.0;
  std::uint32_t id = 0;
  double value = 0;
  // A parameter event must never reach the MIDI callback.
  iplug::translateClapEvent(&v.header, [](const iplug::IMidiMsg&) { FAIL(); },
                            [&](std::uint32_t i, double x) {
                              id = i;
                              value = x;
                            });
  EXPECT_EQ(id, 6u);
  // The value arrives in plain units, 143, unchanged rather than normalised.
  EXPECT_EQ(value, 143.0);
}

}  // namespace
}  // namespace quillimore::test

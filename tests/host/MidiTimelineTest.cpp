// MidiTimeline: Standard MIDI File timing, running status and refusal of damaged files.
#include "tools/host/MidiTimeline.h"

#include <gtest/gtest.h>

#include <initializer_list>

using qhost::TimedMidi;

namespace {

// Builds a Standard MIDI File in memory: an MThd chunk of length 6 with format, track count and
// division as big-endian 16-bit values, then one MTrk chunk per track with a big-endian 32-bit
// length. Only the low byte of the format and of the track count is written, so both must stay
// below 256. A division with its top bit set, such as 0xE728, selects SMPTE timing.
std::vector<uint8_t> smf(uint16_t format, std::initializer_list<std::vector<uint8_t>> tracks, uint16_t division = 96) {
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0,
                            static_cast<uint8_t>(tracks.size()), static_cast<uint8_t>(division >> 8),
                            static_cast<uint8_t>(division)};
  for (const auto& t : tracks) {
    const uint32_t n = static_cast<uint32_t>(t.size());
    b.insert(b.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

}  // namespace

// At the default 500000 us per quarter, delta 0x60 is 96 ticks, one quarter, so 0.5 s. After the
// tempo meta event each quarter lasts 250000 us, so the next 96 ticks add 0.25 s.
TEST(MidiTimeline, TempoChangesRunningStatusAndZeroVelocity) {
  // 96 ticks per quarter; 120 bpm, then 240 bpm from tick 96.
  const auto bytes = smf(0, {{0x00, 0x90, 60, 100,               // note on at 0
                              0x60, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90,  // tick 96: tempo 250000 us
                              0x00, 62, 90,                      // running status note on at tick 96
                              0x60, 60, 0,                       // tick 192: velocity 0
                              0x00, 0xF0, 2, 0x7D, 0xF7,         // a system exclusive, skipped
                              0x00, 0xC3, 5,                     // program change, one data byte
                              0x81, 0x40, 0xB9, 64, 127,         // tick 192 + 192: controller
                              0x00, 0xFF, 0x2F, 0x00}});
  std::vector<TimedMidi> out;
  std::string error;
  ASSERT_TRUE(qhost::parseMidiFile(bytes, out, error)) << error;
  // The tempo and end-of-track meta events and the system exclusive never reach the output. The
  // velocity-0 note on is kept as an event.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_DOUBLE_EQ(out[0].seconds, 0.0);
  EXPECT_DOUBLE_EQ(out[1].seconds, 0.5);
  EXPECT_EQ(out[1].status, 0x90);
  EXPECT_EQ(out[1].data1, 62);
  EXPECT_DOUBLE_EQ(out[2].seconds, 0.75);
  EXPECT_EQ(out[2].data2, 0);
  EXPECT_EQ(out[3].status, 0xC3);
  EXPECT_EQ(out[3].data1, 5);
  // The two-byte delta 0x81 0x40 reads as 1 * 128 + 64 = 192 ticks, two quarters of 0.25 s, so the
  // time is 0.75 + 0.5.
  EXPECT_DOUBLE_EQ(out[4].seconds, 1.25);
  EXPECT_EQ(out[4].status, 0xB9);
}

// The tempo in the first track (0x0F4240, one million us per quarter) times every track. The third
// track's note at 48 ticks comes before the second's at 96, so the output is ordered by time, not
// by track.
TEST(MidiTimeline, TracksOfAFormatOneFileMergeInTime) {
  const auto bytes = smf(1, {{0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00},  // 60 bpm
                             {0x60, 0x90, 64, 1, 0x00, 0xFF, 0x2F, 0x00},
                             {0x30, 0x91, 67, 2, 0x00, 0xFF, 0x2F, 0x00}});
  std::vector<TimedMidi> out;
  std::string error;
  ASSERT_TRUE(qhost::parseMidiFile(bytes, out, error)) << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].status, 0x91);
  EXPECT_DOUBLE_EQ(out[0].seconds, 0.5);  // 48 ticks of a one-second quarter
  EXPECT_DOUBLE_EQ(out[1].seconds, 1.0);
}

TEST(MidiTimeline, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto good = smf(0, {{0x00, 0x90, 60, 100}});
  auto truncated = good;
  truncated.resize(truncated.size() - 1);
  auto longTrack = good;
  // Index 21 is the low byte of the first track's length (14 header bytes, then MTrk and three
  // higher length bytes), so the 4-byte track now claims 64.
  longTrack[21] = 0x40;  // track length far beyond the file
  const Case cases[] = {
      {"empty", {}},
      {"not a midi file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
      {"truncated event", smf(0, {{0x00, 0x90, 60}})},
      {"track length", longTrack},
      {"data without status", smf(0, {{0x00, 60, 100}})},
      {"endless delta", smf(0, {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1}})},
      {"smpte timing", smf(0, {{0x00, 0x90, 60, 100}}, 0xE728)},
      {"format 2", smf(2, {{0x00, 0x90, 60, 100}})},
      {"data byte over 127", smf(0, {{0x00, 0x90, 60, 200}})},
  };
  for (const Case& c : cases) {
    std::vector<TimedMidi> out;
    std::string error;
    EXPECT_FALSE(qhost::parseMidiFile(c.bytes, out, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::vector<TimedMidi> out;
  std::string error;
  EXPECT_TRUE(qhost::parseMidiFile(good, out, error)) << error;  // the untouched file is fine
  EXPECT_FALSE(qhost::readMidiFile("/nonexistent/file.mid", out, error));
}

// Each event with high nibble 9 counts as opening a note and each other event as closing one, so a
// zero sum means openings and closings balance. Times may never go backwards.
TEST(MidiTimeline, DemoPhraseIsOrderedAndClosesEveryNote) {
  const auto t = qhost::demoTimeline();
  ASSERT_FALSE(t.empty());
  int open = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i) {
      EXPECT_LE(t[i - 1].seconds, t[i].seconds);
    }
    open += (t[i].status >> 4) == 9 ? 1 : -1;
  }
  EXPECT_EQ(open, 0);
  EXPECT_GT(qhost::timelineLength(t), 5.0);
}

// Block schedule: calls cut at every event, never longer than the block, covering the render
// exactly; a VST3 receiver never gets a controller after a note in one call.
#include "tools/render-common/BlockSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillimore::render {
namespace {

// One processing call as the schedule reported it: its first frame, its length, and the event
// indices handed over at its start.
struct Seen {
    long long start;
    int frames;
    std::vector<int> events;  // indices delivered at the call's start
};

// Drains the schedule until next returns false, turning each call's range [first, first + count)
// into explicit indices.
std::vector<Seen> walk(const MidiSequence& seq, double rate, long long total, int block, int maxEvents,
                       CallOrder order)
{
    BlockSchedule schedule(seq, rate, total, block, maxEvents, order);
    std::vector<Seen> calls;
    BlockSchedule::Call c;
    while (schedule.next(c)) {
        Seen s{c.startFrame, c.frames, {}};
        for (std::size_t i = c.first; i < c.first + c.count; ++i) s.events.push_back(static_cast<int>(i));
        calls.push_back(s);
    }
    return calls;
}

MidiEvent at(double seconds, int status, int d1 = 60, int d2 = 100)
{
    return {seconds, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d2)};
}

// At 1000 Hz, 0.1 s is frame 100 and 1.0 s frame 1000: the first call stops at frame 100; the two
// events there start a call capped at 512 frames; the next call runs the remaining 388 frames up
// to frame 1000; the last runs 200 frames to the total of 1200.
TEST(BlockSchedule, CutsAtEveryEventAndNeverPastTheBlock)
{
    MidiSequence seq;
    seq.events = {at(0.0, 0x90), at(0.1, 0x90, 64), at(0.1, 0x80), at(1.0, 0x80, 64)};
    const auto calls = walk(seq, 1000.0, 1200, 512, 64, CallOrder::kAsGiven);
    const std::vector<Seen> expected = {
        {0, 100, {0}}, {100, 512, {1, 2}}, {612, 388, {}}, {1000, 200, {3}},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].start, expected[i].start) << i;
        EXPECT_EQ(calls[i].frames, expected[i].frames) << i;
        EXPECT_EQ(calls[i].events, expected[i].events) << i;
    }
}

TEST(BlockSchedule, CoversTheRenderExactlyForAnyBlock)
{
    MidiSequence seq;
    // Fifty events 0.0137 s apart, which at 44100 Hz fall on uneven frames that rarely line up
    // with any block edge.
    for (int i = 0; i < 50; ++i) seq.events.push_back(at(i * 0.0137, i % 2 ? 0x80 : 0x90));
    seq.events.push_back(at(99.0, 0x90));  // past the end: never delivered
    for (int block : {1, 7, 512, 16384}) {
        SCOPED_TRACE(block);
        const auto calls = walk(seq, 44100.0, 30000, block, 64, CallOrder::kAsGiven);
        long long pos = 0;
        int delivered = 0;
        for (const Seen& c : calls) {
            EXPECT_EQ(c.start, pos);
            EXPECT_GE(c.frames, 1);
            EXPECT_LE(c.frames, block);
            // Every event must be delivered exactly at the start of its call, at the frame its
            // time rounds to.
            for (int e : c.events) EXPECT_EQ(std::llround(seq.events[static_cast<std::size_t>(e)].seconds * 44100.0), pos);
            delivered += static_cast<int>(c.events.size());
            pos += c.frames;
        }
        EXPECT_EQ(pos, 30000);
        // Exactly the 50 events inside the 30000 frames are delivered; the one at 99 s is not.
        EXPECT_EQ(delivered, 50);
    }
}

TEST(BlockSchedule, ControllerAfterANoteInOneFrameWaitsAFrameForAVst3Receiver)
{
    MidiSequence seq;
    // Note-off, then pedal down, at one instant: the note must end before the pedal holds it.
    seq.events = {at(0.5, 0x80), at(0.5, 0xB0, 64, 127), at(0.5, 0x90, 62), at(0.5, 0xB0, 64, 0)};
    // At 100 Hz, 0.5 s is frame 50, so call 0 covers frames 0 to 49 and the events begin at call
    // 1.
    const auto vst3 = walk(seq, 100.0, 100, 64, 64, CallOrder::kControllersFirst);
    ASSERT_GE(vst3.size(), 4u);
    EXPECT_EQ(vst3[1].start, 50);
    EXPECT_EQ(vst3[1].frames, 1);
    EXPECT_EQ(vst3[1].events, (std::vector<int>{0}));
    // The pedal-down controller cannot share a call after the note-off, so it moves one frame
    // later together with the note that follows it.
    EXPECT_EQ(vst3[2].start, 51);
    EXPECT_EQ(vst3[2].frames, 1);
    EXPECT_EQ(vst3[2].events, (std::vector<int>{1, 2}));  // controller first, then a note: one call
    EXPECT_EQ(vst3[3].start, 52);
    // The second controller follows a note in call 2, so it moves to frame 52.
    EXPECT_EQ(vst3[3].events, (std::vector<int>{3}));

    const auto clap = walk(seq, 100.0, 100, 64, 64, CallOrder::kAsGiven);
    ASSERT_GE(clap.size(), 2u);
    // Given as listed, all four events arrive together in a single call at frame 50.
    EXPECT_EQ(clap[1].events, (std::vector<int>{0, 1, 2, 3}));
}

TEST(BlockSchedule, SpillsEventsBeyondTheListCapacityIntoFollowingFrames)
{
    MidiSequence seq;
    for (int i = 0; i < 5; ++i) seq.events.push_back(at(0.0, 0x90, 60 + i));
    // With room for two events per call, the five events at frame 0 are split 2, 2, 1 over
    // one-frame calls; the last call then runs the remaining 8 of the 10 frames.
    const auto calls = walk(seq, 48000.0, 10, 512, 2, CallOrder::kAsGiven);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].events, (std::vector<int>{0, 1}));
    EXPECT_EQ(calls[0].frames, 1);
    EXPECT_EQ(calls[1].events, (std::vector<int>{2, 3}));
    EXPECT_EQ(calls[1].frames, 1);
    EXPECT_EQ(calls[2].events, (std::vector<int>{4}));
    EXPECT_EQ(calls[2].frames, 8);
}

} // namespace
} // namespace quillimore::render

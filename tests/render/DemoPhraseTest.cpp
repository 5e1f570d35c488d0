// The built-in demo phrase: in time order, every note it starts is ended on its own channel and
// pitch, and it lasts long enough for the memory to hear its intervals.
#include "tools/render-common/DemoPhrase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace quillimore::render {
namespace {

TEST(DemoPhrase, IsOrderedAndEndsEveryNoteItStarts)
{
    const MidiSequence& phrase = demoPhrase();
    ASSERT_FALSE(phrase.events.empty());
    std::map<std::pair<int, int>, int> sounding;  // (channel, note) -> notes on
    std::set<int> channels;
    double last = 0.0;
    for (const MidiEvent& e : phrase.events) {
        EXPECT_GE(e.seconds, last);
        last = e.seconds;
        const auto key = std::make_pair(e.channel(), int(e.data1));
        if (e.isNoteOn()) {
            ++sounding[key];
            channels.insert(e.channel());
        } else {
            ASSERT_TRUE(e.isNoteOff()) << "only notes in the phrase";
            EXPECT_GT(sounding[key], 0) << "note-off of a note not sounding: channel " << key.first << ", note "
                                        << key.second;
            --sounding[key];
        }
    }
    for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "channel " << key.first << ", note " << key.second;
    EXPECT_EQ(static_cast<int>(channels.size()), kDemoChannels);
    EXPECT_GE(phrase.lengthSeconds, last);
    EXPECT_GT(phrase.lengthSeconds, 5.0);
}

} // namespace
} // namespace quillimore::render

// Pieces of the CLAP layer on their own: the stream loops, the value texts and Quillimore's
// descriptor texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap/ClapModuleInfo.h"
#include "framework/IParam.h"
#include "framework/clap/ClapParamText.h"
#include "framework/clap/ClapStateStream.h"

namespace quillimore::test {
namespace {

struct Sink {
  std::vector<std::uint8_t> bytes;
  std::size_t perCall;
  int calls = 0;
  int failAt = -1;  // call index that reports an error
};

TEST(ClapStreams, WritesLoopOverShortWritesAndStopOnErrors) {
  const std::string data = "the state chunk, long enough to need several writes";
  for (std::size_t per : {std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
    Sink sink{{}, per};
    // The write callback reaches its Sink through ctx, so pointing out.ctx at another Sink below
    // reuses the same stream.
    clap_ostream out{&sink, [](const clap_ostream* s, const void* buf, std::uint64_t n) {
                       auto* k = static_cast<Sink*>(s->ctx);
                       if (k->calls++ == k->failAt) return std::int64_t{-1};
                       const std::size_t m = std::min<std::size_t>(n, k->perCall);
                       k->bytes.insert(k->bytes.end(), static_cast<const std::uint8_t*>(buf),
                                       static_cast<const std::uint8_t*>(buf) + m);
                       return static_cast<std::int64_t>(m);
                     }};
    // clapWriteAll must keep calling after short writes; with per 1 the data takes one call per
    // byte, and the assembled bytes must equal the input.
    ASSERT_TRUE(iplug::clapWriteAll(&out, data.data(), data.size()));
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), data);
    Sink failing{{}, per};
    failing.failAt = 1;
    out.ctx = &failing;
    // failAt is 1, so the second write fails. With per 1 or 5 a second call is needed and the
    // result is false. The string is shorter than 1000 bytes, so with per 1000 the first call
    // writes everything, no second call happens and the result is true.
    EXPECT_EQ(iplug::clapWriteAll(&out, data.data(), data.size()), per >= data.size());
  }
}

TEST(ClapStreams, ReadsUntilTheEndInWhateverPiecesArrive) {
  struct Source {
    std::string data;
    std::size_t pos = 0, perCall;
    bool errorAtEnd = false;
  };
  for (std::size_t per : {std::size_t{1}, std::size_t{3}, std::size_t{5000}}) {
    Source src{std::string(9000, 'q'), 0, per};
    // A distinct last byte shows whether the final short piece is dropped or repeated.
    src.data[8999] = 'z';
    clap_istream in{&src, [](const clap_istream* s, void* buf, std::uint64_t n) {
                      auto* k = static_cast<Source*>(s->ctx);
                      // The error comes only after all data has been read, so clapReadAll must
                      // report the -1 rather than keep the bytes it already has.
                      if (k->pos == k->data.size() && k->errorAtEnd) return std::int64_t{-1};
                      const std::size_t m =
                          std::min<std::size_t>({n, k->perCall, k->data.size() - k->pos});
                      std::memcpy(buf, k->data.data() + k->pos, m);
                      k->pos += m;
                      return static_cast<std::int64_t>(m);
                    }};
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(iplug::clapReadAll(&in, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), src.data);
    Source broken{"abc", 0, per, true};
    in.ctx = &broken;
    got.clear();
    EXPECT_FALSE(iplug::clapReadAll(&in, got));
  }
}

// Numeric values get their unit appended and parse back from that text. Enum values show only
// their label and parse from the label or an index. Unknown or null text gives no value.
TEST(ClapValueText, LabelsFollowNumbersButNotEnumTexts) {
  iplug::IParam level;
  level.InitDouble("Level", 0., -24., 12., 0.1, "dB");
  iplug::IParam body;
  body.InitEnum("Body", 0, 3, "", 0, "", {"String", "Drumhead", "Bell"});
  char text[64];
  ASSERT_TRUE(iplug::clapValueToText(level, -3.2, text, sizeof(text)));
  EXPECT_STREQ(text, "-3.2 dB");
  EXPECT_EQ(iplug::clapTextToValue(level, text), -3.2);
  ASSERT_TRUE(iplug::clapValueToText(body, 2., text, sizeof(text)));
  EXPECT_STREQ(text, "Bell");
  EXPECT_EQ(iplug::clapTextToValue(body, "Drumhead"), 1.0);
  EXPECT_EQ(iplug::clapTextToValue(body, "1"), 1.0);
  EXPECT_FALSE(iplug::clapTextToValue(body, "Gong").has_value());
  EXPECT_FALSE(iplug::clapTextToValue(level, nullptr).has_value());
}

TEST(QuillimoreClapDescriptor, TextsAsTheProductNamesThem) {
  const clap_plugin_descriptor& t = clapPluginDescriptor();
  EXPECT_STREQ(t.name, "Quillimore");
  EXPECT_STREQ(t.vendor, "VemoAudio");
  EXPECT_STREQ(t.version, "1.0.0");
  EXPECT_STREQ(t.description,
               "The modal synth that remembers - what you play engraves the instrument");
  EXPECT_STREQ(t.url, "");
  EXPECT_STREQ(t.manual_url, "");
  EXPECT_STREQ(t.support_url, "");
  // Reverse-domain: maker then product.
  EXPECT_STREQ(t.id, "com.vemoaudio.quillimore");
  // The feature list ends at a null entry, so features[2] being null means exactly two features.
  ASSERT_NE(t.features, nullptr);
  EXPECT_STREQ(t.features[0], "instrument");
  EXPECT_STREQ(t.features[1], "synthesizer");
  EXPECT_EQ(t.features[2], nullptr);
}

}  // namespace
}  // namespace quillimore::test

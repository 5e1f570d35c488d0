// Tests of the saved-state bytes: golden layout, round trip, malformed and hostile input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugin/ParamSpec.h"
#include "plugin/StateChunk.h"

using namespace quillimore;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds chunks by hand, independently of the writer under test.
struct Builder {
  // The bytes built so far. Each method appends to them and returns *this, so calls chain.
  Bytes b;
  Builder& u32(std::uint32_t v) {
    // Little-endian, lowest byte first. For example, 1 is stored as 01 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Builder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Builder& f64(double v) {
    // The raw bit pattern is stored, so NaN and infinity reach the reader exactly as written.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Builder& text(const char* s) {  // raw bytes, as stored
    // No terminating zero is added, so a four-letter tag takes exactly four bytes.
    b.insert(b.end(), s, s + std::strlen(s));
    return *this;
  }
  Builder& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Builder& magic() { return text("RMLQ"); }
  // The 8-byte head: tag, then version 1. The encoded chunk has the same at offsets 0 and 4.
  Builder& head() { return magic().i32(1); }
  Builder& values(int n, double first = 1.0) {
    // values(29) gives 1.0 to 29.0, a full 232-byte parameter block.
    for (int i = 0; i < n; ++i) f64(first + i);
    return *this;
  }
  // The 12-byte editor size block: the tag again, then width and height.
  Builder& size(std::int32_t w, std::int32_t h) { return magic().i32(w).i32(h); }
  Builder& section(const char* storedTag, const Bytes& payload) {
    // The length is taken from the payload, so a section built here is always well formed.
    // Malformed lengths are written by hand with text and i32.
    text(storedTag).i32(static_cast<std::int32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return *this;
  }
};

// 152 bytes: version, a 64-byte zero-filled name, a 48-byte track, the follow byte, three zero
// bytes and four doubles. A name that fills its field gets no terminator.
Bytes linkPayload(const char* name, const char* track, std::uint8_t follow, std::int32_t version = 1) {
  Builder p;
  p.i32(version);
  Bytes n(64, 0), t(48, 0);
  std::memcpy(n.data(), name, std::min<std::size_t>(std::strlen(name), 64));
  std::memcpy(t.data(), track, std::min<std::size_t>(std::strlen(track), 48));
  p.b.insert(p.b.end(), n.begin(), n.end());
  p.b.insert(p.b.end(), t.begin(), t.end());
  p.b.push_back(follow);
  p.zeros(3).f64(0.5).f64(0.25).f64(0.125).f64(2.0);
  return p.b;
}

// 732 bytes: version, side byte and three zero bytes, count, then two 360-byte halves. Each half
// is a valid byte, seven zero bytes, 40 doubles of fill + i + 100 * h, and four character doubles.
Bytes abPayload(std::int32_t count, std::uint8_t side, double fill = 3.0) {
  Builder p;
  p.i32(1);
  p.b.push_back(side);
  p.zeros(3).i32(count);
  for (int h = 0; h < 2; ++h) {
    p.b.push_back(1);
    p.zeros(7);
    for (int i = 0; i < 40; ++i) p.f64(fill + i + 100 * h);
    p.f64(0.1).f64(0.2).f64(0.15).f64(0.6);
  }
  return p.b;
}

// Version 1 is 336 bytes: version, count 40, time, a zero word and 40 trace doubles. Version 2
// adds 144 float weights and 144 hour stamps, giving 336 + 576 + 576 = 1488.
Bytes sealPayload(int version, double traceValue, float weight = 1.5f) {
  Builder p;
  p.i32(version).i32(40);
  p.u32(1234567890u).u32(0);
  for (int i = 0; i < 40; ++i) p.f64(traceValue);
  if (version == 2) {
    for (int i = 0; i < 144; ++i) p.u32(std::bit_cast<std::uint32_t>(weight));
    for (int i = 0; i < 144; ++i) p.u32(490000u + static_cast<std::uint32_t>(i));
  }
  return p.b;
}

std::int32_t readI32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift by 24, so the shift cannot overflow int.
  return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24));
}
double readF64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  // Goes from byte 7 down to byte 0, so byte 0 ends up lowest, matching Builder::f64.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
  return std::bit_cast<double>(v);
}
std::string readTag(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Every field gets a distinct value, and every parameter sits at 37% of its range, so a field read
// from the wrong offset shows up.
StateRecord sampleState() {
  StateRecord s;
  for (int i = 0; i < kParamCount; ++i) s.params[i] = kParamSpecs[i].min + 0.37 * (kParamSpecs[i].max - kParamSpecs[i].min);
  s.editorWidth = 1200;
  s.editorHeight = 825;
  s.seal.sealed = true;
  s.seal.time = 1765500000;
  for (int i = 0; i < 40; ++i) s.seal.trace[i] = 0.25 * i;
  for (int i = 0; i < 144; ++i) {
    s.seal.cart.weight[i] = static_cast<float>(i % 20) + 0.5f;
    s.seal.cart.hourStamp[i] = 490000u + static_cast<std::uint32_t>(i);
  }
  s.link.presetName = "Worn threshold";
  s.link.trackNameOverride = "Lead vox";
  s.link.followProgramChange = false;
  s.link.character = {0.15, 0.5, 0.06, 2.5};
  for (int h = 0; h < 2; ++h) {
    AbHalf& half = s.ab.halves[h];
    half.valid = true;
    for (int i = 0; i < kParamCount; ++i) half.params[i] = 10.0 * h + i;
    half.character = {0.1 * (h + 1), 0.2, 0.15, 1.1};
  }
  s.ab.side = 1;
  return s;
}

RestoredState mustRead(const Bytes& b, int start = 0) {
  // A missing result is recorded as a failure, but a default RestoredState is still returned so
  // the test can go on.
  auto r = readState(b, start);
  EXPECT_TRUE(r.has_value());
  return r.value_or(RestoredState{});
}

}  // namespace

TEST(StateChunkLayout, HeaderAndSectionsSitAtTheirOffsets) {
  const Bytes b = encodeState(sampleState());
  // 252 bytes of head, values and size, then three sections, each an 8-byte header plus its
  // payload: 2648 bytes in all.
  ASSERT_EQ(b.size(), 252u + 8 + 1488 + 8 + 152 + 8 + 732);
  EXPECT_EQ(readTag(b, 0), "RMLQ");
  EXPECT_EQ(readI32(b, 4), 1);
  const StateRecord s = sampleState();
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(readF64(b, 8 + 8 * i), s.params[i]) << i;
  EXPECT_EQ(readTag(b, 240), "RMLQ");
  EXPECT_EQ(readI32(b, 244), 1200);
  EXPECT_EQ(readI32(b, 248), 825);

  // Sealed copy, version 2.
  EXPECT_EQ(readTag(b, 252), "AESQ");
  EXPECT_EQ(readI32(b, 256), 1488);
  // The seal payload starts at 260. The trace is at +16, the weights at +336, and the hour stamps
  // at +912.
  const std::size_t seal = 260;
  EXPECT_EQ(readI32(b, seal + 0), 2);
  EXPECT_EQ(readI32(b, seal + 4), 40);
  EXPECT_EQ(readI32(b, seal + 8), 1765500000);
  EXPECT_EQ(readI32(b, seal + 12), 0);
  EXPECT_EQ(readF64(b, seal + 16 + 8 * 39), 0.25 * 39);
  for (int i = 0; i < 144; ++i) {
    float w;
    // Weights are copied out as raw floats, since readF64 and readI32 do not cover them.
    std::memcpy(&w, &b[seal + 336 + 4 * i], 4);
    EXPECT_EQ(w, s.seal.cart.weight[i]);
    EXPECT_EQ(static_cast<std::uint32_t>(readI32(b, seal + 336 + 576 + 4 * i)), s.seal.cart.hourStamp[i]);
  }

  // Preset link.
  const std::size_t link = seal + 1488;
  EXPECT_EQ(readTag(b, link), "KNLQ");
  EXPECT_EQ(readI32(b, link + 4), 152);
  const std::size_t lp = link + 8;
  EXPECT_EQ(readI32(b, lp), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[lp + 4])), "Worn threshold");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[lp + 68])), "Lead vox");
  // "Worn threshold" is 14 bytes, so the rest of the 64-byte name field, from +18 to +68, must be
  // zeros.
  for (std::size_t i = lp + 4 + 14; i < lp + 68; ++i) EXPECT_EQ(b[i], 0) << "after the name, offset " << i - lp;
  // The follow byte at +116 is 0 because followProgramChange is false. The three bytes after it
  // are zero.
  EXPECT_EQ(b[lp + 116], 0);
  EXPECT_EQ(b[lp + 117] | b[lp + 118] | b[lp + 119], 0);
  EXPECT_EQ(readF64(b, lp + 120), 0.15);
  EXPECT_EQ(readF64(b, lp + 144), 2.5);

  // A/B halves.
  const std::size_t abs = lp + 152;
  EXPECT_EQ(readTag(b, abs), "SBAQ");
  EXPECT_EQ(readI32(b, abs + 4), 732);
  const std::size_t ap = abs + 8;
  EXPECT_EQ(readI32(b, ap), 1);
  EXPECT_EQ(b[ap + 4], 1);
  EXPECT_EQ(b[ap + 5] | b[ap + 6] | b[ap + 7], 0);
  // All 29 values are stored in 40-value slots per half, which start at +12 and +372. Slots 29 to
  // 39 are zeros, and the character starts at half + 328.
  EXPECT_EQ(readI32(b, ap + 8), 29);
  for (int h = 0; h < 2; ++h) {
    const std::size_t half = ap + 12 + 360 * h;
    EXPECT_EQ(b[half], 1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(b[half + i], 0);
    EXPECT_EQ(readF64(b, half + 8), 10.0 * h);
    EXPECT_EQ(readF64(b, half + 8 + 8 * 28), 10.0 * h + 28);
    for (int i = 29; i < 40; ++i) EXPECT_EQ(readF64(b, half + 8 + 8 * i), 0.0);
    EXPECT_EQ(readF64(b, half + 328), 0.1 * (h + 1));
    EXPECT_EQ(readF64(b, half + 352), 1.1);
  }
}

TEST(StateChunkLayout, UnsealedStateHasNoSealSectionAndOddSizesBecomeZero) {
  StateRecord s = sampleState();
  s.seal.sealed = false;
  s.editorWidth = 90;
  s.editorHeight = 700;
  const Bytes b = encodeState(s);
  // Without a seal, the 1496-byte seal section is simply absent, leaving 1152 bytes.
  ASSERT_EQ(b.size(), 252u + 8 + 152 + 8 + 732);
  // The out-of-range width is written as 0, while the valid height 700 is kept. Each side is
  // checked on its own when writing.
  EXPECT_EQ(readI32(b, 244), 0);
  EXPECT_EQ(readI32(b, 248), 700);
  EXPECT_EQ(readTag(b, 252), "KNLQ");
  const auto r = mustRead(b);
  EXPECT_FALSE(r.hasEditorSize);  // both sides must be in range
  EXPECT_FALSE(r.seal.sealed);
}

TEST(StateChunkLayout, LongNamesAreCutByteWise) {
  StateRecord s = sampleState();
  std::string name;
  while (name.size() < 62) name += "a";
  // 62 ASCII bytes plus the 2-byte é and the 3-byte ellipsis. Keeping 63 bytes ends after the
  // first byte of é.
  name += "é…";  // the cut falls inside a multi-byte character
  s.link.presetName = name;
  s.link.trackNameOverride = std::string(100, 't');
  const auto r = mustRead(encodeState(s));
  EXPECT_EQ(r.link.presetName, name.substr(0, 63));
  // The 48-byte track field keeps 47 bytes, leaving room for the terminator.
  EXPECT_EQ(r.link.trackNameOverride, std::string(47, 't'));
}

TEST(StateChunkRoundTrip, EveryFieldComesBack) {
  const StateRecord s = sampleState();
  const Bytes b = encodeState(s);
  const auto r = mustRead(b);
  // The end position is the whole chunk, and all 29 values were counted.
  EXPECT_EQ(r.endPosition, static_cast<int>(b.size()));
  EXPECT_EQ(r.valuesRead, 29);
  for (int i = 0; i < kParamCount; ++i) {
    ASSERT_TRUE(r.params[i].has_value());
    EXPECT_EQ(*r.params[i], s.params[i]);
  }
  EXPECT_TRUE(r.hasEditorSize);
  EXPECT_EQ(r.editorWidth, 1200);
  EXPECT_EQ(r.editorHeight, 825);
  EXPECT_TRUE(r.sealFound && r.linkFound && r.abFound);
  EXPECT_EQ(r.seal, s.seal);
  EXPECT_EQ(r.link, s.link);
  EXPECT_EQ(r.ab.side, 1);
  for (int h = 0; h < 2; ++h) {
    AbHalf expected = s.ab.halves[h];
    expected.hasMachine = false;  // not stored: a restored half never moves the memory
    // The reader fills unstored machine fields with 7 and 120, and this test pins those numbers.
    expected.forget = 7.0;
    expected.engrave = 120.0;
    EXPECT_EQ(r.ab.halves[h], expected) << h;
  }
}

TEST(StateChunkRoundTrip, MachineFieldsOfAHalfAreNotStored) {
  StateRecord s = sampleState();
  s.ab.halves[0].hasMachine = true;
  s.ab.halves[0].forget = 30;
  s.ab.halves[0].engrave = 55;
  const auto r = mustRead(encodeState(s));
  EXPECT_FALSE(r.ab.halves[0].hasMachine);
  EXPECT_EQ(r.ab.halves[0].forget, 7.0);
  EXPECT_EQ(r.ab.halves[0].engrave, 120.0);
}

TEST(StateChunkFramework, ChunkWithParamsInBetweenReadsBackThroughTheFrameworkChunk) {
  // The order SerializeState runs: head, the framework's parameter values, tail.
  const StateRecord s = sampleState();
  iplug::IByteChunk chunk;
  ASSERT_TRUE(appendStateHead(chunk));
  // Each parameter value is appended as a double with Put, so head, values and tail together must
  // match encodeState byte for byte.
  for (double v : s.params) chunk.Put(&v);
  ASSERT_TRUE(appendStateTail(chunk, s.editorWidth, s.editorHeight, s.seal, s.link, s.ab));
  const Bytes expected = encodeState(s);
  ASSERT_EQ(chunk.Size(), static_cast<int>(expected.size()));
  EXPECT_EQ(std::memcmp(chunk.GetData(), expected.data(), expected.size()), 0);
  int bypass = 1;
  chunk.Put(&bypass);  // the VST3 wrapper's own int32 behind the state
  // The trailing int32 has 0 as its fourth byte, not Q, so the section list ends there and
  // endPosition excludes those four bytes.
  const auto r = readState(chunk, 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->endPosition, static_cast<int>(expected.size()));
  EXPECT_EQ(r->link, s.link);
}

TEST(StateChunkRead, StartOffsetIsHonouredAndPositionsAreAbsolute) {
  Bytes b = {0xde, 0xad, 0xbe, 0xef, 0x00};
  const Bytes state = encodeState(sampleState());
  b.insert(b.end(), state.begin(), state.end());
  b.insert(b.end(), {0, 0, 0, 0});  // a VST3 wrapper's bypass int32
  // Reading starts at 5, and the expected end counts from the buffer's start, so positions are
  // absolute. Read from 0, the leading bytes are not the magic, and nothing is returned.
  const auto r = mustRead(b, 5);
  EXPECT_EQ(r.endPosition, static_cast<int>(5 + state.size()));
  EXPECT_TRUE(r.abFound);
  EXPECT_FALSE(readState(b, 0).has_value());
}

TEST(StateChunkRead, NotAStateGivesNothing) {
  struct Case {
    const char* what;
    Bytes bytes;
    int start;
  };
  // A result needs the magic, the version and at least one whole value. After "start at the end"
  // (240), no value remains to read.
  const Case cases[] = {
      {"empty", {}, 0},
      {"three bytes", Builder{}.text("RML").b, 0},
      {"wrong magic", Builder{}.text("QLMR").i32(1).values(29).b, 0},
      {"magic only", Builder{}.magic().b, 0},
      {"magic and version, no value", Builder{}.head().b, 0},
      {"a value cut short", Builder{}.head().zeros(7).b, 0},
      {"second magic straight after the version", Builder{}.head().size(960, 660).b, 0},
      {"negative start", Builder{}.head().values(29).b, -1},
      {"start at the end", Builder{}.head().values(29).b, 4 + 4 + 29 * 8},
      {"start far beyond", Builder{}.head().values(29).b, 1 << 30},
  };
  for (const auto& c : cases) EXPECT_FALSE(readState(c.bytes, c.start).has_value()) << c.what;
}

TEST(StateChunkRead, MalformedChunksAreReadAsFarAsTheyGo) {
  struct Case {
    const char* what;
    Bytes bytes;
    int valuesSet;     // parameters 0..valuesSet-1 carry a value
    int end;           // expected end position
    bool size;         // editor size taken
    bool link;         // link section taken
  };
  // The head plus 29 values ends at 240, where the size block starts in a full chunk.
  const int v29 = 8 + 29 * 8;
  const Bytes link = linkPayload("Sinkhole", "", 1);
  // In the expected ends, a section with a bad length or version is stepped over without being
  // taken, and an unknown Q tag is skipped. A tag without Q, a negative or overlong length, or a
  // cut tag stops reading just before it.
  const Case cases[] = {
      {"ends after the values", Builder{}.head().values(29).b, 29, v29, false, false},
      {"ends inside a further value", Builder{}.head().values(29).zeros(6).b, 29, v29, false, false},
      {"twenty values then the size", Builder{}.head().values(20).size(960, 660).b, 20, 8 + 160 + 12, true, false},
      {"thirty values: the extra one is skipped", Builder{}.head().values(30).size(960, 660).b, 29, v29 + 8 + 12, true, false},
      {"thirty values, no magic", Builder{}.head().values(30).b, 29, v29 + 8, false, false},
      {"size cut after the magic", Builder{}.head().values(29).magic().i32(960).b, 29, v29 + 4, false, false},
      {"size out of range", Builder{}.head().values(29).size(960, 9000).section("KNLQ", link).b, 29, v29 + 12 + 160, false, true},
      {"unknown Q tag is skipped", Builder{}.head().values(29).size(960, 660).section("ZZZQ", Bytes(5, 7)).section("KNLQ", link).b, 29, v29 + 12 + 13 + 160, true, true},
      {"tag without Q ends the list", Builder{}.head().values(29).size(960, 660).i32(0).section("KNLQ", link).b, 29, v29 + 12, true, false},
      {"negative length ends the list", Builder{}.head().values(29).size(960, 660).text("KNLQ").i32(-8).b, 29, v29 + 12, true, false},
      {"length past the end ends the list", Builder{}.head().values(29).size(960, 660).text("KNLQ").i32(152).zeros(151).b, 29, v29 + 12, true, false},
      {"huge length", Builder{}.head().values(29).size(960, 660).text("KNLQ").u32(0x7fffffff).b, 29, v29 + 12, true, false},
      {"tag cut short", Builder{}.head().values(29).size(960, 660).section("KNLQ", link).text("SB").b, 29, v29 + 12 + 160, true, true},
      {"length cut short", Builder{}.head().values(29).size(960, 660).section("KNLQ", link).text("SBAQ").zeros(2).b, 29, v29 + 12 + 160, true, true},
      {"link of the wrong length", Builder{}.head().values(29).size(960, 660).section("KNLQ", Bytes(link.begin(), link.end() - 1)).b, 29, v29 + 12 + 159, true, false},
      {"link one byte too long", Builder{}.head().values(29).size(960, 660).section("KNLQ", [&] { Bytes l = link; l.push_back(0); return l; }()).b, 29, v29 + 12 + 161, true, false},
      {"link of another version", Builder{}.head().values(29).size(960, 660).section("KNLQ", linkPayload("X", "", 1, 2)).b, 29, v29 + 12 + 160, true, false},
  };
  for (const auto& c : cases) {
    const auto r = readState(c.bytes, 0);
    ASSERT_TRUE(r.has_value()) << c.what;
    int set = 0;
    while (set < kParamCount && r->params[set].has_value()) ++set;
    EXPECT_EQ(set, c.valuesSet) << c.what;
    for (int i = set; i < kParamCount; ++i) EXPECT_FALSE(r->params[i].has_value()) << c.what << " param " << i;
    EXPECT_EQ(r->endPosition, c.end) << c.what;
    EXPECT_EQ(r->hasEditorSize, c.size) << c.what;
    EXPECT_EQ(r->linkFound, c.link) << c.what;
    if (c.link) {
      EXPECT_EQ(r->link.presetName, "Sinkhole") << c.what;
    }
    // Whatever was missing reads as the defaults a restore falls back to.
    if (!c.link) {
      EXPECT_EQ(r->link, PresetLink{}) << c.what;
    }
    EXPECT_FALSE(r->seal.sealed) << c.what;
    EXPECT_EQ(r->ab, AbState{}) << c.what;
  }
}

TEST(StateChunkRead, NonFiniteParameterValuesAreCountedButNotTaken) {
  // NaN, 5, inf, -inf, then 25 more: 29 values in all.
  const Bytes b = Builder{}.head().f64(kNaN).f64(5).f64(kInf).f64(-kInf).values(25).size(960, 660).b;
  const auto r = mustRead(b);
  // Non-finite values still count toward valuesRead and move the reader on, so the size block
  // after them is still found.
  EXPECT_EQ(r.valuesRead, 29);
  EXPECT_FALSE(r.params[0].has_value());
  EXPECT_EQ(r.params[1].value_or(-1), 5.0);
  EXPECT_FALSE(r.params[2].has_value());
  EXPECT_FALSE(r.params[3].has_value());
  EXPECT_TRUE(r.params[4].has_value());
  EXPECT_TRUE(r.hasEditorSize);
}

TEST(StateChunkRead, SealSectionVersions) {
  const Bytes v2 = Builder{}.head().values(29).size(960, 660).section("AESQ", sealPayload(2, 3.5)).b;
  auto r = mustRead(v2);
  ASSERT_TRUE(r.seal.sealed);
  EXPECT_EQ(r.seal.time, 1234567890);
  EXPECT_EQ(r.seal.trace[39], 3.5);
  EXPECT_EQ(r.seal.cart.weight[143], 1.5f);
  EXPECT_EQ(r.seal.cart.hourStamp[143], 490143u);

  // Version 1: the trace alone, and an empty cart.
  r = mustRead(Builder{}.head().values(29).size(960, 660).section("AESQ", sealPayload(1, 2.0)).b);
  ASSERT_TRUE(r.seal.sealed);
  EXPECT_EQ(r.seal.trace[0], 2.0);
  for (int i = 0; i < 144; ++i) {
    EXPECT_EQ(r.seal.cart.weight[i], 0.0f);
    EXPECT_EQ(r.seal.cart.hourStamp[i], 0u);
  }

  // Length and version must agree; anything else clears the seal.
  Bytes v1as2 = sealPayload(1, 2.0);
  v1as2[0] = 2;
  Bytes v2as1 = sealPayload(2, 2.0);
  v2as1[0] = 1;
  Bytes cut = sealPayload(2, 1.0);
  cut.resize(cut.size() - 4);
  for (const Bytes& bad : {v1as2, v2as1, cut}) {
    r = mustRead(Builder{}.head().values(29).size(960, 660).section("AESQ", bad).b);
    EXPECT_FALSE(r.seal.sealed);
    EXPECT_EQ(r.seal, SealedCopy{});
  }
}

TEST(StateChunkRead, HostileSealValuesAreHeldToTheMemoryRange) {
  struct Case {
    double trace;
    float weight;
    double traceOut;
    float weightOut;
  };
  // Trace and weights are held to 0 to 20, and non-finite values become 0. So 25 and 1e30 become
  // 20, -3 and -1 become 0, and 7 is kept.
  const Case cases[] = {{kNaN, std::numeric_limits<float>::quiet_NaN(), 0.0, 0.0f},
                        {-3.0, -1.0f, 0.0, 0.0f},
                        {25.0, 1e30f, 20.0, 20.0f},
                        {kInf, std::numeric_limits<float>::infinity(), 0.0, 0.0f},
                        {7.0, 7.0f, 7.0, 7.0f}};
  for (const auto& c : cases) {
    const auto r = mustRead(Builder{}.head().values(29).size(960, 660).section("AESQ", sealPayload(2, c.trace, c.weight)).b);
    ASSERT_TRUE(r.seal.sealed);
    EXPECT_EQ(r.seal.trace[5], c.traceOut) << c.trace;
    EXPECT_EQ(r.seal.cart.weight[5], c.weightOut) << c.weight;
    EXPECT_EQ(r.seal.cart.hourStamp[5], 490005u);  // hour stamps are counts, kept as they are
  }
}

TEST(StateChunkRead, AbSectionCountsAndSides) {
  struct Case {
    std::int32_t count;
    std::uint8_t side;
    int restored;
    int sideOut;
  };
  // The stored count is clamped to 0 to 29: 40 and 1 << 30 give 29, and -5 gives 0. Slots at or
  // past the count read as 0. Side 7 reads as 1.
  const Case cases[] = {{29, 0, 29, 0}, {12, 1, 12, 1}, {40, 7, 29, 1}, {0, 0, 0, 0}, {-5, 0, 0, 0}, {1 << 30, 0, 29, 0}};
  for (const auto& c : cases) {
    const auto r = mustRead(Builder{}.head().values(29).size(960, 660).section("SBAQ", abPayload(c.count, c.side)).b);
    ASSERT_TRUE(r.abFound) << c.count;
    EXPECT_EQ(r.ab.side, c.sideOut);
    for (int h = 0; h < 2; ++h) {
      const AbHalf& half = r.ab.halves[h];
      EXPECT_TRUE(half.valid);
      for (int i = 0; i < kParamCount; ++i) {
        const double expected = i < c.restored ? 3.0 + i + 100 * h : 0.0;
        EXPECT_EQ(half.params[i], expected) << "count " << c.count << " half " << h << " value " << i;
      }
      EXPECT_EQ(half.character[3], 0.6);
    }
  }
}

TEST(StateChunkRead, NonFiniteSoundValuesFallBackToDefaults) {
  Bytes ab = abPayload(29, 0, kNaN);
  const Bytes b = Builder{}.head().values(29).size(960, 660).section("SBAQ", ab).b;
  const auto r = mustRead(b);
  // With NaN fill, every value of half 0 is NaN. The test expects each parameter's own default,
  // not 0.
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(r.ab.halves[0].params[i], kParamSpecs[i].defaultValue) << i;

  Bytes link = linkPayload("N", "", 1);
  for (int i = 0; i < 4; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(i % 2 ? kInf : kNaN);
    // The link's four character doubles sit at payload offsets 120 to 144. They are set to NaN and
    // inf in turn, and the whole character must fall back to kDefaultCharacter.
    std::memcpy(&link[120 + 8 * i], &bits, 8);
  }
  const auto r2 = mustRead(Builder{}.head().values(29).size(960, 660).section("KNLQ", link).b);
  EXPECT_EQ(r2.link.character, kDefaultCharacter);
}

TEST(StateChunkRead, UnterminatedNamesStopAtTheFieldsLastByte) {
  const std::string longName(64, 'n');
  const std::string longTrack(48, 't');
  const auto r = mustRead(Builder{}.head().values(29).size(960, 660).section("KNLQ", linkPayload(longName.c_str(), longTrack.c_str(), 9)).b);
  ASSERT_TRUE(r.linkFound);
  // Fields without a terminator keep one byte fewer than their size, 63 and 47. The follow byte 9
  // reads as true.
  EXPECT_EQ(r.link.presetName, std::string(63, 'n'));
  EXPECT_EQ(r.link.trackNameOverride, std::string(47, 't'));
  EXPECT_TRUE(r.link.followProgramChange);
}

TEST(StateChunkRead, LaterSectionOfTheSameTagWins) {
  const auto r = mustRead(Builder{}
                              .head()
                              .values(29)
                              .size(960, 660)
                              .section("KNLQ", linkPayload("First", "", 1))
                              .section("KNLQ", linkPayload("Second", "", 1))
                              .b);
  // Both link sections are read in order, and the second overwrites the first.
  EXPECT_EQ(r.link.presetName, "Second");
}

TEST(StateChunkRead, AnyBytesGiveASafeResult) {
  // Truncations and byte corruptions of a real chunk, then plain noise.
  const Bytes good = encodeState(sampleState());
  // A fixed seed makes every run use the same random bytes.
  std::mt19937 rng(12345);
  int taken = 0;  // results that were read, so checked: a reader refusing everything passes nothing
  auto check = [&taken](const Bytes& b, int start) {
    const auto r = readState(b, start);
    if (!r) return;
    ++taken;
    ASSERT_GE(r->endPosition, start);
    ASSERT_LE(r->endPosition, static_cast<int>(b.size()));
    for (const auto& p : r->params) {
      if (p) {
        ASSERT_TRUE(std::isfinite(*p));
      }
    }
    for (double t : r->seal.trace) ASSERT_TRUE(t >= 0.0 && t <= 20.0);
    for (double c : r->link.character) ASSERT_TRUE(std::isfinite(c));
    for (const auto& h : r->ab.halves) {
      for (double v : h.params) ASSERT_TRUE(std::isfinite(v));
      for (double c : h.character) ASSERT_TRUE(std::isfinite(c));
    }
    ASSERT_TRUE(r->ab.side == 0 || r->ab.side == 1);
    ASSERT_LE(r->link.presetName.size(), 63u);
    ASSERT_LE(r->link.trackNameOverride.size(), 47u);
  };
  // Every prefix from 0 to 2648 bytes is read. Only prefixes of at least 16 bytes, the head plus
  // one value, can give a result, so over 90% of them must.
  for (std::size_t n = 0; n <= good.size(); ++n) check(Bytes(good.begin(), good.begin() + n), 0);
  EXPECT_GT(taken, static_cast<int>(good.size() * 9 / 10)) << "every cut past the first values reads";
  taken = 0;
  for (int k = 0; k < 3000; ++k) {
    Bytes b = good;
    const int flips = 1 + static_cast<int>(rng() % 8);
    // Each copy gets one to eight random byte writes.
    for (int f = 0; f < flips; ++f) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    check(b, 0);
  }
  EXPECT_GT(taken, 2000) << "most corruptions still read as far as they go";
  taken = 0;
  for (int k = 0; k < 2000; ++k) {
    Bytes b(rng() % 600);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    // Half of the noise buffers start with the magic, so some of them get past the first check.
    if (b.size() >= 4 && k % 2) std::memcpy(b.data(), "RMLQ", 4);
    check(b, 0);
    // The start is drawn from -1 up to the buffer size, so negative starts and starts at the end
    // are covered too.
    check(b, static_cast<int>(rng() % (b.size() + 2)) - 1);
  }
  EXPECT_GT(taken, 500) << "noise behind the magic reads";
}

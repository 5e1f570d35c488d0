// Standard MIDI File reader: well-formed files in every shape we accept, malformed ones refused
// with a message, and no byte read outside the file whatever its lengths claim.
#include "tools/render-common/SmfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quillimore::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Splits a value into four bytes, most significant first, as chunk lengths are stored in the file;
// each cast keeps only the low eight bits of the shifted value, so be32(600) gives {0, 0, 2,
// 0x58}.
Bytes be32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// Writes the length field from claimedLength rather than from the body, so the refused cases can
// make a chunk claim more bytes than follow it.
Bytes chunk(const char* id, const Bytes& body, std::uint32_t claimedLength)
{
    Bytes out(id, id + 4);
    const Bytes length = be32(claimedLength);
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The honest form: the length field matches the body exactly.
Bytes chunk(const char* id, const Bytes& body) { return chunk(id, body, static_cast<std::uint32_t>(body.size())); }

// The six-byte header body is format, track count and division, each as a 16-bit big-endian value.
// The format's high byte is always written as zero, so only formats below 256 can be expressed
// here.
Bytes header(int format, int tracks, int division)
{
    return chunk("MThd", {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks >> 8),
                          static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(division >> 8),
                          static_cast<std::uint8_t>(division)});
}

// A file with one MTrk chunk per track body, the header counting them.
Bytes smf(int format, int division, const std::vector<Bytes>& tracks)
{
    // The track count written into the header comes from the bodies given, so it can only disagree
    // with the chunks when a case builds the file by hand.
    Bytes out = header(format, static_cast<int>(tracks.size()), division);
    for (const Bytes& t : tracks) {
        const Bytes c = chunk("MTrk", t);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Takes the left side by value so it can append to that copy and return it, which lets cases chain
// pieces with +.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A zero delta time followed by the end-of-track meta event with an empty body.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};
const Bytes kTempo250ms = {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90};  // 250000 us a quarter: 240 bpm

// One expected event. For messages with a single data byte, such as program change and channel
// pressure, data2 is expected to read back as 0.
struct Expected {
    double seconds;
    int status, data1, data2;
};

struct GoodCase {
    const char* name;
    Bytes file;
    std::vector<Expected> events;
    double length;
};

// Division 96 ticks a quarter at the default 120 bpm: 192 ticks a second.
std::vector<GoodCase> goodCases()
{
    // Times follow from the division and tempo. At 192 ticks a second, a delta of 0x60 (96 ticks)
    // is 0.5 s. In the halfway case the second 96 ticks run at 240 bpm, adding 0.25 s for 0.75 in
    // all. In the format 1 case the tempo track sets 384 ticks a second, so 0x30 is 0.125 s, and
    // its end at 384 ticks makes the length 1.0. In the time-code case 0x83 0x74 is 500 ticks at
    // 1000 ticks a second, giving 0.5. The largest four-byte delta, 0xFF 0xFF 0xFF 0x7F, is
    // 0x0FFFFFFF.
    return {
        {"format 0, one note",
         smf(0, 96, {Bytes{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0} + kEnd}),
         {{0.0, 0x90, 60, 100}, {0.5, 0x80, 60, 0}},
         0.5},
        {"running status, note-on of velocity 0 kept as written",
         smf(0, 96, {Bytes{0x00, 0x91, 60, 100, 0x00, 64, 90, 0x81, 0x40, 60, 0, 0x00, 64, 0} + kEnd}),
         {{0.0, 0x91, 60, 100}, {0.0, 0x91, 64, 90}, {1.0, 0x91, 60, 0}, {1.0, 0x91, 64, 0}},
         1.0},
        {"one-data-byte messages with running status, pitch bend, poly pressure",
         smf(0, 96, {Bytes{0x00, 0xC2, 5, 0x00, 7, 0x00, 0xD2, 30, 0x00, 0xE2, 0x00, 0x40, 0x00, 0xA2, 60, 9} + kEnd}),
         {{0.0, 0xC2, 5, 0}, {0.0, 0xC2, 7, 0}, {0.0, 0xD2, 30, 0}, {0.0, 0xE2, 0x00, 0x40}, {0.0, 0xA2, 60, 9}},
         0.0},
        {"tempo change halfway",
         smf(0, 96, {Bytes{0x00, 0x90, 60, 100, 0x60} + Bytes{0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90} +
                     Bytes{0x60, 0x80, 60, 0} + kEnd}),
         {{0.0, 0x90, 60, 100}, {0.75, 0x80, 60, 0}},
         0.75},
        {"format 1: the tempo track times the other tracks, ties in track order",
         smf(1, 96,
             {kTempo250ms + Bytes{0x83, 0x00, 0xFF, 0x2F, 0x00},  // track 0 ends at 384 ticks
              Bytes{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0} + kEnd,
              Bytes{0x00, 0x91, 67, 90, 0x30, 0xB1, 64, 127} + kEnd}),
         {{0.0, 0x90, 60, 100}, {0.0, 0x91, 67, 90}, {0.125, 0xB1, 64, 127}, {0.25, 0x80, 60, 0}},
         1.0},
        {"time-code division ignores tempo: 25 fps x 40 ticks",
         smf(0, 0xE728, {kTempo250ms + Bytes{0x83, 0x74, 0x90, 60, 100} + kEnd}),
         {{0.5, 0x90, 60, 100}},
         0.5},
        {"meta and system exclusive events skipped, running status kept across them",
         smf(0, 96,
             {Bytes{0x00, 0x90, 60, 100} + Bytes{0x00, 0xFF, 0x03, 0x02, 'h', 'i'} +
              Bytes{0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7} + Bytes{0x60, 60, 0} + kEnd}),
         {{0.0, 0x90, 60, 100}, {0.5, 0x90, 60, 0}},
         0.5},
        {"no end-of-track event: the track ends with its last event",
         smf(0, 96, {Bytes{0x00, 0x90, 60, 100, 0x81, 0x40, 0x80, 60, 0}}),
         {{0.0, 0x90, 60, 100}, {1.0, 0x80, 60, 0}},
         1.0},
        {"bytes after the end of track are not played",
         smf(0, 96, {kEnd + Bytes{0x00, 0x90, 60, 100}}),
         {},
         0.0},
        {"longer header and foreign chunks are skipped",
         chunk("MThd", {0, 0, 0, 1, 0, 96, 0xAA, 0xBB}) + chunk("XFIH", {1, 2, 3}) +
             chunk("MTrk", Bytes{0x00, 0x90, 60, 100} + kEnd),
         {{0.0, 0x90, 60, 100}},
         0.0},
        {"huge delta times stay exact and finite",
         smf(0, 96, {Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0} + kEnd}),
         {{0x0FFFFFFF / 192.0, 0x90, 60, 100}, {2.0 * 0x0FFFFFFF / 192.0, 0x80, 60, 0}},
         2.0 * 0x0FFFFFFF / 192.0},
        {"an empty track", smf(0, 96, {Bytes{}}), {}, 0.0},
    };
}

TEST(SmfReader, ReadsWellFormedFiles)
{
    for (const GoodCase& c : goodCases()) {
        SCOPED_TRACE(c.name);
        MidiSequence seq;
        std::string error;
        ASSERT_TRUE(readSmf(c.file, seq, error)) << error;
        ASSERT_EQ(seq.events.size(), c.events.size());
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            // The tolerance grows with the expected time, so the huge-delta case, at about 1.4
            // million seconds, gets an allowance near 1.4e-3 instead of an absolute 1e-9 that
            // rounding could exceed.
            EXPECT_NEAR(seq.events[i].seconds, c.events[i].seconds, 1e-9 * (1.0 + c.events[i].seconds)) << i;
            EXPECT_EQ(seq.events[i].status, c.events[i].status) << i;
            EXPECT_EQ(seq.events[i].data1, c.events[i].data1) << i;
            EXPECT_EQ(seq.events[i].data2, c.events[i].data2) << i;
        }
        EXPECT_NEAR(seq.lengthSeconds, c.length, 1e-9 * (1.0 + c.length));
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    // Only a substring is compared, so the reader's wording may carry more detail, such as the
    // file name, without breaking the case.
    const char* message;  // part of the error the user sees
};

std::vector<BadCase> badCases()
{
    const Bytes note = {0x00, 0x90, 60, 100};
    // Several cases feed the reader lengths larger than the bytes present: 600 for a six-byte
    // header, 0x7FFFFFFF for a four-byte track, or a system exclusive length of 0x0FFFFFFF. The
    // reader must compare such claims with what remains instead of reading ahead. 0xE6 and 0xE7
    // are negative frame rates in the time-code division form, so 0xE628 asks for 26 frames a
    // second.
    return {
        {"empty file", {}, "not a Standard MIDI File"},
        {"something else", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, "not a Standard MIDI File"},
        {"header claims more than the file holds", chunk("MThd", {0, 0, 0, 1, 0, 96}, 600), "MThd chunk claims 600"},
        {"header too short", chunk("MThd", {0, 0, 0, 1}), "needs 6"},
        {"format 2", smf(2, 96, {kEnd}), "format 2"},
        {"format 7", smf(7, 96, {kEnd}), "unknown MIDI file format 7"},
        {"no tracks", header(1, 0, 96), "no tracks"},
        {"format 0 with two tracks", smf(0, 96, {kEnd, kEnd}), "format 0 file holds one track"},
        {"division of zero", smf(0, 0, {kEnd}), "division of 0"},
        {"time code of 26 frames", smf(0, 0xE628, {kEnd}), "26 frames per second"},
        {"time code of 0 ticks a frame", smf(0, 0xE700, {kEnd}), "0 ticks per frame"},
        {"fewer tracks than promised", header(1, 3, 96) + chunk("MTrk", kEnd), "promises 3 tracks"},
        {"track chunk lies about its length", header(0, 1, 96) + chunk("MTrk", note + kEnd, 0x7FFFFFFF),
         "claims 2147483647 bytes"},
        {"track chunk truncated", header(0, 1, 96) + chunk("MTrk", note, 40), "claims 40 bytes but only 4 remain"},
        {"delta time of five bytes", smf(0, 96, {Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}),
         "longer than four bytes"},
        {"track ends inside a delta time", smf(0, 96, {Bytes{0x00, 0x90, 60, 100, 0x81}}), "inside a delta time"},
        {"track ends after a delta time", smf(0, 96, {Bytes{0x00, 0x90, 60, 100, 0x10}}), "ends after a delta time"},
        {"message cut short", smf(0, 96, {Bytes{0x00, 0x90, 60}}), "cut short"},
        {"data byte with no status", smf(0, 96, {Bytes{0x00, 60, 100} + kEnd}), "no status byte before it"},
        {"status byte where data belongs", smf(0, 96, {Bytes{0x00, 0x90, 60, 0x80} + kEnd}),
         "status byte 0x80 where a data byte"},
        {"meta event longer than the track", smf(0, 96, {Bytes{0x00, 0xFF, 0x01, 0x20, 'x'}}), "runs past the end"},
        {"system exclusive longer than the track",
         smf(0, 96, {Bytes{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}}), "runs past the end"},
        {"meta length of five bytes", smf(0, 96, {Bytes{0x00, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00}}),
         "longer than four bytes"},
        {"tempo of two bytes", smf(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1} + kEnd}), "tempo event of 2"},
        {"tempo of zero", smf(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x03, 0, 0, 0} + kEnd}), "tempo of 0"},
        {"system message in a track", smf(0, 96, {Bytes{0x00, 0xF2, 0x00, 0x00} + kEnd}), "system message 0xF2"},
    };
}

TEST(SmfReader, RefusesMalformedFilesWithAMessage)
{
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        MidiSequence seq;
        // A stale event placed beforehand checks that a refused file leaves the sequence emptied,
        // not partly filled or untouched.
        seq.events.push_back({1.0, 0x90, 1, 1});
        std::string error;
        EXPECT_FALSE(readSmf(c.file, seq, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(seq.events.empty());
    }
}

// A file using most of the format: two tracks, tempo, running status, meta and sysex.
Bytes richFile()
{
    // Division is 480 ticks a quarter. The second track yields six channel events: two note-ons, a
    // controller, a note-off, channel pressure and a program change. Running status carries the
    // second note-on, and a system exclusive sits between the note-ons and the controller.
    return smf(1, 480,
               {kTempo250ms + Bytes{0x00, 0xFF, 0x03, 0x04, 'd', 'e', 'm', 'o', 0x8F, 0x00} +
                    Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20} + kEnd,
                Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 64, 90, 0x00, 0xF0, 0x02, 0x7D, 0xF7, 0x83, 0x60, 0xB0, 64,
                      127, 0x00, 0x80, 60, 0, 0x81, 0x70, 0xD0, 40, 0x00, 0xC0, 3} +
                    kEnd});
}

// What every accepted file must satisfy, however strange.
void expectSane(const MidiSequence& seq)
{
    // The checks hold for any file the reader accepts. Times are finite and never go backwards,
    // statuses are channel messages only (0x80 to 0xEF, so no meta, system exclusive or system
    // message leaks through), data bytes stay below 0x80, and the length is not shorter than the
    // last event.
    double last = 0.0;
    for (const MidiEvent& e : seq.events) {
        ASSERT_TRUE(std::isfinite(e.seconds));
        ASSERT_GE(e.seconds, last);
        ASSERT_GE(e.status, 0x80);
        ASSERT_LE(e.status, 0xEF);
        ASSERT_LT(e.data1, 0x80);
        ASSERT_LT(e.data2, 0x80);
        last = e.seconds;
    }
    ASSERT_GE(seq.lengthSeconds, last);
}

TEST(SmfReader, EveryTruncationOfAFileIsRefused)
{
    const Bytes file = richFile();
    MidiSequence whole;
    std::string error;
    ASSERT_TRUE(readSmf(file, whole, error)) << error;
    EXPECT_EQ(whole.events.size(), 6u);
    // Every prefix, the empty one included, must be refused. Each one cuts the header, cuts a
    // chunk whose claimed length runs past the end, or holds fewer tracks than the header
    // promises.
    for (std::size_t n = 0; n < file.size(); ++n) {
        // An exact-size copy, so a sanitizer build sees any read past its end.
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        MidiSequence seq;
        EXPECT_FALSE(readSmf(prefix, seq, error)) << "prefix of " << n << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

TEST(SmfReader, CorruptedBytesGiveAnErrorOrASaneSequence)
{
    const Bytes file = richFile();
    int read = 0;  // damages that still read, so went through expectSane
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The values cover zero, the data-byte extremes, the lowest status bytes, a program-change
        // status, the sysex terminator and 0xFF, which starts a meta event or fills a length byte.
        for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0x81, 0xC0, 0xF7, 0xFF}) {
            Bytes damaged = file;
            damaged[i] = v;
            MidiSequence seq;
            std::string error;
            if (readSmf(damaged, seq, error)) {
                ++read;
                SCOPED_TRACE(::testing::Message() << "byte " << i << " set to " << int(v));
                expectSane(seq);
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
    // Without this count the loop would pass even if every damaged file were refused, and
    // expectSane would never have run at all.
    EXPECT_GT(read, 0) << "a damaged note or delta byte still makes a readable file";
}

TEST(SmfReader, FileErrorsNameTheFile)
{
    MidiSequence seq;
    std::string error;
    // Only the appearance of the path in the message is asserted, whatever reason the reader gives
    // for failing.
    EXPECT_FALSE(readSmfFile("/nonexistent/quillimore/phrase.mid", seq, error));
    EXPECT_NE(error.find("/nonexistent/quillimore/phrase.mid"), std::string::npos) << error;
}

} // namespace
} // namespace quillimore::render

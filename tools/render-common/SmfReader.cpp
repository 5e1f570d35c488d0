// SmfReader: chunk walking, track events and the tempo map.
#include "tools/render-common/SmfReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quillimore::render {
namespace {

// 500000 microseconds per quarter note is 0.5 s a beat. It governs every tick until a tempo event
// replaces it. With a division of 480 that gives 0.5 / 480, about 1.04 ms a tick.
constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 bpm)

// The printf format attribute lets GCC and Clang check each call's arguments against its format
// string.
bool fail(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a 256-character buffer, so longer messages are cut off, and stores the text in
// `error`. It always returns false, so callers can write `return fail(...)` in a function that
// returns bool.
bool fail(std::string& error, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    return false;
}

// Reads forward inside [pos, end) and refuses to move past end, whatever a length claims.
class Cursor {
public:
    // `pos` and `end` are absolute offsets into `bytes`, and the caller must keep pos <= end <=
    // bytes.size(). Every read below checks against `end_`, not the span's size, so a track's
    // cursor cannot read into the next chunk.
    Cursor(std::span<const std::uint8_t> bytes, std::size_t pos, std::size_t end)
        : bytes_(bytes), pos_(pos), end_(end) {}

    std::size_t pos() const { return pos_; }
    std::size_t left() const { return end_ - pos_; }

    bool byte(std::uint8_t& v)
    {
        if (pos_ >= end_) return false;
        v = bytes_[pos_++];
        return true;
    }

    // Checks the whole count before reading anything, so a failed call leaves the position
    // unchanged. For example, bytes 07 A1 20 with a count of 3 give 0x07A120 = 500000.
    bool bigEndian(int count, std::uint32_t& v)
    {
        if (left() < static_cast<std::size_t>(count)) return false;
        v = 0;
        for (int i = 0; i < count; ++i) v = (v << 8) | bytes_[pos_++];
        return true;
    }

    // Fails without moving when `n` exceeds what is left. Callers that ignore the result have
    // already checked `n` against left().
    bool skip(std::size_t n)
    {
        if (n > left()) return false;
        pos_ += n;
        return true;
    }

    enum class Vlq { kOk, kCutShort, kTooLong };
    // A variable-length number: seven bits a byte, at most four bytes (28 bits).
    Vlq vlq(std::uint32_t& v)
    {
        // For example, bytes 81 00 give (1 << 7) | 0 = 128, and FF FF FF 7F give 0x0FFFFFFF, the
        // largest value. On kCutShort or kTooLong the cursor has already moved past the bytes it
        // read and `v` holds a partial value. Callers only turn these cases into errors.
        v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return Vlq::kCutShort;
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return Vlq::kOk;
        }
        return Vlq::kTooLong;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
    std::size_t end_;
};

// One item of a track on the tick axis, before the tempo map turns ticks into seconds.
struct Timed {
    // kTrackEnd carries no payload. Only its tick is used, to set the sequence length.
    enum Kind : std::uint8_t { kMessage, kTempo, kTrackEnd };
    std::uint64_t tick = 0;  // 28-bit deltas summed: no overflow for any file we accept
    std::uint32_t track = 0;
    std::uint32_t tempo = 0;  // kTempo: microseconds per quarter note
    Kind kind = kMessage;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
};

// Reads one variable-length length field inside a track and checks that many bytes remain.
bool lengthField(Cursor& c, std::uint32_t track, std::size_t at, const char* what, std::uint32_t& length,
                 std::string& error)
{
    // Used for meta and system exclusive lengths. Once this succeeds, the caller can skip or read
    // `length` bytes without another bounds check.
    switch (c.vlq(length)) {
    case Cursor::Vlq::kCutShort:
        return fail(error, "track %u, event at byte %zu: the track ends inside the length of a %s", track, at, what);
    case Cursor::Vlq::kTooLong:
        return fail(error, "track %u, event at byte %zu: the length of a %s is longer than four bytes", track, at,
                    what);
    case Cursor::Vlq::kOk:
        break;
    }
    // A length that fits in 28 bits but overruns the chunk is refused here, rather than being
    // clamped by a later skip.
    if (length > c.left())
        return fail(error, "track %u, event at byte %zu: a %s of %u bytes runs past the end of the track (%zu left)",
                    track, at, what, length, c.left());
    return true;
}

// Refuses a byte with its top bit set, because that would be a status byte arriving where the
// message still needs data.
bool readDataByte(Cursor& c, std::uint8_t status, std::uint32_t track, std::size_t at, std::uint8_t& v,
                  std::string& error)
{
    if (!c.byte(v))
        return fail(error, "track %u, event at byte %zu: message 0x%02X is cut short by the end of the track", track,
                    at, status);
    if (v & 0x80u)
        return fail(error, "track %u, event at byte %zu: status byte 0x%02X where a data byte of message 0x%02X "
                           "belongs",
                    track, at, v, status);
    return true;
}

// Appends the track's items to `out` with absolute ticks and ends each track with one kTrackEnd.
// On failure `out` may already hold some of this track's items; readSmf discards them with the
// rest.
bool parseTrack(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t length, std::uint32_t track,
                std::vector<Timed>& out, std::string& error)
{
    Cursor c(bytes, start, start + length);
    std::uint64_t tick = 0;
    // Zero means no channel status has been seen yet. Real status bytes are at least 0x80, so zero
    // can never be mistaken for one.
    std::uint8_t running = 0;
    while (c.left() > 0) {
        const std::size_t at = c.pos();
        std::uint32_t delta = 0;
        switch (c.vlq(delta)) {
        case Cursor::Vlq::kCutShort:
            return fail(error, "track %u, event at byte %zu: the track ends inside a delta time", track, at);
        case Cursor::Vlq::kTooLong:
            return fail(error, "track %u, event at byte %zu: delta time longer than four bytes", track, at);
        case Cursor::Vlq::kOk:
            break;
        }
        // Each delta is at most 0x0FFFFFFF after vlq(), so the 64-bit sum stays exact.
        tick += delta;
        std::uint8_t b = 0;
        if (!c.byte(b))
            return fail(error, "track %u, event at byte %zu: the track ends after a delta time", track, at);

        if (b == 0xFF) {
            std::uint8_t type = 0;
            std::uint32_t size = 0;
            if (!c.byte(type))
                return fail(error, "track %u, event at byte %zu: meta event cut short", track, at);
            if (!lengthField(c, track, at, "meta event", size, error)) return false;
            // Returns at once, so any bytes between this event and the chunk's end are ignored.
            // They do not count as an error.
            if (type == 0x2F) {  // end of track: whatever follows inside the chunk is not played
                out.push_back({tick, track, 0, Timed::kTrackEnd});
                return true;
            }
            if (type == 0x51) {
                std::uint32_t tempo = 0;
                // The size is checked before reading. lengthField has already guaranteed that
                // `size` bytes remain, so the three-byte read below cannot fail.
                if (size != 3)
                    return fail(error, "track %u, event at byte %zu: tempo event of %u bytes (3 expected)", track, at,
                                size);
                c.bigEndian(3, tempo);
                // A tempo of 0 would make every later tick take no time. It is refused instead.
                if (tempo == 0)
                    return fail(error, "track %u, event at byte %zu: tempo of 0 microseconds per quarter note", track,
                                at);
                out.push_back({tick, track, tempo, Timed::kTempo});
            } else {
                // Other meta types (text, key and time signatures and so on) are skipped. The skip
                // cannot fail after lengthField.
                c.skip(size);
            }
            // Running status is kept across meta and system exclusive events: the format says
            // they cancel it, but files written that way exist, and a well-formed file never
            // puts a data byte there, so keeping it changes no well-formed file's meaning.
            continue;
        }
        // Both sysex forms are a length followed by data and are dropped whole. The running status
        // stays as it was.
        if (b == 0xF0 || b == 0xF7) {
            std::uint32_t size = 0;
            if (!lengthField(c, track, at, "system exclusive event", size, error)) return false;
            c.skip(size);
            continue;
        }
        // 0xFF is handled above, so this refuses F1 to FE: system common and real-time bytes that
        // have no place in a track.
        if (b >= 0xF0)
            return fail(error, "track %u, event at byte %zu: system message 0x%02X cannot appear in a MIDI file", track,
                        at, b);

        std::uint8_t status = b;
        std::uint8_t data1 = 0, data2 = 0;
        // Running status: a byte below 0x80 is the first data byte of a message that repeats the
        // last channel status.
        if (b < 0x80) {
            if (running == 0)
                return fail(error, "track %u, event at byte %zu: data byte 0x%02X with no status byte before it",
                            track, at, b);
            status = running;
            data1 = b;
        } else {
            // Only channel status bytes update the running status. Meta and sysex events never
            // reach this line.
            running = b;
            if (!readDataByte(c, status, track, at, data1, error)) return false;
        }
        const int kind = status >> 4;
        // Program change (0xC) and channel pressure (0xD) take one data byte. Their data2 stays 0,
        // as MidiEvent documents.
        if (kind != 0xC && kind != 0xD && !readDataByte(c, status, track, at, data2, error)) return false;
        out.push_back({tick, track, 0, Timed::kMessage, status, data1, data2});
    }
    // No end-of-track event: common enough to accept; the track ends with its last event.
    out.push_back({tick, track, 0, Timed::kTrackEnd});
    return true;
}

// Replaces any byte outside printable ASCII with '?', so an error message stays readable text. The
// caller guarantees 4 bytes at `id`.
void printableChunkId(const std::uint8_t* id, char (&text)[5])
{
    for (int i = 0; i < 4; ++i) text[i] = id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
    text[4] = 0;
}

bool parse(std::span<const std::uint8_t> bytes, MidiSequence& out, std::string& error)
{
    const std::size_t size = bytes.size();
    // Requiring 8 bytes here means the 4-byte header length read below cannot fail.
    if (size < 8 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        return fail(error, "not a Standard MIDI File: it does not begin with an MThd chunk");
    Cursor c(bytes, 4, size);
    std::uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
    c.bigEndian(4, headerLength);
    // Together these two checks guarantee that the three 2-byte reads and the skip of extra header
    // bytes all succeed.
    if (headerLength < 6) return fail(error, "the MThd chunk is %u bytes long; it needs 6", headerLength);
    if (headerLength > c.left())
        return fail(error, "the MThd chunk claims %u bytes but only %zu follow", headerLength, c.left());
    c.bigEndian(2, format);
    c.bigEndian(2, trackCount);
    c.bigEndian(2, division);
    c.skip(headerLength - 6);

    if (format == 2) return fail(error, "format 2 files (independent patterns) are not supported");
    if (format > 2) return fail(error, "unknown MIDI file format %u", format);
    if (trackCount == 0) return fail(error, "the file holds no tracks");
    if (format == 0 && trackCount != 1)
        return fail(error, "a format 0 file holds one track, this one claims %u", trackCount);

    // Seconds per tick: fixed for time-code divisions, set by the tempo for quarter-note ones.
    bool timeCode = false;
    double ticksPerUnit = 0.0;  // per quarter note, or per second for time code
    // With the top bit set, the high byte is the negated frame rate in two's complement. For
    // example, division 0xE728 has high byte 0xE7 = -25, so 25 fps, and low byte 0x28 = 40 ticks
    // per frame, which gives 1000 ticks a second.
    if (division & 0x8000u) {
        const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        const unsigned ticksPerFrame = division & 0xFFu;
        if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
            return fail(error, "time-code division with %d frames per second (24, 25, 29 or 30 expected)",
                        framesPerSecond);
        if (ticksPerFrame == 0) return fail(error, "time-code division with 0 ticks per frame");
        // With 29, 30 ticks a frame give 29.97 * 30, about 899.1 ticks a second.
        const double fps = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;  // 29 is drop-frame 29.97
        timeCode = true;
        ticksPerUnit = fps * ticksPerFrame;
    } else {
        // Zero is refused because ticksPerUnit divides every seconds-per-tick value below.
        if (division == 0) return fail(error, "division of 0 ticks per quarter note");
        ticksPerUnit = division;
    }

    std::vector<Timed> timed;
    std::uint32_t tracksRead = 0;
    while (tracksRead < trackCount) {
        // Eight bytes are needed for a chunk's id and length. Chunks after the promised track
        // count are never looked at.
        if (c.left() < 8)
            return fail(error, "the header promises %u tracks but the file ends after %u", trackCount, tracksRead);
        const std::size_t chunkAt = c.pos();
        const std::uint8_t* id = bytes.data() + chunkAt;
        std::uint32_t length = 0;
        c.skip(4);
        c.bigEndian(4, length);
        // Checked before the chunk type is known, so an oversized chunk of any type is refused,
        // not only MTrk.
        if (length > c.left()) {
            char name[5];
            printableChunkId(id, name);
            return fail(error, "chunk '%s' at byte %zu claims %u bytes but only %zu remain", name, chunkAt, length,
                        c.left());
        }
        if (std::memcmp(id, "MTrk", 4) == 0) {
            // parseTrack gets the chunk body's absolute start and length, and its own Cursor keeps
            // it inside the body. The zero-based count of MTrk chunks so far is the track number
            // in messages.
            if (!parseTrack(bytes, c.pos(), length, tracksRead, timed, error)) return false;
            ++tracksRead;
        }
        c.skip(length);  // other chunk types are skipped, as the format asks of readers
    }

    // Tracks were appended one after another, so a stable sort on the tick alone keeps ties in
    // track order, then in file order.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });

    // Counting first sizes `events` once. Tempo and track-end items produce no event.
    std::size_t messages = 0;
    for (const Timed& t : timed) messages += t.kind == Timed::kMessage;
    out.events.reserve(messages);

    // Seconds = start of the current tempo segment + ticks since it at the segment's rate.
    double segmentSeconds = 0.0;
    std::uint64_t segmentTick = 0;
    // Time-code files use a fixed rate: 1000 ticks a second gives 1 ms a tick. Quarter-note files
    // start at the default tempo until a tempo event arrives.
    double secondsPerTick = timeCode ? 1.0 / ticksPerUnit : kDefaultTempo / 1e6 / ticksPerUnit;
    for (const Timed& t : timed) {
        // For example, at division 480, a tempo event at tick 960 falls at 960 * 0.5 / 480 = 1.0
        // s. If it sets 250000 µs, a message at tick 1440 lands at 1.0 + 480 * 0.25 / 480 = 1.25
        // s. A tempo and a message on the same tick get the same time in either order.
        const double seconds = segmentSeconds + static_cast<double>(t.tick - segmentTick) * secondsPerTick;
        switch (t.kind) {
        case Timed::kTempo:
            if (!timeCode) {  // time-code files run on the clock, not on the tempo
                segmentSeconds = seconds;
                segmentTick = t.tick;
                secondsPerTick = t.tempo / 1e6 / ticksPerUnit;
            }
            break;
        case Timed::kTrackEnd:
            // A track's end item has a tick at or after every message in that track, so the length
            // is never earlier than the last event.
            out.lengthSeconds = std::max(out.lengthSeconds, seconds);
            break;
        case Timed::kMessage:
            out.events.push_back({seconds, t.status, t.data1, t.data2});
            break;
        }
    }
    return true;
}

} // namespace

// `out` and `error` are reset first, so no earlier contents survive. `out` is reset again on
// failure to drop whatever parse appended before it stopped.
bool readSmf(std::span<const std::uint8_t> bytes, MidiSequence& out, std::string& error)
{
    out = MidiSequence{};
    error.clear();
    if (parse(bytes, out, error)) return true;
    out = MidiSequence{};
    return false;
}

// Reads in 64 KiB pieces into a growing buffer. It stops as soon as the total would pass
// kMaxSmfBytes, so an oversized file is never held whole.
bool readSmfFile(const std::string& path, MidiSequence& out, std::string& error)
{
    out = MidiSequence{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[65536];
    bool tooLarge = false;
    std::size_t n = 0;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) {
        // A file of exactly 16 MiB passes, because the test is strictly greater; one byte more is
        // refused.
        if (bytes.size() + n > kMaxSmfBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), piece, piece + n);
    }
    // A zero from fread means either end of file or an error, and only ferror tells them apart. It
    // is read before the handle is closed.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) {
        // kMaxSmfBytes >> 20 turns 16 << 20 bytes into the 16 of the message.
        error = path + " is larger than " + std::to_string(kMaxSmfBytes >> 20) + " MiB; MIDI files that large are refused";
        return false;
    }
    if (readError) {
        error = "cannot read " + path;
        return false;
    }
    // The parser's message names only a track and byte, so the path is put in front of it.
    if (!readSmf(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace quillimore::render

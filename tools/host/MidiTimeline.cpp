// MidiTimeline: Standard MIDI File parsing with a global tempo map.
#include "tools/host/MidiTimeline.h"

#include <algorithm>
#include <fstream>

#include "tools/host/DemoPhrase.h"

namespace qhost {

namespace {

// Caps on channel events and file size, so a broken or huge file cannot grow memory without bound.
constexpr size_t kMaxEvents = 4'000'000;
constexpr size_t kMaxFileBytes = 64u << 20;

// Reads big-endian fields within [pos, end). Reading past end sets ok to false and yields zeros,
// so callers check ok once after a run of reads.
struct Reader {
  const std::vector<uint8_t>& b;
  size_t pos;
  size_t end;
  bool ok = true;

  uint8_t u8() {
    if (pos >= end) {
      ok = false;
      return 0;
    }
    return b[pos++];
  }
  uint32_t be(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | u8();
    return v;
  }
  // Variable-length quantity: at most 4 bytes.
  uint32_t vlq() {
    // Seven bits per byte, and a set high bit means more bytes follow, so 0x81 0x00 gives 128. A
    // fourth byte with its high bit still set is an error.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t c = u8();
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  void skip(uint32_t n) {
    // Written as n > end - pos so the check cannot overflow. A skip that goes too far leaves the
    // reader at end and not ok.
    if (n > end - pos) {
      ok = false;
      pos = end;
    } else {
      pos += n;
    }
  }
};

// One event from any track; tick is absolute within its track, and tempo events carry
// microsPerQuarter instead of message bytes.
struct TickEvent {
  uint64_t tick;
  size_t order;
  bool tempo;
  uint32_t microsPerQuarter;
  uint8_t status, d1, d2;
};

}  // namespace

bool parseMidiFile(const std::vector<uint8_t>& bytes, std::vector<TimedMidi>& out, std::string& error) {
  out.clear();
  Reader r{bytes, 0, bytes.size()};
  // The header chunk's tag comes first, then its length, which must be 6.
  if (r.be(4) != 0x4D546864 || r.be(4) != 6) {
    error = "not a Standard MIDI File";
    return false;
  }
  const uint32_t format = r.be(2);
  const uint32_t tracks = r.be(2);
  const uint32_t division = r.be(2);
  // A set bit 15 in division means SMPTE timing, which is refused; only ticks per quarter note are
  // handled.
  if (!r.ok || format > 1 || tracks == 0 || division == 0 || (division & 0x8000)) {
    error = "unsupported header (format 0/1 with ticks per quarter only)";
    return false;
  }
  std::vector<TickEvent> events;
  for (uint32_t t = 0; t < tracks; ++t) {
    if (r.be(4) != 0x4D54726B) {
      error = "missing track chunk";
      return false;
    }
    const uint32_t length = r.be(4);
    if (!r.ok || length > r.end - r.pos) {
      error = "track runs past the end of the file";
      return false;
    }
    // Each track gets its own reader bounded by its stated length, so a broken track cannot read
    // into the next one.
    Reader tr{bytes, r.pos, r.pos + length};
    r.skip(length);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (tr.ok && tr.pos < tr.end) {
      tick += tr.vlq();
      uint8_t status = tr.u8();
      if (status == 0xFF) {
        const uint8_t type = tr.u8();
        const uint32_t len = tr.vlq();
        // Meta 0x51 with three bytes is the tempo in microseconds per quarter. 0x2F ends the
        // track, and any bytes after it are not read.
        if (type == 0x51 && len == 3) {
          events.push_back({tick, events.size(), true, tr.be(3), 0, 0, 0});
        } else {
          tr.skip(len);
        }
        if (type == 0x2F) break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        tr.skip(tr.vlq());
        continue;
      }
      uint8_t d1 = 0;
      if (status < 0x80) {  // running status: this byte is the first data byte
        if (!running) {
          error = "data byte without a status";
          return false;
        }
        d1 = status;
        status = running;
      } else {
        // Status bytes 0xF1 to 0xFE can reach this point, and this reader refuses them inside a
        // track.
        if (status >= 0xF0) {
          error = "unsupported system message in a track";
          return false;
        }
        running = status;
        d1 = tr.u8();
      }
      const uint8_t hi = status >> 4;
      // Program change (0xC_) and channel pressure (0xD_) carry one data byte; every other channel
      // message carries two.
      const uint8_t d2 = hi == 0xC || hi == 0xD ? 0 : tr.u8();
      if ((d1 | d2) & 0x80) {
        error = "data byte out of range";
        return false;
      }
      events.push_back({tick, events.size(), false, 0, status, d1, d2});
      if (events.size() > kMaxEvents) {
        error = "too many events";
        return false;
      }
    }
    if (!tr.ok) {
      error = "truncated track";
      return false;
    }
  }
  // Stable sorting by tick merges the tracks and keeps file order for equal ticks.
  std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
  // Walk the merged list with the tempo in force (120 bpm until the first tempo event).
  double seconds = 0;
  uint64_t lastTick = 0;
  // 120 bpm is 500000 µs per quarter. With division 480, one tick is 0.5/480 s, so 960 ticks make
  // one second.
  double secondsPerTick = 0.5 / division;
  for (const TickEvent& e : events) {
    // Time advances at the tempo in force before this event, so a tempo change only affects later
    // ticks. A tempo of 600000 at division 480 makes each tick 1.25 ms.
    seconds += static_cast<double>(e.tick - lastTick) * secondsPerTick;
    lastTick = e.tick;
    if (e.tempo) {
      if (e.microsPerQuarter > 0) secondsPerTick = e.microsPerQuarter * 1e-6 / division;
      continue;
    }
    out.push_back({seconds, e.status, e.d1, e.d2});
  }
  return true;
}

bool readMidiFile(const std::string& path, std::vector<TimedMidi>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  char buf[65536];
  // The loop also runs for the last partial block, when read fails but gcount is still above zero.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + in.gcount());
    if (bytes.size() > kMaxFileBytes) {
      error = "file too large";
      return false;
    }
  }
  return parseMidiFile(bytes, out, error);
}

std::vector<TimedMidi> demoTimeline() {
  std::vector<TimedMidi> out;
  for (const PhraseNote& n : demoPhrase()) {
    // Maps velocity 0..1 to 1..127 with rounding, so 0.8 gives 102. The floor of 1 keeps a note-on
    // from reading as a velocity-0 note-off.
    const auto velocity = static_cast<uint8_t>(std::clamp(static_cast<int>(n.velocity * 127.f + 0.5f), 1, 127));
    out.push_back({n.start, 0x90, static_cast<uint8_t>(n.pitch), velocity});
    out.push_back({n.start + n.duration, 0x80, static_cast<uint8_t>(n.pitch), 0});
  }
  // The stable sort keeps push order at equal times, so the note-off for 67 at 6.0 is pushed
  // before the note-ons at 6.0 and stays ahead of them.
  std::stable_sort(out.begin(), out.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
  return out;
}

// The last entry is the latest, because both producers sort by time.
double timelineLength(const std::vector<TimedMidi>& timeline) { return timeline.empty() ? 0 : timeline.back().seconds; }

}  // namespace qhost

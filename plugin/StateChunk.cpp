// StateChunk: writer and tolerant reader of the saved-state bytes.
#include "plugin/StateChunk.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "mem/FixedText.h"
#include "mem/MemoryState.h"
#include "plugin/ParamSpec.h"

namespace quillimore {

namespace {

// ---- little-endian writing -------------------------------------------------------------------

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Least significant byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02
  // 01, which getU32 reassembles.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The two's-complement bits go out unchanged, so -1 is written as FF FF FF FF and getI32 reads it
// back as -1.
void putI32(std::vector<std::uint8_t>& out, std::int32_t v) { putU32(out, static_cast<std::uint32_t>(v)); }
void putU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The raw IEEE bit pattern is stored, so a NaN payload or a negative zero comes back bit for bit.
void putF64(std::vector<std::uint8_t>& out, double v) { putU64(out, std::bit_cast<std::uint64_t>(v)); }
void putZeros(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, 0); }
template <std::size_t N>
void putText(std::vector<std::uint8_t>& out, const std::string& text) {
  // Exactly N bytes are always written, whatever the text's length, so every later field keeps its
  // fixed offset.
  char field[N];
  mem::setFixedText(field, text);
  out.insert(out.end(), field, field + N);
}

// A restore puts a zero at the field's last byte before taking the text.
template <std::size_t N>
std::string getText(const std::uint8_t* p) {
  // Copied out first because the chunk bytes are const; with the forced terminator, fixedText
  // never reads past N even when a project's field holds no zero.
  char field[N];
  std::memcpy(field, p, N);
  field[N - 1] = 0;
  return std::string(mem::fixedText(field));
}

// ---- little-endian reading (callers have checked the bounds) ---------------------------------

std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t getI32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }
// Low word first, matching putU64's byte order.
std::uint64_t getU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(getU32(p)) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}
double getF64(const std::uint8_t* p) { return std::bit_cast<double>(getU64(p)); }

// A cursor that can only move inside its bytes.
class Reader {
 public:
  // Holds only a view: the bytes must outlive the reader.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  const std::uint8_t* here() const { return bytes_.data() + pos_; }
  // Clamped to the end, so remaining() can never wrap below zero.
  void seek(std::size_t pos) { pos_ = std::min(pos, bytes_.size()); }
  // On a short read the position stays where it was.
  bool skip(std::size_t n) {
    if (remaining() < n) return false;
    pos_ += n;
    return true;
  }
  // Looks without consuming, so the caller can stop before a magic and still find it afterwards.
  bool peekMagic() const { return remaining() >= 4 && getU32(here()) == kStateMagic; }
  // Returns nothing and leaves the position unmoved when fewer than four bytes remain.
  std::optional<std::uint32_t> u32() {
    if (remaining() < 4) return std::nullopt;
    const auto v = getU32(here());
    pos_ += 4;
    return v;
  }
  std::optional<double> f64() {
    if (remaining() < 8) return std::nullopt;
    const auto v = getF64(here());
    pos_ += 8;
    return v;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A sealed copy from a project is held to the machine memory's own value check, so that the
// audio thread never blends a NaN or a runaway value into its trace.
void sanitizeSeal(SealedCopy& seal) {
  // Starts from the default state so that sanitizeState sees defaults in every field the seal does
  // not carry.
  mem::MemoryState state = mem::defaultState();
  std::copy(seal.trace.begin(), seal.trace.end(), state.trace);
  state.cart = seal.cart;
  mem::sanitizeState(state);
  // Only the sealed trace length is copied back; the other sanitized fields are dropped.
  std::copy(state.trace, state.trace + kSealTraceLength, seal.trace.begin());
  seal.cart = state.cart;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Each value is clamped by its own index; callers pass a position whose section length has already
// been checked.
void readCharacter(const std::uint8_t* p, std::array<double, kCharacterCount>& character) {
  for (int i = 0; i < kCharacterCount; ++i) {
    character[static_cast<std::size_t>(i)] = clampCharacter(i, getF64(p + 8 * i));
  }
}

// ---- sections --------------------------------------------------------------------------------

void appendSeal(std::vector<std::uint8_t>& out, const SealedCopy& seal) {
  // Layout after tag and length: version 2 at payload offset 0, trace length at 4, time at 8,
  // trace doubles from 16, then the raw cart bytes; readSeal reads these same offsets.
  putU32(out, kSealMagic);
  putI32(out, kSealSectionSize);
  putI32(out, 2);
  putI32(out, kSealTraceLength);
  putU64(out, static_cast<std::uint64_t>(seal.time));
  for (double v : seal.trace) putF64(out, v);
  // The cart goes out as its in-memory bytes, so its object layout is the stored format.
  const auto* cart = reinterpret_cast<const std::uint8_t*>(&seal.cart);
  out.insert(out.end(), cart, cart + kSealCartSize);
}

// Payload offsets read by readLink: version 0, preset name 4, track name 68, follow flag 116,
// character 120.
void appendLink(std::vector<std::uint8_t>& out, const PresetLink& link) {
  putU32(out, kLinkMagic);
  putI32(out, kLinkSectionSize);
  putI32(out, 1);
  putText<kPresetNameCapacity>(out, link.presetName);
  putText<kTrackNameCapacity>(out, link.trackNameOverride);
  out.push_back(link.followProgramChange ? 1 : 0);
  // Padding that keeps the character doubles 8-byte aligned at offset 120.
  putZeros(out, 3);
  for (double c : link.character) putF64(out, c);
}

void appendAb(std::vector<std::uint8_t>& out, const AbState& ab) {
  putU32(out, kAbMagic);
  putI32(out, kAbSectionSize);
  putI32(out, 1);
  // One byte is kept; readAb turns any nonzero byte into side 1.
  out.push_back(static_cast<std::uint8_t>(ab.side & 0xff));
  putZeros(out, 3);
  putI32(out, kParamCount);
  for (const AbHalf& half : ab.halves) {
    out.push_back(half.valid ? 1 : 0);
    putZeros(out, 7);
    for (double v : half.params) putF64(out, v);
    // Unused value slots are zero-filled, so each half keeps the same length whatever kParamCount
    // is; readAb finds the character at half offset 328.
    putZeros(out, 8 * (kAbStoredValueSlots - kParamCount));
    for (double c : half.character) putF64(out, c);
  }
}

// A section's payload as the scan found it; `size` is the declared length, always in bounds.
struct Payload {
  // Stays null when the scan found no section with that tag.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

bool readSeal(const Payload& p, SealedCopy& seal) {
  if (!p.data || p.size < 4) return false;
  const std::int32_t version = getI32(p.data);
  // Only two shapes are accepted: version 2 at the full size, or version 1 whose payload ends
  // where the cart would begin.
  const bool full = version == 2 && p.size == static_cast<std::size_t>(kSealSectionSize);
  const bool traceOnly = version == 1 && p.size == static_cast<std::size_t>(kSealSectionSizeV1);
  if (!full && !traceOnly) return false;
  // The stored trace length is informative only; the trace is always 40 values.
  seal = SealedCopy{};
  seal.sealed = true;
  seal.time = static_cast<std::int64_t>(getU64(p.data + 8));
  for (int i = 0; i < kSealTraceLength; ++i) seal.trace[static_cast<std::size_t>(i)] = getF64(p.data + 16 + 8 * i);
  // In a full section the cart starts at the version 1 length, so a version 1 seal keeps the
  // default cart.
  if (full) std::memcpy(&seal.cart, p.data + kSealSectionSizeV1, kSealCartSize);
  // Both versions are sanitized, so no restored trace bypasses the value check.
  sanitizeSeal(seal);
  return true;
}

bool readLink(const Payload& p, PresetLink& link) {
  // Any mismatch in size or version drops the whole link; readState then substitutes a default
  // PresetLink.
  if (!p.data || p.size != static_cast<std::size_t>(kLinkSectionSize) || getI32(p.data) != 1) return false;
  link.presetName = getText<kPresetNameCapacity>(p.data + 4);
  link.trackNameOverride = getText<kTrackNameCapacity>(p.data + 68);
  link.followProgramChange = p.data[116] != 0;
  readCharacter(p.data + 120, link.character);
  return true;
}

bool readAb(const Payload& p, AbState& ab) {
  if (!p.data || p.size != static_cast<std::size_t>(kAbSectionSize) || getI32(p.data) != 1) return false;
  ab = AbState{};
  ab.side = p.data[4] != 0 ? 1 : 0;
  const std::int32_t count = getI32(p.data + 8);
  // A zero or negative count reads no values, and a larger count is capped: a count of 5 reads
  // params 0 to 4 and leaves the rest at AbState's defaults.
  const int n = count <= 0 ? 0 : std::min<int>(count, kParamCount);
  for (int h = 0; h < 2; ++h) {
    const std::uint8_t* half = p.data + 12 + kAbHalfSize * h;
    AbHalf& out = ab.halves[static_cast<std::size_t>(h)];
    out.valid = half[0] != 0;
    // A non-finite stored value becomes that parameter's default.
    for (int i = 0; i < n; ++i) out.params[static_cast<std::size_t>(i)] = finiteOr(getF64(half + 8 + 8 * i), paramDefault(i));
    readCharacter(half + 328, out.character);
    // Forget and Engrave of a half are not stored: a restored half never moves the memory.
    out.hasMachine = false;
    out.forget = 7.0;
    out.engrave = 120.0;
  }
  return true;
}

bool editorSideOk(std::int32_t v) { return v >= kMinEditorSide && v <= kMaxEditorSide; }

}  // namespace

bool SealedCopy::operator==(const SealedCopy& o) const {
  // The cart is compared byte by byte rather than by member.
  return sealed == o.sealed && time == o.time && trace == o.trace && std::memcmp(&cart, &o.cart, sizeof cart) == 0;
}

void appendStateHead(std::vector<std::uint8_t>& out) {
  putU32(out, kStateMagic);
  putI32(out, kStateVersion);
}

void appendParamValues(std::vector<std::uint8_t>& out, const std::array<double, kParamCount>& params) {
  for (double v : params) putF64(out, v);
}

void appendStateTail(std::vector<std::uint8_t>& out, std::int32_t editorWidth, std::int32_t editorHeight,
                     const SealedCopy& seal, const PresetLink& link, const AbState& ab) {
  putU32(out, kStateMagic);
  // An out-of-range side is written as 0, which readState treats as no saved size.
  putI32(out, editorSideOk(editorWidth) ? editorWidth : 0);
  putI32(out, editorSideOk(editorHeight) ? editorHeight : 0);
  // With no seal the section is left out, and a restore then yields a default, unsealed copy.
  if (seal.sealed) appendSeal(out, seal);
  appendLink(out, link);
  appendAb(out, ab);
}

std::vector<std::uint8_t> encodeState(const StateRecord& state) {
  std::vector<std::uint8_t> out;
  out.reserve(kStateHeaderSize + 8 + kSealSectionSize + 8 + kLinkSectionSize + 8 + kAbSectionSize);
  appendStateHead(out);
  appendParamValues(out, state.params);
  appendStateTail(out, state.editorWidth, state.editorHeight, state.seal, state.link, state.ab);
  return out;
}

std::optional<RestoredState> readState(std::span<const std::uint8_t> chunk, int start) {
  // Positions travel as int (the framework's chunk positions); never look beyond that range.
  if (chunk.size() > static_cast<std::size_t>(INT_MAX)) chunk = chunk.first(static_cast<std::size_t>(INT_MAX));
  // A start at or beyond the end fails before the reader is built.
  if (start < 0 || static_cast<std::size_t>(start) >= chunk.size()) return std::nullopt;

  Reader in(chunk);
  in.seek(static_cast<std::size_t>(start));
  if (!in.peekMagic()) return std::nullopt;
  in.skip(4);
  // The version is read only to step over it.
  if (!in.u32()) return std::nullopt;  // the version carries no meaning for reading

  RestoredState r;
  for (int i = 0; i < kParamCount; ++i) {
    // A magic found early means the writer had fewer parameters; the later ones stay unset.
    if (in.peekMagic()) break;
    const auto v = in.f64();
    if (!v) break;
    ++r.valuesRead;
    // A non-finite value is counted but left unset, so UnserializeState does not Set that
    // parameter.
    if (std::isfinite(*v)) r.params[static_cast<std::size_t>(i)] = *v;
  }
  // A chunk with no parameter values at all is rejected.
  if (r.valuesRead == 0) return std::nullopt;

  // Values written by a build with more parameters are passed over to reach the second magic.
  bool secondPart = false;
  for (;;) {
    if (in.peekMagic()) {
      secondPart = true;
      break;
    }
    // Runs out without a magic when the chunk ends; the tail is then absent and every section
    // takes its default.
    if (!in.skip(8)) break;
  }
  // With no second part, the state ends just after the last value read.
  std::size_t end = in.pos();

  Payload seal, link, ab;
  if (secondPart) {
    // Each piece read moves the end forward, so a truncated tail still reports how far it was
    // consumed.
    in.skip(4);
    end = in.pos();
    const auto w = in.u32();
    const auto h = in.u32();
    if (w && h) {
      end = in.pos();
      const auto width = static_cast<std::int32_t>(*w);
      const auto height = static_cast<std::int32_t>(*h);
      // Both sides must be in range; otherwise hasEditorSize stays false and the editor keeps its
      // current size.
      if (editorSideOk(width) && editorSideOk(height)) {
        r.hasEditorSize = true;
        r.editorWidth = width;
        r.editorHeight = height;
      }
      for (;;) {
        const auto tag = in.u32();
        // Only tags whose top byte is 'Q' continue the scan; unknown 'Q' tags are passed over by
        // their length.
        if (!tag || (*tag >> 24) != static_cast<std::uint32_t>('Q')) break;
        const auto length = in.u32();  // taken as unsigned: a negative length is a huge one
        // A section longer than the bytes left ends the scan without being used.
        if (!length || in.remaining() < *length) break;
        const Payload payload{in.here(), *length};
        // When a tag repeats, the later section replaces the earlier one.
        if (*tag == kSealMagic) seal = payload;
        else if (*tag == kLinkMagic) link = payload;
        else if (*tag == kAbMagic) ab = payload;
        in.skip(*length);
        end = in.pos();
      }
    }
  }

  r.endPosition = static_cast<int>(end);
  // Each section is validated on its own, so one bad section resets only itself to defaults.
  r.sealFound = readSeal(seal, r.seal);
  if (!r.sealFound) r.seal = SealedCopy{};
  r.linkFound = readLink(link, r.link);
  if (!r.linkFound) r.link = PresetLink{};
  r.abFound = readAb(ab, r.ab);
  if (!r.abFound) r.ab = AbState{};
  return r;
}

namespace {

bool appendWhole(iplug::IByteChunk& chunk, const std::vector<std::uint8_t>& bytes) {
  const int before = chunk.Size();
  const int n = static_cast<int>(bytes.size());
  // Success only when the chunk reports that it grew by exactly n bytes.
  return chunk.PutBytes(bytes.data(), n) == before + n;
}

}  // namespace

// Builds the bytes in a vector first, so the host chunk and encodeState share the same writer.
bool appendStateHead(iplug::IByteChunk& chunk) {
  std::vector<std::uint8_t> bytes;
  appendStateHead(bytes);
  return appendWhole(chunk, bytes);
}

bool appendStateTail(iplug::IByteChunk& chunk, std::int32_t editorWidth, std::int32_t editorHeight,
                     const SealedCopy& seal, const PresetLink& link, const AbState& ab) {
  std::vector<std::uint8_t> bytes;
  appendStateTail(bytes, editorWidth, editorHeight, seal, link, ab);
  return appendWhole(chunk, bytes);
}

std::optional<RestoredState> readState(const iplug::IByteChunk& chunk, int start) {
  // A read-only view over the chunk's bytes; no copy is made.
  return readState(std::span<const std::uint8_t>(chunk.GetData(), static_cast<std::size_t>(chunk.Size())), start);
}

}  // namespace quillimore

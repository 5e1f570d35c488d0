// StateChunk: the byte layout of the state a host keeps in its project, written and read.
//
// Layout (little-endian, doubles IEEE binary64):
//   0    magic `QLMR`            4    version (1)
//   8    29 parameter values     240  magic again
//   244  editor width            248  editor height (0 = not kept)
//   252  sections: tag, int32 length, payload; `QSEA` (only while sealed), `QLNK`, `QABS`.
// Four-character constants are int32 with the first character in the top byte, so their stored
// bytes read reversed ("RMLQ"). Every tag begins with Q: anything else after the size (such as
// the trailing int32 a VST3 wrapper appends) ends the section list.
//
// [main-thread] for writing and reading. The functions work on plain bytes and plain records;
// the plug-in copies its guarded members into a StateRecord under its mutex, and applies a
// RestoredState the same way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/Body.h"
#include "framework/IByteChunk.h"
#include "mem/MemoryRecords.h"
#include "plugin/AbHalf.h"
#include "plugin/Character.h"
#include "plugin/ParamId.h"

namespace quillimore {

constexpr std::uint32_t fourCc(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

inline constexpr std::uint32_t kStateMagic = fourCc('Q', 'L', 'M', 'R');
inline constexpr std::uint32_t kSealMagic = fourCc('Q', 'S', 'E', 'A');
inline constexpr std::uint32_t kLinkMagic = fourCc('Q', 'L', 'N', 'K');
inline constexpr std::uint32_t kAbMagic = fourCc('Q', 'A', 'B', 'S');

inline constexpr std::int32_t kStateVersion = 1;
inline constexpr int kStateHeaderSize = 252;  // through the editor height

inline constexpr int kSealTraceLength = quillimore::dsp::kModeCount;
inline constexpr int kSealCartSize = static_cast<int>(sizeof(memfmt::MemoryCartV1));
inline constexpr int kSealSectionSizeV1 = 336;       // version 1: no cart
inline constexpr int kSealSectionSize = 1488;        // version 2
inline constexpr int kLinkSectionSize = 152;
inline constexpr int kAbSectionSize = 732;
inline constexpr int kAbHalfSize = 360;
inline constexpr int kAbStoredValueSlots = 40;       // room per half; 29 are written

inline constexpr int kPresetNameCapacity = 64;       // 63 bytes and the terminator
inline constexpr int kTrackNameCapacity = 48;        // 47 bytes and the terminator

inline constexpr int kMinEditorSide = 100;
inline constexpr int kMaxEditorSide = 8000;

// The sealed copy of the machine memory, frozen into the project.
struct SealedCopy {
  bool sealed = false;
  std::int64_t time = 0;  // wall-clock seconds since 1970 when the copy was taken
  std::array<double, kSealTraceLength> trace{};
  memfmt::MemoryCartV1 cart{};  // stored byte for byte in its little-endian record layout

  bool operator==(const SealedCopy& o) const;
};

// Preset name, the user's track name, program-change following and `character`.
struct PresetLink {
  std::string presetName = "Init";
  std::string trackNameOverride;
  bool followProgramChange = true;
  std::array<double, kCharacterCount> character = kDefaultCharacter;

  bool operator==(const PresetLink&) const = default;
};

struct AbState {
  std::array<AbHalf, 2> halves{};  // 0 = A
  std::int32_t side = 0;           // 0 = A, 1 = B

  bool operator==(const AbState&) const = default;
};

// Everything a chunk carries, as the writer takes it.
struct StateRecord {
  std::array<double, kParamCount> params{};
  std::int32_t editorWidth = 0;
  std::int32_t editorHeight = 0;
  SealedCopy seal;  // written only when `sealed`
  PresetLink link;
  AbState ab;
};

// What a read decided. Every field is ready to apply: sections that were missing or invalid
// already hold the values a restore must fall back to (a cleared seal, the default link,
// empty halves on side A).
struct RestoredState {
  int endPosition = 0;  // just after the consumed data
  // Finite values read, by index; nullopt leaves that parameter as it is. Values are not yet
  // clamped or stepped: the framework's parameter set does that.
  std::array<std::optional<double>, kParamCount> params{};
  int valuesRead = 0;  // values consumed for parameters, the non-finite ones included
  bool hasEditorSize = false;
  std::int32_t editorWidth = 0;
  std::int32_t editorHeight = 0;
  SealedCopy seal;
  PresetLink link;
  AbState ab;
  bool sealFound = false;  // a valid section of each kind was taken
  bool linkFound = false;
  bool abFound = false;
};

// Writers over plain bytes.
// Magic and version: what comes before the parameter values.
void appendStateHead(std::vector<std::uint8_t>& out);
// The 29 values as 8-byte doubles in index order, as the framework's parameter serialisation does.
void appendParamValues(std::vector<std::uint8_t>& out, const std::array<double, kParamCount>& params);
// Second magic, editor size (0 outside 100..8000) and the sections.
void appendStateTail(std::vector<std::uint8_t>& out, std::int32_t editorWidth, std::int32_t editorHeight,
                     const SealedCopy& seal, const PresetLink& link, const AbState& ab);
// The whole chunk of `state`.
std::vector<std::uint8_t> encodeState(const StateRecord& state);

// Reads a state that begins at `start`. Any byte string is accepted: nothing is read outside
// `chunk`, and every value handed back is safe to apply. nullopt when the bytes are no state of
// this format (no magic at `start`, or not a single parameter value); the caller then returns -1
// and changes nothing.
std::optional<RestoredState> readState(std::span<const std::uint8_t> chunk, int start);

// The same over the framework's chunk. `SerializeState` appends the head, then the parameters
// through the framework's own parameter serialisation, then the tail; false when an append did
// not land whole (the chunk then holds a partial state and nothing may be saved).
bool appendStateHead(iplug::IByteChunk& chunk);
bool appendStateTail(iplug::IByteChunk& chunk, std::int32_t editorWidth, std::int32_t editorHeight,
                     const SealedCopy& seal, const PresetLink& link, const AbState& ab);
std::optional<RestoredState> readState(const iplug::IByteChunk& chunk, int start);

}  // namespace quillimore

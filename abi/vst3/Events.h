// Events: note and data events of a processing block and the host's event list.
#pragma once

#include <cstddef>

#include "abi/vst3/FUnknown.h"

namespace vst {

// 20 bytes: two int16 fields followed by four 4-byte fields, with no padding.
struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;  // 0..1
  int32 length;
  int32 noteId;
};

struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

struct DataEvent {
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;  // 0..1
  int32 noteId;
};

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};

// 24 bytes, the largest union member: three 4-byte fields end at 12, then padding to 16 aligns the
// pointer.
struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

// Hosts copy whole events, so the union is declared complete even where we read one member.
struct Event {
  enum EventFlags : uint16 { kIsLive = 1, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
  enum EventTypes : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    // 65535 is the top of the uint16 range, well apart from the other types.
    kLegacyMIDICCOutEvent = 65535,
  };
  // 48 bytes: the header fields end at 20, the union aligns to 8 at offset 24 because its members
  // hold pointers, and its largest member adds 24.
  int32 busIndex;
  // sampleOffset counts samples from the start of the current block.
  int32 sampleOffset;
  double ppqPosition;
  uint16 flags;
  // type selects which union member is valid; reading any other member gives meaningless data.
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

static_assert(sizeof(NoteOnEvent) == 20);
static_assert(sizeof(NoteOffEvent) == 16);
static_assert(sizeof(PolyPressureEvent) == 12);
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, noteOn) == 24);

class IEventList : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
  virtual int32 getEventCount() = 0;
  // getEvent fills the caller's Event for the given index, and addEvent takes an Event to append.
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
};

}  // namespace vst

// PanelState: everything one frame of the panel shows, built by the editor, read by drawPanel.
// A plain value record: anything may be in it, and the panel clamps what it indexes with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qlui {

struct PanelState {
  // Kinds of interactive element. The numbers are stored in hits, hover fields and the tour table;
  // the gaps (17, 33..37) are unused and must stay so.
  enum class Ctrl : int32_t {
    NoElement = 0,
    Param = 1,
    Map = 2,
    BypassMemory = 3,
    PressureSource = 4,
    FreezeMemory = 5,
    ClearMemory = 6,
    InstanceChip = 7,
    Key = 8,
    MemoryPicker = 9,
    Speed = 10,
    AbSlot = 11,
    Undo = 12,
    Redo = 13,
    PresetBox = 14,
    TrackName = 15,
    ResizeGrip = 16,
    ProgramChange = 18,
    PresetPrev = 19,
    PresetNext = 20,
    Backdrop = 21,
    PresetCategory = 22,
    PresetRow = 23,
    PresetSaveAs = 24,
    PresetRename = 25,
    PresetDelete = 26,
    TextField = 27,
    MemoryRow = 28,
    MemoryDelete = 29,
    MemorySaveAs = 30,
    BodyBox = 31,
    BodyRow = 32,
    Language = 38,
    TourButton = 39,
    TourReplay = 40,
  };

  // One live instance shown in the memory band.
  struct Chip {
    std::string name;    // UTF-8
    uint32_t count = 0;  // events it engraved
    float share = 0;     // its count over the sum of all counts
    bool isMe = false;   // this instance
    friend bool operator==(const Chip&, const Chip&) = default;
  };

  // A key held with the mouse on the on-screen keyboard.
  struct KeyVoice {
    int32_t note = 0;       // MIDI note
    float pressure = 0;     // 0..1
    float held = 0;         // pressure-weighted hold time, at most 3
    bool showPercent = false;
    friend bool operator==(const KeyVoice&, const KeyVoice&) = default;
  };

  // What the one text field being edited is for (stored as int32 in fieldKind).
  enum FieldKind : int32_t { kNone = 0, kSavePresetAs = 1, kRenamePreset = 2, kTrackName = 3, kSaveMemoryAs = 4 };

  std::string memoryName = "Untouched";
  double playedSeconds = 0;
  int32_t speedIndex = 0;
  int32_t abSide = 0;
  bool canUndo = false;
  bool canRedo = false;
  bool memoryMenuOpen = false;
  int32_t memoryHoverRow = -1;
  int32_t memoryHoverDelete = -1;
  int32_t memoryDeleteArmed = -1;
  bool namingMemory = false;
  std::vector<std::string> memoryFiles;
  std::array<std::array<float, 12>, 12> cartWeight{};   // [pitch class from][interval class]
  std::array<std::array<float, 12>, 12> cartAgeDays{};  // days since engraved, 999 = never
  std::array<float, 12> rowIntensity{};
  bool memoryOff = false;
  bool sympathySilent = false;
  bool firstRun = false;
  bool nothingCarved = false;
  std::array<float, 12> rowMinAgeDays{};
  bool hasSnapshot = false;
  std::array<float, 12> snapshotRowIntensity{};
  int32_t selectedPc = 0;
  bool hearBare = false;
  std::array<float, 40> partialBars{};
  std::array<bool, 40> partialCarved{};
  int32_t carvedCount = 0;
  float selectedAgeDays = 999;
  float forgetDays = 7;
  bool pressureSource = false;
  std::string machineStatus;
  std::string snapshotText;
  bool clearArmed = false;
  std::vector<Chip> chips;
  std::array<float, 29> paramNorm{};
  std::array<std::string, 29> paramText{};
  int32_t body = 0;
  int32_t exciter = 2;
  int32_t quality = 0;
  std::string doseText;
  bool bodyMenuOpen = false;
  int32_t bodyHoverRow = -1;
  std::string memoryStatus;
  std::string trackName = "Quillimore";
  std::string hostTrackName;
  std::string presetName = "Init";
  bool presetEdited = false;
  bool followProgramChange = true;
  int32_t lastProgram = -1;
  bool programFlash = false;
  bool presetMenuOpen = false;
  int32_t presetCategory = 1;
  int32_t presetHoverRow = -1;
  int32_t presetHoverCategory = -1;
  int32_t presetHoverAction = -1;
  int32_t presetDeleteArmed = -1;
  int32_t presetRenameIndex = -1;
  bool savingPreset = false;
  bool tourVisible = false;
  int32_t tourStep = -1;
  bool tourLong = false;
  std::vector<std::string> userPresets;
  int32_t fieldKind = kNone;
  std::string fieldText;
  int32_t fieldCaret = 0;
  int32_t fieldSelStart = 0;
  int32_t fieldSelEnd = 0;
  bool caretVisible = true;
  std::vector<KeyVoice> heldKeys;
  int32_t trackedNote = -1;
  int32_t liveInstances = 1;
  bool memoryAttached = false;
  std::string infoValue = "Quillimore";
  int32_t language = 0;
  std::string infoText = "Hold two notes on the keyboard \xE2\x80\x94 the interval between them is what gets carved.";
  Ctrl hoverCtrl = Ctrl::NoElement;
  int32_t hoverIndex = -1;

  // Field by field; the editor skips drawing a frame whose state equals the last one. A NaN
  // anywhere makes two states unequal, which only costs a redraw.
  friend bool operator==(const PanelState&, const PanelState&) = default;
};

}  // namespace qlui

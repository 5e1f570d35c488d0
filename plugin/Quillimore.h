// Quillimore: the plug-in class, one instance of the instrument on a host track.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dsp/InkEvent.h"
#include "dsp/InkTracker.h"
#include "dsp/QuillimoreEngine.h"
#include "dsp/VoiceParams.h"
#include "mem/MachineMemory.h"
#include "mem/MemoryRecords.h"
#include "plugin/Character.h"
#include "plugin/EditorNoteEvent.h"
#include "plugin/MemoryRequest.h"
#include "plugin/SpscRing.h"
#include "plugin/AbSlots.h"
#include "plugin/StateChunk.h"
#include "plugin/UndoHistory.h"
#include "plugin/UndoSnap.h"
#include "plugin/UserPreset.h"
#include "plugin/QuillimoreBase.h"

namespace quillimore {

// Threads named on the members and methods below:
//   [main-thread]   the host's main thread: construction, destruction, state, the idle tick
//   [audio-thread]  the host's audio thread: ProcessBlock, ProcessMidiMsg, host automation
//   [editor-thread] the editor's own thread while an editor is open
// The plug-in mutex `mutex` is never taken on the audio thread and never held while the region
// mutex is taken; a `Locked` suffix means the caller holds it.
class Quillimore : public QuillimoreBase {
public:
    explicit Quillimore(const iplug::InstanceInfo& info);
    // With the folder of "memory.bin" and the shared region's name (or path) chosen by the
    // caller: for tests and the test build of the module, which must never touch a real user's
    // memory.
    Quillimore(const iplug::InstanceInfo& info, std::string storeDir, std::string regionName);
    ~Quillimore() override;

    Quillimore(const Quillimore&) = delete;
    Quillimore& operator=(const Quillimore&) = delete;

    // ---- framework overrides
    // [any-thread] raises flags and counters only; see the body for which.
    void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
    // [main-thread]
    void GetBusName(iplug::ERoute direction, int busIdx, int nBuses, WDL_String& name) const override;
    // [main-thread & !processing] or [audio-thread] when the host stops processing there.
    void OnReset() override;
    // [main-thread & !active] sizes or frees the bare bank's lines and scratch.
    void OnOutputBusesChanged() override;
    // [audio-thread]
    void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;
    void ProcessNoteChoke(int channel, int key) override;
    // [audio-thread]
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
    // [main-thread] the 20 ms idle tick, inside the module's timer lock.
    void OnIdle() override;
    // [main-thread] the state the host keeps in its project.
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    // [main-thread] Opens the editor in the host's window at the saved size (replacing an open
    // one); returns the parent window, or null when no editor could be made.
    void* OpenWindow(void* parent) override;
    // [main-thread] Closes and deletes the editor; its thread has ended when this returns.
    void CloseWindow() override;
    // [main-thread] Only a module that installed its editor hooks can open an editor.
    bool CanOpenWindow() const override;
    // [main-thread] The host's proposed view size (in its units) under the size rule, which
    // counts in pixels; false when changed.
    bool ConstrainEditorResize(int& width, int& height) const override;
    // [main-thread] The host's scale for the editor (0.25..10; others are refused). It replaces
    // the screen's; an open editor asks the host for its size at the new scale.
    bool OnHostContentScale(float scale) override;
    // [main-thread] A state the host kept; -1 (nothing changed) when the bytes are no state.
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

#if defined(QUILLIMORE_VST3)
    // ---- VST3 only ([main-thread])
    // Keeps the host's channel name as the instance's track name (a non-empty one only).
    vst::tresult setChannelContextInfos(vst::IAttributeList* list) override;
#endif

    // ---- audio
    // [main-thread & !processing] or [audio-thread] before the first block.
    void prepare();
    // [main-thread & !processing] The bare bank's delay and reverb lines and its scratch exist
    // only while the host has the Bare or Wear bus switched on.
    void sizeBareBank();
    // [audio-thread]
    dsp::VoiceParams snapshotVoiceParams() const noexcept;
    // [audio-thread] brings the engine's trace up to date with the memory, the sealed copy,
    // "Source" and the bypass.
    void syncTraceIfStale() noexcept;

    // ---- editor-facing
    // [editor-thread] memory bypass: the engine hears a zero trace while on.
    void uiSetHearBare(bool on);
    // [editor-thread] the 40 mode ratios of `body`, valid until the next call with another body.
    const std::vector<double>& uiBodyRatios(int body);
    // [editor-thread] the saved memory files, sorted.
    std::vector<std::string> uiMemoryNames();
    // [editor-thread] queue one on-screen keyboard event; false when the ring was full.
    bool pushEditorNote(const EditorNoteEvent& e) noexcept { return noteRing.push(e); }

    // [editor-thread] The resize grip, in pixels: the size rule, then the host is asked (or,
    // for hosts that must not be asked from the editor, only the framework's size is set).
    bool requestEditorResize(int width, int height);
    // Sizes exchanged with hosts and windows are pixels; the saved editor size is kept in the
    // panel's own units (its pixels on a standard screen), so a project reopens at the same
    // visual size on a screen of another density. The scale between the two is the host's
    // when it gave one, else the screen's as the last editor found it. [any-thread]
    float editorScale() const;
    // [any-thread] The host's scale; 0 while it gave none.
    float hostContentScale() const { return hostScale.load(); }
    int editorPixels(int panelUnits) const;
    int editorPanelUnits(int pixels) const;
    // [any-thread] A width in pixels held to the size rule's bounds (672..3072 panel units) at
    // the editor's scale.
    int editorWidthInRule(int pixels) const;
    // [any-thread] A size in pixels as the host counts it (see iplug::HostUnits).
    std::pair<int, int> editorHostSize(int pixelWidth, int pixelHeight) const;
    // [editor-thread] The screen's scale (Xft.dpi / 96), found when the editor connects.
    void setScreenScale(float scale);
    // [editor-thread] False for the hosts named Cubase or Nuendo.
    bool hostTakesUIThreadResize() const;

    // ---- presets
    // [main-thread] (program change) or [editor-thread]. Factory row `index` (0..84) into the
    // parameters; notifyHost hands the host every value as one edit group.
    void recallPreset(int index, bool notifyHost);
    // [main-thread] or [editor-thread]. The first user preset of that name; none: no change.
    void recallUserPreset(const std::string& name, bool notifyHost);
    // [any-thread, lock-free] First factory row of that name, -1 for none or "".
    int presetIndexByName(const std::string& name) const;
    // [editor-thread] Save, rename and delete rewrite the shared file and tell other instances.
    bool savePreset(const std::string& name);
    bool renamePresetByName(const std::string& oldName, const std::string& newName);
    bool deletePresetByName(const std::string& name);
    void captureTrackPreset(UserPreset& out) const;
    std::vector<std::string> uiUserPresetNames() const;
    // The same names into `out`, reusing the strings it already holds (no allocation when the
    // list and its names have not grown).
    void uiUserPresetNamesInto(std::vector<std::string>& out) const;
    std::string uiPresetName() const;
    int uiPresetCount() const;
    int uiPresetAbsIndex() const;
    bool presetEdited() const;
    // Locked: the file "presets.txt" in the store folder. Both loads give false only when a
    // file is there that could not be read, and then say so (the idle tick's once, a change's
    // every time): no change may be written over a library that was not read.
    bool loadUserPresetsLocked();
    bool reloadUserPresetsForChangeLocked();
    bool writeUserPresetsLocked();

    // ---- sealed copy, undo and A/B ([editor-thread] unless tagged)
    // "Freeze memory here": the live memory becomes the project's sealed copy.
    void uiSealFromMachine();
    UndoSnap captureSnap() const;
    void undoMark();
    void undoPush();
    void uiUndo();
    void uiRedo();
    void applySnap(const UndoSnap& snap);
    AbHalf grabAbHalf() const;
    void applyAbHalf(const AbHalf& half);
    void uiAbSwitch(int side);

    // ---- memory requests and backups
    // [main-thread] False when the request needs the region lock and did not get it: it stays
    // posted (unless a newer one replaced it meanwhile) and is served by a later tick.
    bool serviceMemoryOps(uint64_t now);
    // [main-thread]
    void backupLiveMemory(uint64_t now);

    // ---- the members, in the order they are built

    std::atomic<bool> prepared{false};  // [audio-thread] tests, prepare sets
    double sampleRate = 48000.0;        // written by prepare, read on the audio thread
    dsp::QuillimoreEngine engine;       // [audio-thread], prepare
    bool sustainDown = false;           // [audio-thread]
    bool sustainedNotes[128] = {};      // [audio-thread] note-offs held back by the pedal
    mem::MachineMemory machine;         // [main-thread]; others read region, open flag, slot
    std::vector<double> spareRight, bareBufL, bareBufR, bare2BufL, bare2BufR;  // sized by prepare
    std::atomic<int32_t> notesPlayed{0};      // [audio-thread] adds, [editor-thread] reads
    dsp::InkTracker inkTracker;               // [audio-thread]; the editor reads note/released
    SpscRing<dsp::InkEvent, 64> inkRing;      // [audio-thread] -> [main-thread]
    std::atomic<uint64_t> samplesProcessed{0};  // [audio-thread] the audio clock
    std::atomic<bool> memSettingsDirty{false};  // [any-thread] set, [main-thread] takes

    // The sealed copy: written under `mutex` inside the generation protocol (odd while writing).
    bool sealed = false;
    int64_t sealTime = 0;                       // unix seconds
    std::atomic<double> sealTrace[dsp::kModeCount] = {};  // read by the audio thread (seqlock)
    memfmt::MemoryCartV1 sealCart{};

    // Raised by 2 for every change of the trace's inputs, by 1 before and after a seal write.
    std::atomic<int32_t> generation{2};

    // The shared memory's trace and revision as the audio thread plays them: copied out of the
    // region by the idle tick (the only writer; odd sequence while it writes), so the audio
    // thread never touches a page of the region. Revision 0: no memory, the default trace.
    std::atomic<uint32_t> audioCopySeq{0};
    std::atomic<uint64_t> audioCopyStamp{0};
    std::atomic<double> audioCopyTrace[dsp::kModeCount] = {};

    void* editor = nullptr;  // [main-thread] the open editor (made by the editor hooks), or null
    // The saved editor size, in panel units (see editorScale).
    std::atomic<int32_t> editorWidth{960}, editorHeight{660};  // [main-thread] [editor-thread]
    std::atomic<float> hostScale{0};    // [main-thread] writes; 0 while the host gave none
    std::atomic<float> screenScale{1};  // [editor-thread] writes

    SpscRing<EditorNoteEvent, 128> noteRing;  // [editor-thread] -> [audio-thread]
    std::atomic<bool> hearBare{false};        // [editor-thread] writes, [audio-thread] reads
    std::atomic<bool> pressureSource{true};   // true: weights from velocity, pressure ignored
    std::atomic<bool> eraseRequested{false};  // [editor-thread] sets, [main-thread] takes
    std::atomic<double> pendingSpeed{0.0};    // 0 none, else 1, 10 or 100

    std::vector<double> bodyRatiosCache;  // [editor-thread]
    int32_t bodyRatiosCacheBody = -1;     // [editor-thread]

    mutable std::mutex mutex;  // the plug-in mutex
    std::string presetName = "Init";     // Locked
    std::string trackNameOverride;       // Locked
    std::string hostTrackName;           // Locked

    // tilt, stretch, coupling, drive: each value stored and loaded whole (relaxed).
    std::atomic<double> character[4] = {0.35, 0.0, 0.0, 1.4};

    std::atomic<int32_t> pendingProgram{-1};    // [audio-thread] stores, [main-thread] takes
    std::atomic<int32_t> lastProgram{-1};       // [main-thread] writes, [editor-thread] reads
    std::atomic<bool> followProgramChange{true};
    std::atomic<int32_t> programRecallCount{0};

    std::vector<UserPreset> userPresets;  // Locked
    bool userPresetsLoaded = false;      // [main-thread]
    uint64_t userPresetsRevision = 0;    // [main-thread]

    UndoHistory undoHistory;  // [editor-thread] undo and redo stacks with the pending mark
    AbSlots abSlots;          // Locked: the two A/B halves and the active side

    MemoryRequest memoryRequest;               // Locked
    std::vector<std::string> memoryFileNames;  // Locked
    bool memoryListStale = true;               // Locked

    uint64_t lastTraceStamp = ~uint64_t{0};  // [audio-thread]
    int32_t lastGeneration = 0;              // [audio-thread]
    uint32_t engravedCount = 0;              // [main-thread]
    uint64_t lastEngraveTime = 0;            // [main-thread] unix seconds
    int32_t lastBody = -1;                   // [main-thread]
    std::vector<double> bodyPitchClasses;    // [main-thread]
    std::vector<dsp::InkEvent> inkPending;   // [main-thread] events waiting for the region lock
    // What the saved state holds beside the parameter values, as the idle tick compares it: the
    // editor size and the sections, the sealed copy by its revision (1.5 KB the tick need not
    // copy; every write of it goes through writeSeal). A field the chunk gains belongs here too.
    struct StateBeside {
        int32_t editorWidth = 0, editorHeight = 0;  // as saved: 0 outside 100..8000
        uint32_t sealRevision = 0;
        std::string presetName, trackNameOverride;
        bool followProgramChange = true;
        std::array<double, kCharacterCount> character{};
        std::array<AbHalf, 2> halves{};
        int32_t abSide = 0;
        bool same(const StateBeside& other) const;
    };
    // As the host last had it: at construction, after a restore, or as the last tick that told
    // it found it.
    StateBeside stateBesideSeen;  // [main-thread]
    StateBeside stateBesideNow;   // [main-thread] the tick's scratch
    uint32_t sealRevision = 0;    // Locked: raised by every write of the sealed copy

private:
    void defineParameters();
    double paramValue(int idx) const noexcept;
    double audioNow() const noexcept;
    void startNote(int note, int keyVelocity, double trackerVelocity, int channel, double now) noexcept;
    void renderBlock(iplug::sample** outputs, int nFrames) noexcept;
    void drainEditorNotes(double now) noexcept;
    void recallProgram(int program);
    void captureStateBeside(StateBeside& out) const;
    // [main-thread] Whether the state beside the parameters differs from `stateBesideSeen`; what
    // it found becomes the one seen.
    bool stateBesideChanged();
    void publishPayload(int body);
    // [main-thread] Copies the memory's trace for the audio thread when its revision moved.
    void copyMemoryForAudio();
    void releaseMachine(uint64_t now);
    void closeEditor();
    // The framework's editor size: the saved size in pixels at the current scale.
    void showSavedEditorSize();
    bool fitsTheRuleInLogicalPixels(const iplug::HostUnits& units, int width) const;
    std::string memoriesFolder() const;
    // Each false only when the region lock was not obtained, before anything was done.
    bool installShipped(int32_t index, uint64_t now);
    bool saveLiveAs(const std::string& dir, const std::string& name, uint64_t now);
    bool loadSaved(const std::string& dir, const std::string& name, uint64_t now);
    // Parameters 0..26 from `values` and `character` as one whole-set change.
    void applySound(const std::array<double, kParamCount>& values,
                    const std::array<double, kCharacterCount>& newCharacter);
    void announcePresetsChanged();
    // [main-thread] or [editor-thread]: the sealed copy inside the generation protocol.
    void writeSeal(const SealedCopy& seal);
    std::array<double, kCharacterCount> currentCharacter() const;
    void setCharacter(const std::array<double, kCharacterCount>& c);
};

}  // namespace quillimore

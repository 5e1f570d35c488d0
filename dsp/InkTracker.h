// InkTracker: follows the last note played and turns each next note into an InkEvent.
#pragma once

#include "dsp/InkEvent.h"

#include <atomic>
#include <cstdint>

namespace quillimore::dsp {

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free,
              "the editor reads the tracker without a lock");

// Written only on the audio thread. The editor reads `active`, `note` and `releaseTime` for
// display while the audio thread writes them, so those three are relaxed atomics: each value is
// whole, no ordering between them is promised (a frame may pair a new note with the old state).
class InkTracker {
public:
    // Channel of notes played on the editor's keyboard, outside MIDI's 0..15.
    static constexpr int kEditorChannel = 16;

    std::atomic<bool> active{false};       // [audio-thread writes, editor-thread reads]
    std::atomic<int32_t> note{-1};         // [audio-thread writes, editor-thread reads]
    int32_t channel = -1;                  // 0..15 MIDI, 16 editor
    double velocity = 0.0;                 // 0..1
    double onTime = 0.0;                   // s on the plug-in's audio clock
    std::atomic<double> releaseTime{-1.0}; // s; -1 while held [audio-thread writes, editor reads]
    double pressureIntegral = 0.0;         // integral of pressure (0..1) over s while held
    double lastPressureTime = 0.0;
    double lastPressure = 0.0;
    bool pressureSeen = false;

    // [main-thread & !active audio, or audio-thread] Forgets the followed note, so the next
    // note yields no event.
    void prepare() noexcept { active.store(false, std::memory_order_relaxed); }

    // [audio-thread] Closes the followed note into `out` (returns true) and follows the new one.
    bool noteOn(int newNote, double vel, int chan, double time, InkEvent& out) noexcept;

    // [audio-thread] Marks the followed note released when note and channel match.
    void noteOff(int offNote, int chan, double time) noexcept;

    // [audio-thread] One pressure value 0..1; channel -1 matches any channel.
    void pressure(double value, int chan, double time) noexcept;

    // [editor-thread, lock-free] Display state.
    bool isActive() const noexcept { return active.load(std::memory_order_relaxed); }
    int followedNote() const noexcept { return note.load(std::memory_order_relaxed); }
    bool isReleased() const noexcept { return releaseTime.load(std::memory_order_relaxed) >= 0.0; }

private:
    bool isHeld() const noexcept
    {
        return active.load(std::memory_order_relaxed) && releaseTime.load(std::memory_order_relaxed) < 0.0;
    }
    void accumulatePressure(double time) noexcept;
};

} // namespace quillimore::dsp

// BlockSchedule: cuts a render into process calls so that every event arrives at the start of
// a call on its own frame.
#pragma once

#include "tools/render-common/MidiSequence.h"

#include <cstddef>

namespace quillimore::render {

// How a receiver orders the messages handed to it in one call.
enum class CallOrder {
    kAsGiven,           // in the order given (the engine, CLAP's event list)
    kControllersFirst,  // controllers, program changes, channel pressure and pitch bend before
                        // notes and poly pressure (VST3: parameter changes before events)
};

// The instrument acts on a call's events at the call's start, so cutting calls at the events
// keeps timing exact whatever the block length. A controller that follows a note inside one
// frame would be reordered by a kControllersFirst receiver; it goes one frame later instead.
class BlockSchedule {
public:
    struct Call {
        long long startFrame = 0;
        int frames = 0;           // 1..maxBlock
        std::size_t first = 0;    // events [first, first + count) of the sequence, delivered first
        std::size_t count = 0;
    };

    // Frames of the sequence's events: seconds * rate, rounded. Events at or after totalFrames
    // are never delivered. maxBlock >= 1, maxEvents >= 1 (a receiver's event-list capacity).
    BlockSchedule(const MidiSequence& sequence, double rate, long long totalFrames, int maxBlock, int maxEvents,
                  CallOrder order);

    // The next call; false when the render is complete.
    bool next(Call& call);

    static bool isControllerLike(const MidiEvent& e) { return e.kind() >= 11; }

private:
    long long frameOf(std::size_t index) const;

    const MidiSequence& sequence_;
    double rate_;
    long long total_;
    int maxBlock_;
    std::size_t maxEvents_;
    CallOrder order_;
    long long pos_ = 0;
    std::size_t next_ = 0;
};

} // namespace quillimore::render

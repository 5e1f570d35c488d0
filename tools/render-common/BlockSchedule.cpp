// BlockSchedule: the walk over frames and events.
#include "tools/render-common/BlockSchedule.h"

#include <algorithm>
#include <cmath>

namespace quillimore::render {

// Clamps the inputs: a negative total renders nothing, and block length and event capacity are at
// least one.
BlockSchedule::BlockSchedule(const MidiSequence& sequence, double rate, long long totalFrames, int maxBlock,
                             int maxEvents, CallOrder order)
    : sequence_(sequence), rate_(rate), total_(std::max(0LL, totalFrames)), maxBlock_(std::max(1, maxBlock)),
      maxEvents_(static_cast<std::size_t>(std::max(1, maxEvents))), order_(order)
{
}

long long BlockSchedule::frameOf(std::size_t index) const
{
    const double f = std::round(sequence_.events[index].seconds * rate_);
    // Times past the render (or not numbers at all) never come due.
    if (!(f < static_cast<double>(total_))) return total_;
    return std::max(0LL, static_cast<long long>(f));
}

bool BlockSchedule::next(Call& call)
{
    if (pos_ >= total_) return false;
    const std::size_t n = sequence_.events.size();
    call = Call{};
    call.startFrame = pos_;
    call.first = next_;
    // Takes due events in order while capacity lasts: with maxEvents 4 and six events on one
    // frame, this call is one frame long and the other two start the next call, one frame later.
    while (next_ < n && frameOf(next_) <= pos_ && call.count < maxEvents_) {
        // Only the event just before is compared, so a run of controllers after notes is cut at
        // its first member.
        if (call.count > 0 && order_ == CallOrder::kControllersFirst && isControllerLike(sequence_.events[next_]) &&
            !isControllerLike(sequence_.events[next_ - 1]))
            break;
        ++next_;
        ++call.count;
    }
    long long frames = std::min<long long>(maxBlock_, total_ - pos_);
    // The call ends at the next pending event's frame: at pos 0, with that event at frame 300 and
    // maxBlock 512, the call is 300 frames.
    if (next_ < n) frames = std::min(frames, std::max(1LL, frameOf(next_) - pos_));
    call.frames = static_cast<int>(frames);
    pos_ += frames;
    return true;
}

} // namespace quillimore::render

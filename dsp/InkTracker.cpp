// InkTracker: interval weights from velocity x held time, or from the key-pressure integral.
#include "dsp/InkTracker.h"

#include <algorithm>

namespace quillimore::dsp {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

// Piecewise-constant pressure: the last value counts until now.
void InkTracker::accumulatePressure(double time) noexcept
{
    // Adds the area under the last pressure value up to time: pressure 0.5 held from 1.0 s to 1.4
    // s adds 0.2. Nothing is added before the first pressure message or if time goes backwards.
    if (pressureSeen && time > lastPressureTime) pressureIntegral += (time - lastPressureTime) * lastPressure;
}

// Fills out only when a previous note was tracked, and then returns true. Otherwise out is left
// untouched.
bool InkTracker::noteOn(int newNote, double vel, int chan, double time, InkEvent& out) noexcept
{
    const bool had = active.load(kRelaxed);
    if (had) {
        const double released = releaseTime.load(kRelaxed);
        const bool stillHeld = released < 0.0;
        const double end = stillHeld ? time : released;
        if (pressureSeen) {
            double w = pressureIntegral;
            // Only a still-held note extends the integral to now. After a release, noteOff has
            // already closed it.
            if (stillHeld && time > lastPressureTime) w += (time - lastPressureTime) * lastPressure;
            out.weight = std::min(w, 2.0);
        } else {
            // Velocity times held seconds, capped at 2: velocity 0.8 held 3 s gives 1.6.
            out.weight = end < onTime ? 0.0 : velocity * std::min(end - onTime, 2.0);
        }
        out.duration = std::max(0.0, end - onTime);
        const int32_t prev = note.load(kRelaxed);
        out.interval = static_cast<double>(newNote - prev);
        out.prevNote = prev;
    }

    note.store(newNote, kRelaxed);
    channel = chan;
    velocity = std::clamp(vel, 0.0, 1.0);
    onTime = time;
    releaseTime.store(-1.0, kRelaxed);
    pressureIntegral = 0.0;
    lastPressureTime = time;
    lastPressure = 0.0;
    pressureSeen = false;
    active.store(true, kRelaxed);
    return had;
}

void InkTracker::noteOff(int offNote, int chan, double time) noexcept
{
    // Only the tracked note on its own channel ends the hold.
    if (!isHeld() || offNote != note.load(kRelaxed) || chan != channel) return;
    accumulatePressure(time);
    lastPressureTime = time;
    releaseTime.store(time, kRelaxed);
}

void InkTracker::pressure(double value, int chan, double time) noexcept
{
    // A negative channel applies the pressure whatever the note's channel.
    if (!isHeld() || (chan >= 0 && chan != channel)) return;
    accumulatePressure(time);
    lastPressureTime = time;
    lastPressure = std::clamp(value, 0.0, 1.0);
    pressureSeen = true;
}

} // namespace quillimore::dsp

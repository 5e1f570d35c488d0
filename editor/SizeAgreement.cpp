// SizeAgreement: the request policy and the host's multiple.
#include "editor/SizeAgreement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillimore {
namespace {

// Pixels an answer may be off what was meant through rounding (a multiple of 1.5 rounds halves).
constexpr int32_t kRounding = 2;
// A height this close to the width's proportion keeps it: the host's multiple rounds both sides.
constexpr int32_t kProportionSlack = 3;
// Two ratios within this share of each other are one multiple.
constexpr float kSameRatio = 0.01f;
// Multiples a host's own pixels can have: the scales of screens, from 1.1 up to 4. Below 1 an
// answer in the panel's proportion is a host's limit (its screen, its largest window); a few
// per cent above 1 is a host's border or rounding, not its pixels.
constexpr float kSmallestMultiple = 1.1f;
constexpr float kLargestMultiple = 4.0f;

bool within(SizeAgreement::Size a, SizeAgreement::Size b, int32_t slack) {
    return std::abs(a.w - b.w) <= slack && std::abs(a.h - b.h) <= slack;
}

}  // namespace

int32_t SizeAgreement::heightFor(int32_t width) {
    return static_cast<int32_t>(static_cast<float>(width) * 660.0f / 960.0f + 0.5f);
}

bool SizeAgreement::breaksProportion(Size s) { return std::abs(s.h - heightFor(s.w)) > kProportionSlack; }

void SizeAgreement::open(Size told, Size wanted, bool mayAsk, iplug::HostUnits units, float screenScale) {
    *this = SizeAgreement{};
    told_ = told;
    wanted_ = wanted;
    mayAsk_ = mayAsk;
    units_ = units;
    screenScale_ = std::isfinite(screenScale) && screenScale > 0 ? screenScale : 1.0f;
}

SizeAgreement::Size SizeAgreement::inHostUnits(Size pixels) const {
    if (units_.multiple() == 1) return pixels;
    const int32_t w = std::max(1, units_.toHost(pixels.w));
    return {w, std::max(1, heightFor(w))};
}

SizeAgreement::Size SizeAgreement::hostFrame(Size parent) const {
    return {units_.toHost(parent.w), units_.toHost(parent.h)};
}

bool SizeAgreement::learn(Size asked, Size given, bool anyMultiple) {
    if (asked.w <= 0 || asked.h <= 0 || given.w <= 0 || given.h <= 0) return false;
    const float rx = static_cast<float>(given.w) / static_cast<float>(asked.w);
    const float ry = static_cast<float>(given.h) / static_cast<float>(asked.h);
    if (std::fabs(rx - ry) > kSameRatio * std::max(rx, ry)) return false;  // no multiple in both directions
    const float r = (rx + ry) / 2;
    float multiple = 0;
    if (std::fabs(r - 1) <= kSameRatio) {
        multiple = 1;  // the host counts in the screen's pixels
    } else if (std::fabs(r - screenScale_) <= kSameRatio * screenScale_) {
        multiple = screenScale_;  // logical pixels at the screen's scale, free of rounding
    } else if (anyMultiple && r >= kSmallestMultiple && r <= kLargestMultiple) {
        multiple = r;
    } else {
        return false;
    }
    const bool changed = !units_.known() || units_.multiple() != multiple;
    units_ = iplug::HostUnits(multiple);
    return changed;
}
SizeAgreement::Steps SizeAgreement::ask(Size meant, Size parent, Kind kind) {
    awaiting_ = true;
    kind_ = kind;
    meant_ = meant;
    before_ = parent;
    asked_ = inHostUnits(meant);
    Steps s;
    s.ask = asked_;
    return s;
}

SizeAgreement::Steps SizeAgreement::firstSeen(Size parent) {
    seen_ = true;
    known_ = parent;
    // The host made its window from the size it was told, in its own units. A window that shows
    // no steady multiple of it leaves the units as they were, one to one when nothing showed
    // them before.
    if (!learn(told_, parent, true) && !units_.known()) units_ = iplug::HostUnits(1);
    Steps s;
    if (mayAsk_ && !within(parent, wanted_, kDeadBand)) s = ask(wanted_, parent, Kind::kOpening);
    s.units = units_;
    s.frame = hostFrame(parent);
    return s;
}

SizeAgreement::Steps SizeAgreement::hostSaid(Size said, Size parent) {
    Steps s;
    if (learn(said, parent, false)) s.units = units_;
    return s;
}

SizeAgreement::Steps SizeAgreement::settled(Size parent) {
    if (!seen_) return firstSeen(parent);
    Steps s;
    if (awaiting_) {
        // The host's answer, final for this change.
        awaiting_ = false;
        known_ = parent;
        const Kind answered = kind_;
        const bool changed = parent != before_;
        if (changed && learn(asked_, parent, true)) s.units = units_;
        const Size expected{units_.toPixels(asked_.w), units_.toPixels(asked_.h)};
        // The host gave what was meant: that size is kept (the user's choice rather than the
        // pixels of a multiple first seen in this answer). Otherwise, refused or given another
        // size, the host's window is taken as it is.
        s.keep = changed && within(parent, expected, kRounding) ? meant_ : Size{parent.w, heightFor(parent.w)};
        s.frame = hostFrame(parent);
        if (answered != Kind::kProportion && mayAsk_ && breaksProportion(parent)) {
            const Size proportional{parent.w, heightFor(parent.w)};
            s.keep = proportional;
            s.ask = ask(proportional, parent, Kind::kProportion).ask;
        }
        // A window the host would not change at the opening is the one it made from what it
        // read, which a new instance gives before it knows the screen: keeping it would shrink
        // the saved size at every reload in such a host.
        if (answered == Kind::kOpening && !changed) s.keep.reset();
        return s;
    }
    // A size the host chose itself: kept by its width, the height asked once when it breaks the
    // panel's proportion.
    if (within(parent, known_, kDeadBand)) return {};
    known_ = parent;
    s.frame = hostFrame(parent);
    s.keep = Size{parent.w, heightFor(parent.w)};
    if (mayAsk_ && breaksProportion(parent)) s.ask = ask(*s.keep, parent, Kind::kProportion).ask;
    return s;
}

SizeAgreement::Steps SizeAgreement::choose(Size chosen, Size parent) {
    Steps s;
    s.keep = chosen;
    if (!mayAsk_) return s;
    if (chosen == parent) {
        // The host's window already has it.
        awaiting_ = false;
        known_ = parent;
        return s;
    }
    s.ask = ask(chosen, parent, Kind::kChoice).ask;
    return s;
}

}  // namespace quillimore

// SizeAgreement: how the editor agrees its window's size with the host, apart from any window.
// The editor thread feeds it the host's window as it sees it (the parent's size, in the editor's
// pixels) and the sizes the user chooses; it answers with what to ask the host, in the host's
// units, and what size to keep for the next opening.
//
// Hosts differ in what they do with a request: some give what is asked, some refuse, and some
// count in their own logical pixels and give a steady multiple of it (1.5 times on a 1.5x screen).
// So every request is asked once and the host's answer is final for that change: only a single
// request for the panel's proportion may follow, when the answer breaks it. A steady multiple seen
// in the host's window (the same in both directions) is the host's own units: every size given
// to the host or taken from it is converted through it, for the rest of the instance's life.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/HostUnits.h"

namespace quillimore {

class SizeAgreement {
public:
    struct Size {
        int32_t w = 0, h = 0;
        bool operator==(const Size& o) const { return w == o.w && h == o.h; }
        bool operator!=(const Size& o) const { return !(*this == o); }
    };
    // What the editor does after a step: take `units` as the host's units (before anything
    // else), ask the host for `ask`, keep `keep` (the editor's pixels) as the saved size, and
    // take `frame` as the size of the host's window (the size the host is told it has). `ask`
    // and `frame` are in the host's units.
    struct Steps {
        std::optional<iplug::HostUnits> units;
        std::optional<Size> ask;
        std::optional<Size> keep;
        std::optional<Size> frame;
    };

    // Host sizes are in pixels; within this many the opening size and a host's change count as
    // the same (a host's frame and rounding).
    static constexpr int32_t kDeadBand = 16;

    // The panel's proportion: the height that goes with a width (to the nearest pixel).
    static int32_t heightFor(int32_t width);

    // An editor opens: the host was told `told` for its window (in its units) and the editor
    // wants `wanted` (its pixels); `mayAsk` is false for hosts that must not be asked from the
    // editor's thread. `units` are the host's units as far as earlier openings showed them;
    // `screenScale` is the screen's, the multiple a host in logical pixels normally has.
    void open(Size told, Size wanted, bool mayAsk, iplug::HostUnits units = {}, float screenScale = 1);
    // The first steady size of the host's window after the opening: the window against what the
    // host was told is the host's first answer, which shows its units; a request when it is not
    // the size wanted. The host's units are known from here on.
    Steps firstSeen(Size parent);
    // The host said its window has `said` (its units) and the window has kept `parent`: a
    // steady multiple of one or of the screen's scale between them shows the host's units.
    Steps hostSaid(Size said, Size parent);
    // The host's window has kept `parent` for the follower's quiet passes: the answer to the
    // request under way, or a size the host chose itself.
    Steps settled(Size parent);
    // The user chose `chosen` (the editor's pixels, in the size rule) with the window at
    // `parent`: a request unless the window already has it. The choice is kept either way.
    Steps choose(Size chosen, Size parent);

    bool awaiting() const { return awaiting_; }
    bool opened() const { return seen_; }
    // The host's steady multiple (1 while none has shown).
    float multiple() const { return units_.multiple(); }
    iplug::HostUnits units() const { return units_; }
    // `pixels` in the host's units: divided by its multiple, the height from the width.
    Size inHostUnits(Size pixels) const;
    // The host's window of `parent` pixels in the host's units.
    Size hostFrame(Size parent) const;

private:
    enum class Kind { kOpening, kChoice, kProportion };
    // Learns the host's units from its window `given` for a size `asked` in its units; an
    // answer to a request may show any multiple of the screens' range, a size the host merely
    // says only one or the screen's scale. True when the units changed.
    bool learn(Size asked, Size given, bool anyMultiple);
    Steps ask(Size meant, Size parent, Kind kind);
    // A host's window whose height breaks the panel's proportion.
    static bool breaksProportion(Size s);

    bool mayAsk_ = true;
    bool seen_ = false;  // the host's window has been seen since the opening
    Size told_{};
    Size wanted_{};
    Size known_{};  // the host's window as last accepted
    iplug::HostUnits units_;
    float screenScale_ = 1;

    bool awaiting_ = false;  // a request is out; the next settled size answers it
    Kind kind_ = Kind::kChoice;
    Size asked_{};   // host units
    Size meant_{};   // the window's size that request means, the editor's pixels
    Size before_{};  // the host's window when it was asked
};

}  // namespace quillimore

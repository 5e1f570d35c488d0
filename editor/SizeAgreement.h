// SizeAgreement: how the editor agrees its window's size with the host, apart from any window.
// The editor thread feeds it the host's window as it sees it (the parent's size, in the editor's
// pixels) and the sizes the user chooses; it answers with what to ask the host, in the host's
// units, and what size to keep for the next opening.
//
// Hosts differ in what they do with a request: some give what is asked, some refuse, and some
// count in their own logical pixels and give a steady multiple of it (1.5 times on a 1.5x screen).
// So every request is asked once and the host's answer is final for that change: only a single
// request for the panel's proportion may follow, when the answer breaks it. A steady multiple seen
// in the host's answers (the same in both directions) divides the later requests of the opening,
// which makes such a host's window come out at the size meant.
#pragma once

#include <cstdint>
#include <optional>

namespace quillimore {

class SizeAgreement {
public:
    struct Size {
        int32_t w = 0, h = 0;
        bool operator==(const Size& o) const { return w == o.w && h == o.h; }
        bool operator!=(const Size& o) const { return !(*this == o); }
    };
    // What the editor does after a step: ask the host for `ask`, keep `keep` (the editor's
    // pixels) as the saved size, and take `frame` as the size of the host's window (the size the
    // host is told it has). `ask` and `frame` are in the host's units.
    struct Steps {
        std::optional<Size> ask;
        std::optional<Size> keep;
        std::optional<Size> frame;
    };

    // Host sizes are in pixels; within this many the opening size and a host's change count as
    // the same (a host's frame and rounding).
    static constexpr int32_t kDeadBand = 16;

    // The panel's proportion: the height that goes with a width (to the nearest pixel).
    static int32_t heightFor(int32_t width);

    // An editor opens: the host was told `told` for its window and the editor wants `wanted`
    // (both in the editor's pixels); `mayAsk` is false for hosts that must not be asked from
    // the editor's thread.
    void open(Size told, Size wanted, bool mayAsk);
    // The first size the host's window shows after the opening: a request at once when it is
    // not the size wanted; the framework learns the window's size. The window against what the host was told is the host's first
    // answer: a steady multiple there is the host's own pixels.
    Steps firstSeen(Size parent);
    // The host's window has kept `parent` for the follower's quiet passes: the answer to the
    // request under way, or a size the host chose itself.
    Steps settled(Size parent);
    // The user chose `chosen` (the editor's pixels, in the size rule) with the window at
    // `parent`: a request unless the window already has it. The choice is kept either way.
    Steps choose(Size chosen, Size parent);

    bool awaiting() const { return awaiting_; }
    bool opened() const { return seen_; }
    // The host's steady multiple (1 while none has shown).
    float multiple() const { return multiple_; }
    // `pixels` in the host's units: divided by its multiple, the height from the width.
    Size inHostUnits(Size pixels) const;
    // The host's window of `parent` pixels in the host's units.
    Size hostFrame(Size parent) const;

private:
    enum class Kind { kOpening, kChoice, kProportion };
    // Learns the multiple from an answer `given` to `asked` when the host changed its window.
    void learn(Size asked, Size given);
    Steps ask(Size meant, Size parent, Kind kind);
    // A host's window whose height breaks the panel's proportion.
    static bool breaksProportion(Size s);

    bool mayAsk_ = true;
    bool seen_ = false;  // the host's window has been seen since the opening
    Size told_{};
    Size wanted_{};
    Size known_{};  // the host's window as last accepted
    float multiple_ = 1;

    bool awaiting_ = false;  // a request is out; the next settled size answers it
    Kind kind_ = Kind::kChoice;
    Size asked_{};   // host units
    Size meant_{};   // the window's size that request means, the editor's pixels
    Size before_{};  // the host's window when it was asked
};

}  // namespace quillimore

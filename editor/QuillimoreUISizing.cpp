// QuillimoreUI: window sizing: following the parent window, the size follower that asks for the
// saved size when the host's window opens at another and then remembers the host's sizes, and
// the resize grip. What is asked of the host, and when, is the size agreement's.
#include <algorithm>
#include <cstdlib>

#include "editor/QuillimoreUI.h"
#include "plugin/Quillimore.h"
#include "window/View.h"

namespace quillimore {
namespace {

constexpr int kSmallestKeptSide = 100;  // a saved side below this opens the panel's size
constexpr int kStablePasses = 30;       // half a second at 60 passes a second
constexpr int kOpeningPasses = 3;       // a window just handed over, steady for this long
constexpr int kGripDeadBand = 5;        // grip movements of this many pixels or less send nothing

int gripHeightFor(int width) {
    return std::max(1, static_cast<int>(static_cast<float>(width) * 660.0f / 960.0f + 0.5f));
}

}  // namespace

void QuillimoreUI::followParentSize() {
    if (resizing || view == nullptr) return;
    int pw = 0, ph = 0;
    if (!view->parentSize(pw, ph) || pw < 2 || ph < 2) return;
    int cw = 0, ch = 0;
    if (!view->size(cw, ch)) return;
    if (cw != pw || ch != ph) {
        view->resize(pw, ph);
        int nw = cw, nh = ch;
        if (view->size(nw, nh)) {
            cw = nw;
            ch = nh;
        }
    }
    applySurfaceSize(pw, ph, cw, ch);
    externalSizeTick(pw, ph);
}

void QuillimoreUI::applySurfaceSize(int32_t pw, int32_t ph, int32_t cw, int32_t ch) {
    const float oldW = drawWidth, oldH = drawHeight, oldSW = surfaceWidth, oldSH = surfaceHeight;
    surfaceWidth = static_cast<float>(cw);
    surfaceHeight = static_cast<float>(ch);
    // The panel is fitted into the part of the view that the parent shows.
    drawWidth = static_cast<float>(std::min(pw, cw));
    drawHeight = static_cast<float>(std::min(ph, ch));
    if (oldW != drawWidth || oldH != drawHeight || oldSW != surfaceWidth || oldSH != surfaceHeight) fullBlit = true;
}

void QuillimoreUI::externalSizeTick(int32_t w, int32_t h) {
    if (plugin == nullptr || resizing) return;
    Quillimore& p = *plugin;
    if (w != seenParentWidth || h != seenParentHeight) {
        stableFrames = 0;
        seenParentWidth = w;
        seenParentHeight = h;
        return;
    }
    if (stableFrames > kStablePasses) return;
    ++stableFrames;
    if (!sizes.opened()) {
        // The host's window as the editor first sees it steady: what the host made of the size
        // it read. A host may still be sizing a window it has only just handed over.
        if (stableFrames < kOpeningPasses) return;
        int ow = p.editorWidth.load(), oh = p.editorHeight.load();
        if (ow < kSmallestKeptSide || oh < kSmallestKeptSide) {
            ow = 960;  // the editor opened at the panel's size
            oh = 660;
        }
        int saidW = 0, saidH = 0;
        p.TakeHostSaidEditorSize(hostSaidSeen, saidW, saidH);  // the opening's, in what the host was told
        sizes.open({p.GetEditorWidth(), p.GetEditorHeight()}, {p.editorPixels(ow), p.editorPixels(oh)},
                   p.hostTakesUIThreadResize(), p.GetHostUnits(), p.editorScale());
        applySizeSteps(sizes.firstSeen({w, h}));
        return;
    }
    if (stableFrames != kStablePasses) return;
    // A size the host said since it is compared with the window it has now.
    int saidW = 0, saidH = 0;
    if (p.TakeHostSaidEditorSize(hostSaidSeen, saidW, saidH)) applySizeSteps(sizes.hostSaid({saidW, saidH}, {w, h}));
    applySizeSteps(sizes.settled({w, h}));
}

void QuillimoreUI::applySizeSteps(const SizeAgreement::Steps& steps) {
    Quillimore& p = *plugin;
    // First: the framework answers the host's size calls in these units from now on, the
    // request below among them.
    if (steps.units) p.SetHostUnits(*steps.units);
    if (steps.keep) {
        // Kept in panel units, as the host's window or the user's choice had it in pixels.
        p.editorWidth.exchange(p.editorPanelUnits(steps.keep->w));
        p.editorHeight.exchange(p.editorPanelUnits(steps.keep->h));
    }
    // Before the request: the framework asks the host only for a size its window has not got.
    if (steps.frame) p.SetEditorSize(steps.frame->w, steps.frame->h);
    if (steps.ask) {
        p.EditorResizeFromUI(steps.ask->w, steps.ask->h, true);
        stableFrames = 0;  // the answer is the size the host's window then keeps
    }
}

void QuillimoreUI::gripPress(float x) {
    if (plugin == nullptr || !plugin->hostTakesUIThreadResize()) return;
    resizing = true;
    gripMoved = false;
    gripStartX = x;
    gripStartScale = scale;
    const int w0 = static_cast<int>(scale * 960.0f);
    if (w0 <= 0) {
        gripWidth = gripHeight = 1;
    } else {
        gripWidth = w0;
        gripHeight = gripHeightFor(w0);
    }
}

void QuillimoreUI::gripDrag(float x) {
    if (!resizing || plugin == nullptr) return;
    const float s = (x - gripStartX) / 960.0f + gripStartScale;  // the width follows the pointer
    // The size rule's bounds, 70 to 320 % of the panel, count in pixels at the editor's scale.
    const int w = plugin->editorWidthInRule(std::max(1, static_cast<int>(s * 960.0f)));
    const int h = gripHeightFor(w);
    if (std::abs(w - gripWidth) <= kGripDeadBand && std::abs(h - gripHeight) <= kGripDeadBand) return;
    gripWidth = w;
    gripHeight = h;
    gripMoved = true;
    // Only the editor's own window follows the hand: the host is asked once, on the release.
    if (view != nullptr) view->resize(w, h);
}

void QuillimoreUI::gripRelease() {
    if (!resizing) return;
    resizing = false;
    if (plugin == nullptr || !gripMoved) return;
    gripMoved = false;
    applySizeSteps(sizes.choose({gripWidth, gripHeight}, {seenParentWidth, seenParentHeight}));
}

}  // namespace quillimore

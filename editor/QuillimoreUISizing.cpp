// QuillimoreUI: window sizing: following the parent window, the size follower that restores the
// saved size once and then remembers the host's sizes, and the resize grip.
#include <algorithm>
#include <cstdlib>

#include "editor/QuillimoreUI.h"
#include "plugin/Quillimore.h"
#include "window/View.h"

namespace quillimore {
namespace {

constexpr int kDeadBand = 16;      // pixels the parent may differ before the follower acts
constexpr int kStablePasses = 30;  // half a second at 60 passes a second
constexpr int kGripDeadBand = 5;   // grip movements of this many pixels or less send nothing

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
    if (w != seenParentWidth || h != seenParentHeight) {
        stableFrames = 0;
        seenParentWidth = w;
        seenParentHeight = h;
        return;
    }
    if (stableFrames > kStablePasses) return;
    ++stableFrames;
    if (stableFrames != kStablePasses) return;

    Quillimore& p = *plugin;
    // The saved size in pixels; the parent's is in pixels too.
    const int sw = p.editorPixels(p.editorWidth.load());
    const int sh = p.editorPixels(p.editorHeight.load());
    switch (sizePhase) {
        case 0:  // the first stable size after opening: ask once for the saved size
            knownWidth = w;
            knownHeight = h;
            if (sw > 0 && sh > 0 && (std::abs(w - sw) > kDeadBand || std::abs(h - sh) > kDeadBand) &&
                p.hostTakesUIThreadResize()) {
                p.SetEditorSize(w, h);
                p.EditorResizeFromUI(sw, sh, true);
                stableFrames = 0;
                sizePhase = 1;
            } else {
                sizePhase = 2;
            }
            break;
        case 1:  // whatever the host settled on is accepted without being saved
            knownWidth = w;
            knownHeight = h;
            sizePhase = 2;
            break;
        case 2: {  // following: the host resized its window
            if (std::abs(w - knownWidth) <= kDeadBand && std::abs(h - knownHeight) <= kDeadBand) break;
            knownWidth = w;
            knownHeight = h;
            const int nh = (w * 660 + 480) / 960;  // rounds to the nearest integer
            // As the host gave it, without the size rule's clamp, kept in panel units.
            p.editorWidth.exchange(p.editorPanelUnits(w));
            p.editorHeight.exchange(p.editorPanelUnits(nh));
            // The framework asks the host only for a size other than its own, and sets its own:
            // setting it first would swallow the request for the panel's proportion.
            if (p.hostTakesUIThreadResize()) {
                p.EditorResizeFromUI(w, nh, true);
            } else {
                p.SetEditorSize(w, nh);
            }
            break;
        }
        default:
            break;
    }
}

void QuillimoreUI::gripPress(float x) {
    if (plugin == nullptr || !plugin->hostTakesUIThreadResize()) return;
    resizing = true;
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
    // The size rule's bounds, 70 to 320 % of the panel, count in pixels at the editor's scale;
    // the host is asked in pixels, as the window is sized.
    const int w = plugin->editorWidthInRule(std::max(1, static_cast<int>(s * 960.0f)));
    const int h = gripHeightFor(w);
    if (std::abs(w - gripWidth) <= kGripDeadBand && std::abs(h - gripHeight) <= kGripDeadBand) return;
    gripWidth = w;
    gripHeight = h;
    plugin->requestEditorResize(w, h);
    if (view != nullptr) view->resize(w, h);
    // The size just saved is the one the follower knows from here on, as if it had seen the host
    // grant it, and the follower looks at the host's window afresh: a window the host sizes
    // otherwise before thirty quiet passes (back to the size before the drag, say) or leaves as
    // it was is then told apart from the grip's size and saved, where it was taken for a size
    // already known and the saved size stayed one the window never had. No restore follows.
    knownWidth = w;
    knownHeight = h;
    sizePhase = 2;
    stableFrames = 0;
}

void QuillimoreUI::gripRelease() { resizing = false; }

}  // namespace quillimore

// Quillimore: the editor's size rule for the host's proposals and the editor's own requests.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

constexpr int kMinEditorWidth = 672;
constexpr int kMaxEditorWidth = 3072;
// The scales taken from a host: the range the screen's Xft.dpi gives too (24..960 dpi).
constexpr float kMinScale = 0.25f;
constexpr float kMaxScale = 10.0f;

// The panel's 960 x 660 proportion; the height follows the width (single precision on purpose:
// 672 -> 462, 960 -> 660, 3072 -> 2112).
int heightForWidth(int width) {
    return static_cast<int>(static_cast<float>(width) * 660.0f / 960.0f + 0.5f);
}

// A width of the size rule in pixels at scale s.
int widthAt(int panelUnits, float s) { return static_cast<int>(std::lround(static_cast<float>(panelUnits) * s)); }

}  // namespace

// Before the editor has seen what the host counts in, a host in logical pixels proposes widths
// that are the rule's divided by the screen's scale: 960 on a 1.5x screen means 1440 pixels,
// not a width below the rule's 1008.
bool Quillimore::fitsTheRuleInLogicalPixels(const iplug::HostUnits& units, int width) const {
    if (units.known() || hostScale.load() > 0) return false;
    const int pixels = widthAt(width, screenScale.load());
    return editorWidthInRule(pixels) == pixels;
}

float Quillimore::editorScale() const {
    const float host = hostScale.load();
    return host > 0 ? host : screenScale.load();
}

int Quillimore::editorPixels(int panelUnits) const { return widthAt(panelUnits, editorScale()); }

int Quillimore::editorPanelUnits(int pixels) const {
    return static_cast<int>(std::lround(static_cast<float>(pixels) / editorScale()));
}

void Quillimore::setScreenScale(float scale) {
    if (std::isfinite(scale) && scale >= kMinScale && scale <= kMaxScale) screenScale.store(scale);
}

int Quillimore::editorWidthInRule(int pixels) const {
    const float s = editorScale();
    return std::clamp(pixels, widthAt(kMinEditorWidth, s), widthAt(kMaxEditorWidth, s));
}

std::pair<int, int> Quillimore::editorHostSize(int pixelWidth, int pixelHeight) const {
    const iplug::HostUnits units = GetHostUnits();
    const int w = units.toHost(pixelWidth);
    int h = units.toHost(pixelHeight);
    // Rounding into the host's units can break the proportion by a unit, which the host's size
    // check would then mend with a resize of its own.
    if (units.multiple() != 1.0f && std::abs(h - heightForWidth(w)) <= 2) h = heightForWidth(w);
    return {w, h};
}

bool Quillimore::ConstrainEditorResize(int& width, int& height) const {
    // The host proposes in its own units; the rule's bounds count in the editor's pixels.
    const iplug::HostUnits units = GetHostUnits();
    const int pixels = units.toPixels(width);
    int w = width;
    if (editorWidthInRule(pixels) != pixels && !fitsTheRuleInLogicalPixels(units, width)) {
        w = units.toHost(editorWidthInRule(pixels));
    }
    const int h = heightForWidth(w);
    const bool unchanged = w == width && h == height;
    width = w;
    height = h;
    return unchanged;
}

bool Quillimore::OnHostContentScale(float scale) {
    if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) return false;
    const float before = editorScale();
    hostScale.store(scale);
    if (scale == before) return true;
    if (editor != nullptr) {
        // The open editor keeps its visual size: the host is asked for it in the new pixels.
        const auto [w, h] = editorHostSize(editorPixels(editorWidth.load()), editorPixels(editorHeight.load()));
        EditorResizeFromUI(w, h, true);
    } else {
        showSavedEditorSize();
    }
    return true;
}

bool Quillimore::hostTakesUIThreadResize() const {
    const iplug::EHost host = GetHost();
    return host != iplug::kHostCubase && host != iplug::kHostNuendo;
}

bool Quillimore::requestEditorResize(int width, int) {
    const int w = editorWidthInRule(width);
    const int h = heightForWidth(w);
    // Kept in panel units; the host is asked in pixels.
    const int keptW = editorPanelUnits(w);
    const int keptH = editorPanelUnits(h);
    if (keptW == editorWidth.load() && keptH == editorHeight.load()) return false;
    editorWidth.exchange(keptW);
    editorHeight.exchange(keptH);
    const auto [hostW, hostH] = editorHostSize(w, h);
    if (hostTakesUIThreadResize()) {
        // Queued by the framework and handed to the host from its main thread.
        EditorResizeFromUI(hostW, hostH, true);
    } else {
        SetEditorSize(hostW, hostH);
    }
    return true;
}

}  // namespace quillimore

// Quillimore: the editor's size rule for the host's proposals and the editor's own requests.
#include <algorithm>

#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

constexpr int kMinEditorWidth = 672;
constexpr int kMaxEditorWidth = 3072;

// The panel's 960 x 660 proportion; the height follows the width (single precision on purpose:
// 672 -> 462, 960 -> 660, 3072 -> 2112).
int heightForWidth(int width) {
    return static_cast<int>(static_cast<float>(width) * 660.0f / 960.0f + 0.5f);
}

}  // namespace

bool Quillimore::ConstrainEditorResize(int& width, int& height) const {
    const int w = std::clamp(width, kMinEditorWidth, kMaxEditorWidth);
    const int h = heightForWidth(w);
    const bool unchanged = w == width && h == height;
    width = w;
    height = h;
    return unchanged;
}

bool Quillimore::hostTakesUIThreadResize() const {
    const iplug::EHost host = GetHost();
    return host != iplug::kHostCubase && host != iplug::kHostNuendo;
}

bool Quillimore::requestEditorResize(int width, int) {
    const int w = std::clamp(width, kMinEditorWidth, kMaxEditorWidth);
    const int h = heightForWidth(w);
    if (w == editorWidth.load() && h == editorHeight.load()) return false;
    editorWidth.exchange(w);
    editorHeight.exchange(h);
    if (hostTakesUIThreadResize()) {
        // Queued by the framework and handed to the host from its main thread.
        EditorResizeFromUI(w, h, true);
    } else {
        SetEditorSize(w, h);
    }
    return true;
}

}  // namespace quillimore

// TextField: insertion with the byte limit, deletion and caret moves by UTF-8 characters.
#include "editor/TextField.h"

#include <algorithm>

namespace qlui {
namespace {

// Only ASCII control bytes count; bytes 0x80 and up pass, so multibyte UTF-8 characters are typed
// whole.
bool isControl(unsigned char c) noexcept { return c < 0x20 || c == 0x7F; }
// A continuation byte has the top bits 10, and no caret move ever stops in front of one.
bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

}  // namespace

// With the anchor at 0 and the caret at the end, the whole initial text is selected, so the first
// typed event replaces it.
TextField TextField::opened(std::string_view initial) {
    TextField f;
    f.text.assign(initial);
    f.anchor = 0;
    f.caret = f.length();
    return f;
}

int32_t TextField::clampOffset(int32_t offset) const noexcept { return std::clamp(offset, 0, length()); }

// Starts one byte before `from` (cut to the length) and walks back over continuation bytes to the
// lead byte. In the bytes 61 C3 A9, stepBack(3) tries 2, a continuation byte, and stops at 1. It
// never goes below 0.
int32_t TextField::stepBack(int32_t from) const noexcept {
    int32_t p = std::min(from, length()) - 1;
    while (p > 0 && isContinuation(static_cast<unsigned char>(text[static_cast<size_t>(p)]))) --p;
    return std::max(p, 0);
}

// Starts one byte past `from` and then skips continuation bytes, cut to the length. In 61 C3 A9,
// stepForward(1) goes to 2 and then to 3, the end.
int32_t TextField::stepForward(int32_t from) const noexcept {
    int32_t q = std::max(from, 0) + 1;
    while (q < length() && isContinuation(static_cast<unsigned char>(text[static_cast<size_t>(q)]))) ++q;
    return std::min(q, length());
}

void TextField::eraseSelection() {
    // Offsets may lie outside the text (a field restored from elsewhere): cut to it first.
    const int32_t start = clampOffset(selectionStart());
    const int32_t end = clampOffset(selectionEnd());
    text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    caret = anchor = start;
}

bool TextField::type(std::string_view typed) {
    if (typed.empty() || isControl(static_cast<unsigned char>(typed[0]))) return false;
    // Only the first 64 kept bytes are copied, but n counts every one of them, so an oversized
    // event is still measured whole.
    char kept[64];
    size_t n = 0;
    for (const char c : typed) {
        if (isControl(static_cast<unsigned char>(c))) continue;
        if (n < sizeof kept) kept[n] = c;
        ++n;
    }
    if (n == 0) return false;
    if (n > sizeof kept) return false;  // far past the limit whatever the selection
    const int32_t start = clampOffset(selectionStart());
    const int32_t end = clampOffset(selectionEnd());
    // The length after the selection is replaced, computed in 64 bits. With 30 bytes, 5 of them
    // selected, 12 typed bytes give 37 and are accepted, while 15 give 40 and leave the field
    // unchanged.
    const int64_t result = static_cast<int64_t>(length()) - (end - start) + static_cast<int64_t>(n);
    if (result > kMaxTypedBytes) return false;
    eraseSelection();
    // After the erase, the caret sits at the selection's start, which is where the new bytes go
    // in.
    const int32_t at = clampOffset(caret);
    text.insert(static_cast<size_t>(at), kept, n);
    // The caret and anchor both land after the inserted bytes, leaving no selection.
    caret = anchor = at + static_cast<int32_t>(n);
    return true;
}

void TextField::press(FieldKey key, bool shift) {
    const int32_t len = length();
    switch (key) {
        case FieldKey::Backspace:
            if (hasSelection()) {
                eraseSelection();
            } else if (caret > 0) {
                // Erases the whole character before the caret, from its lead byte up to the caret
                // (cut to the text).
                const int32_t p = stepBack(caret);
                const int32_t to = clampOffset(caret);
                text.erase(static_cast<size_t>(p), static_cast<size_t>(to - p));
                caret = anchor = p;
            }
            break;
        case FieldKey::Delete:
            if (hasSelection()) {
                eraseSelection();
            } else if (caret < len) {
                const int32_t from = clampOffset(caret);
                // Erases the whole character at the caret, from its lead byte through its last
                // continuation byte.
                const int32_t q = stepForward(caret);
                text.erase(static_cast<size_t>(from), static_cast<size_t>(q - from));
                caret = anchor = from;
            }
            break;
        case FieldKey::Home:
            caret = 0;
            // With shift, the anchor stays put, so the selection runs from it back to the start.
            if (!shift) anchor = 0;
            break;
        case FieldKey::End:
            caret = len;
            if (!shift) anchor = len;
            break;
        case FieldKey::Left:
            if (shift) {
                caret = caret <= 0 ? 0 : stepBack(caret);
            } else if (hasSelection()) {
                // Without shift, a selection collapses to its left end instead of moving further.
                caret = anchor = selectionStart();
            } else {
                // With no selection, caret equals anchor, so stepping the anchor moves both.
                caret = anchor = anchor <= 0 ? 0 : stepBack(anchor);
            }
            break;
        case FieldKey::Right:
            if (shift) {
                caret = caret >= len ? len : stepForward(caret);
            } else if (hasSelection()) {
                caret = anchor = selectionEnd();
            } else {
                caret = anchor = anchor >= len ? len : stepForward(anchor);
            }
            break;
        case FieldKey::SelectAll:
            anchor = 0;
            caret = len;
            break;
        case FieldKey::Other:
            break;
    }
}

// Only the ends are cut and inner blanks stay. An all-blank text gives an empty string.
std::string neTrim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace qlui

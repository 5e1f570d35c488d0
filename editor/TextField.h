// TextField: the editing rules of the editor's one-line text field, as a value: UTF-8 bytes with a
// caret and a selection anchor, both byte offsets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlui {

// The keys a field reacts to, already told apart from the window kit's codes.
enum class FieldKey { Backspace, Delete, Home, End, Left, Right, SelectAll, Other };

struct TextField {
    // Typing stops here; a longer text given at opening keeps its bytes and accepts deletions.
    static constexpr int32_t kMaxTypedBytes = 39;

    std::string text;    // UTF-8
    int32_t caret = 0;   // byte offset
    int32_t anchor = 0;  // byte offset; the selection lies between anchor and caret

    // Opened with `initial`, all of it selected, caret at the end.
    static TextField opened(std::string_view initial);

    bool hasSelection() const noexcept { return caret != anchor; }
    int32_t selectionStart() const noexcept { return caret < anchor ? caret : anchor; }
    int32_t selectionEnd() const noexcept { return caret < anchor ? anchor : caret; }

    // A text event. Ignored whole when its first byte is a control byte (below 0x20, or 0x7F);
    // otherwise its control bytes are dropped and the rest replaces the selection or goes in at
    // the caret, unless the result would pass 39 bytes (then nothing changes). True when the text
    // changed.
    bool type(std::string_view typed);

    // A key; shift extends the selection for Home, End, Left and Right. Moves step over whole
    // UTF-8 characters (continuation bytes 0x80..0xBF are never stopped on).
    void press(FieldKey key, bool shift);

private:
    int32_t length() const noexcept { return static_cast<int32_t>(text.size()); }
    int32_t clampOffset(int32_t offset) const noexcept;
    int32_t stepBack(int32_t from) const noexcept;     // from > 0
    int32_t stepForward(int32_t from) const noexcept;  // from < length
    void eraseSelection();
};

// The text without its leading and trailing spaces and tabs (bytes 0x20 and 0x09 only).
std::string neTrim(std::string_view text);

}  // namespace qlui

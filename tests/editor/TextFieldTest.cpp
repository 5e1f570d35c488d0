// The text field's editing rules: byte limit, UTF-8 boundaries, selection, caret keys and
// deletion, and the trimming of a committed name.
#include "editor/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qlui::FieldKey;
using qlui::TextField;

// One step of a case: typed text, or a key with or without Shift.
struct Step {
    // A Type step carries its text in `typed`; a Key step carries `key` and `shift`, and each
    // leaves the other's fields at their defaults.
    enum Kind { Type, Key } kind;
    std::string typed;
    FieldKey key = FieldKey::Other;
    bool shift = false;
};
// The braces fill only kind and typed, so the step's key stays Other and shift stays false.
Step type(std::string t) { return {Step::Type, std::move(t)}; }
// The text is left empty because only the key and Shift are read for a Key step.
Step key(FieldKey k, bool shift = false) { return {Step::Key, {}, k, shift}; }

// One row of the table. Caret and anchor are byte offsets, and the bytes between them are the
// selection, in either order: "abcd" with caret 3 and anchor 1 selects "bc", as does caret 1 with
// anchor 3.
struct Case {
    const char* name;
    std::string text;
    int32_t caret;
    int32_t anchor;
    std::vector<Step> steps;
    std::string expectText;
    int32_t expectCaret;
    int32_t expectAnchor;
};

// These lengths sit at, one under and two under the 39-byte limit the rows expect. 37 plus a
// 2-byte character reaches exactly 39 and is taken, while 38 plus two would make 40 and is
// refused.
const std::string k39(39, 'a');
const std::string k38(38, 'a');
const std::string k37(37, 'a');
const std::string eAcute = "\xC3\xA9";  // two bytes

TEST(TextFieldEditing, TableOfCases) {
    const std::vector<Case> cases = {
        {"letter into 39 bytes is refused", k39, 39, 39, {type("b")}, k39, 39, 39},
        {"2-byte character into 38 bytes is refused", k38, 38, 38, {type(eAcute)}, k38, 38, 38},
        {"2-byte character into 37 bytes is accepted", k37, 37, 37, {type(eAcute)}, k37 + eAcute, 39, 39},
        {"selection makes room under the limit", k39, 39, 37, {type("xy")}, k37 + "xy", 39, 39},
        {"leading control byte ignores the whole event", "", 0, 0, {type("\x01" "ab")}, "", 0, 0},
        {"DEL first byte ignores the event", "", 0, 0, {type("\x7F" "ab")}, "", 0, 0},
        {"trailing control byte is dropped", "", 0, 0, {type("ab\n")}, "ab", 2, 2},
        {"insert in the middle", "ac", 1, 1, {type("b")}, "abc", 2, 2},
        {"backspace after a 2-byte character removes both bytes", "a" + eAcute, 3, 3, {key(FieldKey::Backspace)}, "a", 1, 1},
        {"delete before a 2-byte character removes both bytes", eAcute + "b", 0, 0, {key(FieldKey::Delete)}, "b", 0, 0},
        {"backspace at the start does nothing", "ab", 0, 0, {key(FieldKey::Backspace)}, "ab", 0, 0},
        {"delete at the end does nothing", "ab", 2, 2, {key(FieldKey::Delete)}, "ab", 2, 2},
        {"backspace deletes the selection", "abcd", 3, 1, {key(FieldKey::Backspace)}, "ad", 1, 1},
        {"delete deletes the selection", "abcd", 1, 3, {key(FieldKey::Delete)}, "ad", 1, 1},
        {"shift-left twice then left", "abc", 3, 3,
         {key(FieldKey::Left, true), key(FieldKey::Left, true), key(FieldKey::Left)}, "abc", 1, 1},
        {"two shift-lefts select the last two letters", "abc", 3, 3,
         {key(FieldKey::Left, true), key(FieldKey::Left, true)}, "abc", 1, 3},
        {"right with a selection goes to its end", "abc", 0, 2, {key(FieldKey::Right)}, "abc", 2, 2},
        {"left steps over a 2-byte character", "a" + eAcute, 3, 3, {key(FieldKey::Left)}, "a" + eAcute, 1, 1},
        {"right steps over a 2-byte character", eAcute + "a", 0, 0, {key(FieldKey::Right)}, eAcute + "a", 2, 2},
        {"shift-right steps over a 2-byte character", eAcute, 0, 0, {key(FieldKey::Right, true)}, eAcute, 2, 0},
        {"left at the start stays", "ab", 0, 0, {key(FieldKey::Left)}, "ab", 0, 0},
        {"right at the end stays", "ab", 2, 2, {key(FieldKey::Right)}, "ab", 2, 2},
        {"home and end", "abc", 1, 1, {key(FieldKey::Home)}, "abc", 0, 0},
        {"shift-end selects to the end", "abc", 1, 1, {key(FieldKey::End, true)}, "abc", 3, 1},
        {"shift-home selects to the start", "abc", 2, 2, {key(FieldKey::Home, true)}, "abc", 0, 2},
        {"select all then a letter replaces the text", "hello", 2, 2, {key(FieldKey::SelectAll), type("x")}, "x", 1, 1},
        {"a longer opened text accepts deletions", std::string(45, 'z'), 45, 45, {key(FieldKey::Backspace)},
         std::string(44, 'z'), 44, 44},
        {"a longer opened text refuses typing", std::string(45, 'z'), 45, 45, {type("q")}, std::string(45, 'z'), 45, 45},
        {"caret past the end is cut before a deletion", "ab", 9, 9, {key(FieldKey::Backspace)}, "a", 1, 1},
    };
    // Each row gets a fresh field, so no state leaks from one row into the next.
    for (const Case& c : cases) {
        TextField f;
        // Writing the members directly lets a row start where typing could never lead, such as 45
        // bytes of text or a caret at 9 in a 2-byte text.
        f.text = c.text;
        f.caret = c.caret;
        f.anchor = c.anchor;
        for (const Step& s : c.steps) {
            // Steps act in order on the same field, so a SelectAll followed by typing "x" replaces
            // all of "hello".
            if (s.kind == Step::Type)
                f.type(s.typed);
            else
                f.press(s.key, s.shift);
        }
        // The row's name goes with every failure, which tells apart rows that share this one loop.
        EXPECT_EQ(f.text, c.expectText) << c.name;
        EXPECT_EQ(f.caret, c.expectCaret) << c.name;
        EXPECT_EQ(f.anchor, c.expectAnchor) << c.name;
    }
}

// The field opens with the anchor at 0 and the caret at the end, so "Pad" gives 0 and 3. The first
// typed text then replaces the whole name.
TEST(TextFieldEditing, OpensWithEverythingSelected) {
    const TextField f = TextField::opened("Pad");
    EXPECT_EQ(f.anchor, 0);
    EXPECT_EQ(f.caret, 3);
    EXPECT_EQ(f.selectionStart(), 0);
    EXPECT_EQ(f.selectionEnd(), 3);
}

// Only spaces and tabs at either end are cut. Newlines at the ends stay, inner runs of spaces
// stay, and a name of only blanks becomes empty.
TEST(TextFieldEditing, NeTrimCutsOnlySpacesAndTabs) {
    EXPECT_EQ(qlui::neTrim("  My pad\t"), "My pad");
    EXPECT_EQ(qlui::neTrim(" \t \t"), "");
    EXPECT_EQ(qlui::neTrim("\nkeep\n"), "\nkeep\n");
    EXPECT_EQ(qlui::neTrim("a  b"), "a  b");
}

}  // namespace

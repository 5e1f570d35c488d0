// The switch, button and text field widgets at their edges, through the recording canvas.
#include <gtest/gtest.h>

#include <optional>

#include "PanelTestSupport.h"

namespace qlui::testing {
namespace {

using quillimore::gfx::Paint;

// These helpers read back what the last draw recorded on the canvas.
struct WidgetFixture : FrameFixture {
  // Filled rectangles and rounded rectangles, as {x, y, w, h} with their colour.
  std::vector<std::pair<Rect, Colour>> fills() const {
    std::vector<std::pair<Rect, Colour>> out;
    for (const DrawRecord& r : vg.records())
      if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 &&
          (r.calls[0].kind == PathCall::Rect || r.calls[0].kind == PathCall::RoundedRect))
        out.push_back({{r.calls[0].a[0], r.calls[0].a[1], r.calls[0].a[2], r.calls[0].a[3]}, r.state.fill.inner});
    return out;
  }
  std::vector<DrawRecord> texts() const { return textRecords(vg); }
};

TEST_F(WidgetFixture, SegmentedSwitchSelectionHoverAndFixedHeight) {
  const std::string_view labels[2] = {"left", "right"};
  // teal marks the selected segment of a cool switch, warm marks the selected segment of a warm
  // one, and hov marks an unselected segment under the pointer.
  const Colour teal = rgb(35, 48, 57), warm = rgb(44, 36, 24), hov = rgb(26, 33, 40);
  struct Case { int selected; bool warm; int hoverIndex; std::optional<Colour> fill[2]; Colour ink[2]; };
  const Case cases[] = {
      {0, false, -1, {teal, std::nullopt}, {colOld(), colDim()}},
      {1, true, -1, {std::nullopt, warm}, {colDim(), colFresh()}},
      {1, true, 1, {std::nullopt, warm}, {colDim(), colFresh()}},  // selection wins over hover
      {1, false, 0, {hov, teal}, {colInk(), colOld()}},
      {0, true, 1, {warm, hov}, {colFresh(), colInk()}},
      {5, false, 0, {hov, std::nullopt}, {colInk(), colDim()}},    // out of range: nothing selected
      {-1, true, -1, {std::nullopt, std::nullopt}, {colDim(), colDim()}},
  };
  for (const Case& c : cases) {
    st.hoverCtrl = Ctrl::AbSlot;
    st.hoverIndex = c.hoverIndex;
    draw::Frame f = frame();
    // A rect 40 high still makes a 22-high control.
    draw::drawSeg(f, {100, 50, 120, 40}, labels, c.selected, Ctrl::AbSlot, c.warm);
    for (int i = 0; i < 2; ++i) {
      std::optional<Colour> fill;
      for (const auto& [r, col] : fills())
        if (r == Rect{100 + 60.0f * static_cast<float>(i) + 1, 51, 58, 20}) fill = col;
      EXPECT_EQ(fill, c.fill[i]) << "selected " << c.selected << " segment " << i;
    }
    const auto t = texts();
    // Labels are drawn in upper case, and the second label's first record is t[2].
    ASSERT_EQ(t.size(), 4u);  // each label twice
    EXPECT_EQ(t[0].text, "LEFT");
    EXPECT_EQ(t[0].state.fill.inner, c.ink[0]) << "selected " << c.selected;
    EXPECT_EQ(t[2].state.fill.inner, c.ink[1]) << "selected " << c.selected;
    EXPECT_EQ(t[0].state.letterSpacing, 0);  // the segment face and size, without its tracking
    EXPECT_EQ(t[0].state.fontSize, 13.2f);
    ASSERT_EQ(hits.items.size(), 2u);
    // Hit rects cover the full cell, without the fill's inset, and keep the 22 height.
    EXPECT_EQ(hits.items[0].rect, (Rect{100, 50, 60, 22}));
    EXPECT_EQ(hits.items[1].rect, (Rect{160, 50, 60, 22}));
    EXPECT_EQ(hits.items[1].index, 1);
  }
  // An empty label draws nothing but keeps its hit.
  const std::string_view blank[2] = {"", "B"};
  draw::Frame f = frame();
  draw::drawSeg(f, {0, 0, 58, 22}, blank, 0, Ctrl::AbSlot, false);
  // Only "B" is drawn, twice; the empty label adds no text.
  EXPECT_EQ(texts().size(), 2u);
  EXPECT_EQ(hits.items.size(), 2u);
}

TEST_F(WidgetFixture, ButtonHoverNeedsTheSameKindAndIndex) {
  struct Case { Ctrl hover; int hoverIndex; int kind; Colour fill, border, ink; };
  const Case cases[] = {
      {Ctrl::FreezeMemory, -1, 0, rgb(30, 38, 45), colLine(), colInk()},
      {Ctrl::FreezeMemory, 0, 0, rgb(22, 28, 34), colLine(), colInk()},   // index differs
      {Ctrl::ClearMemory, -1, 0, rgb(22, 28, 34), colLine(), colInk()},   // kind differs
      {Ctrl::NoElement, -1, 1, rgb(22, 28, 34), rgb(60, 91, 85), colOld()},
      {Ctrl::FreezeMemory, -1, 2, rgb(30, 38, 45), rgb(85, 48, 40), colDanger()},
      {Ctrl::NoElement, -1, 7, rgb(22, 28, 34), colLine(), colInk()},     // unknown kind: normal
  };
  for (const Case& c : cases) {
    st.hoverCtrl = c.hover;
    st.hoverIndex = c.hoverIndex;
    draw::Frame f = frame();
    // The button is FreezeMemory at index −1, so the hover tints it only when both hoverCtrl and
    // hoverIndex match.
    draw::drawBtn(f, {10, 20, 100, 22}, "Go", Ctrl::FreezeMemory, c.kind, -1);
    const auto& recs = vg.records();
    // The first record is the face fill and the second is the border stroke.
    ASSERT_GE(recs.size(), 3u);
    EXPECT_EQ(recs[0].state.fill.inner, c.fill) << static_cast<int>(c.hover) << " kind " << c.kind;
    EXPECT_EQ(recs[1].kind, DrawRecord::Kind::Stroke);
    EXPECT_EQ(recs[1].state.stroke.inner, c.border) << " kind " << c.kind;
    EXPECT_EQ(texts()[0].state.fill.inner, c.ink) << " kind " << c.kind;
    EXPECT_EQ(texts()[0].text, "GO");
    ASSERT_EQ(hits.items.size(), 1u);
    // The hit carries the button's control, index and rect as given.
    EXPECT_EQ(hits.items[0], (Hit{Ctrl::FreezeMemory, -1, {10, 20, 100, 22}, false, 0, 0}));
  }
}

TEST_F(WidgetFixture, TextFieldClampsSelectionAndCaretToTheText) {
  const std::string text = "Cello";
  // w(n) measures the first n characters in the preset-name type, which is how the highlight and
  // caret are placed.
  auto w = [&](int n) { return specWidth(vg, fonts, Type::presetName, text.substr(0, static_cast<size_t>(n))); };
  struct Case { int selStart, selEnd, caret; bool caretVisible; std::optional<std::pair<int, int>> sel; std::optional<int> caretAt; };
  const Case cases[] = {
      {1, 3, 3, true, std::pair{1, 3}, 3},
      {4, 2, 0, true, std::pair{2, 4}, 0},      // ends given backwards
      {-9, 99, 99, true, std::pair{0, 5}, 5},   // both clamped; caret after the last character
      {7, 99, 2, false, std::pair{5, 5}, std::nullopt},  // both beyond: an empty highlight; caret hidden
      {3, 3, 3, true, std::nullopt, 3},         // no selection while a caret is shown
  };
  for (const Case& c : cases) {
    st.fieldText = text;
    st.fieldSelStart = c.selStart;
    st.fieldSelEnd = c.selEnd;
    st.fieldCaret = c.caret;
    st.caretVisible = c.caretVisible;
    draw::Frame f = frame();
    draw::drawField(f, {200, 100, 160, 20}, Ctrl::TextField);
    std::optional<Rect> sel, caret;
    for (const auto& [r, col] : fills()) {
      // The highlight is the only fill in rgba(42, 65, 85, 200), and the caret is the only one in
      // colFresh.
      if (col == rgba(42, 65, 85, 200)) sel = r;
      if (col == colFresh()) caret = r;
    }
    ASSERT_EQ(sel.has_value(), c.sel.has_value()) << c.selStart << ".." << c.selEnd;
    if (c.sel) {
      // Text starts 6 in from the field and the highlight is 3 in from the top and 14 high; for
      // 1..3, x = 206 + w(1) and the width covers "el".
      EXPECT_NEAR(sel->x, 206 + w(c.sel->first), 1e-3f);
      EXPECT_NEAR(sel->w, w(c.sel->second) - w(c.sel->first), 1e-3f);
      EXPECT_EQ(sel->y, 103);
      EXPECT_EQ(sel->h, 14);
    }
    ASSERT_EQ(caret.has_value(), c.caretAt.has_value()) << c.caret;
    if (c.caretAt) {
      EXPECT_EQ(*caret, (Rect{206 + w(*c.caretAt), 103, 1, 14})) << c.caret;
    }
    // The highlight lies under the text; the whole text is drawn, never cut.
    const auto t = texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, text);
    // The text starts at the same 6 px inset that the highlight and caret use.
    EXPECT_EQ(t[0].x, 206);
    ASSERT_EQ(hits.items.size(), 1u);
    EXPECT_EQ(hits.items[0].rect, (Rect{200, 100, 160, 20}));
  }
}

}  // namespace
}  // namespace qlui::testing

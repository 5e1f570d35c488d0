// What the menus show for current, hovered and armed rows, through the recording canvas.
#include <gtest/gtest.h>

#include <optional>

#include "PanelTestSupport.h"
#include "panel/SharedTables.h"

namespace qlui::testing {
namespace {

struct MenuStates : FrameFixture {
  // The last text record of a string (the second of its two draws).
  std::optional<DrawRecord> text(const std::string& s) const {
    std::optional<DrawRecord> out;
    for (const DrawRecord& r : vg.records())
      if (r.kind == DrawRecord::Kind::Text && r.text == s) out = r;
    return out;
  }
  // The colour of a filled rounded rectangle at (x, y) with width w, if one was drawn.
  std::optional<Colour> fillAt(float x, float y, float w) const {
    const auto r = roundedRectAt(vg.records(), DrawRecord::Kind::Fill, x, y, w);
    return r ? std::optional(r->state.fill.inner) : std::nullopt;
  }
};

TEST_F(MenuStates, MemoryRowsCurrentHoveredAndArmedDelete) {
  ASSERT_GE(shared::biographyCount(), 9);
  const Colour teal = rgb(63, 184, 160), idle = rgb(139, 138, 128), hoverFill = rgb(33, 42, 51);
  struct Case { std::string current; int hoverRow, hoverDelete, armed; };
  const Case cases[] = {
      {shared::biographyName(2), 2, -1, -1},   // current and hovered: teal on the fill
      {"Mine", 10, 1, 1},                       // a saved file hovered; its armed delete hovered too
      {"", -1, 0, -1},
  };
  const float l = 362, t = 37;
  for (const Case& c : cases) {
    st = PanelState{};
    st.memoryMenuOpen = true;
    st.memoryName = c.current;
    st.memoryFiles = {"Old take", "Mine"};
    st.memoryHoverRow = c.hoverRow;
    st.memoryHoverDelete = c.hoverDelete;
    st.memoryDeleteArmed = c.armed;
    draw::Frame f = frame();
    draw::drawMemoryMenu(f, {446, 9, 216, 26});
    for (int i = 0; i < 9; ++i) {
      const float y = t + 22 + 22.0f * static_cast<float>(i);
      const auto name = text(shared::biographyName(i));
      ASSERT_TRUE(name) << i;
      const bool current = c.current == shared::biographyName(i), hovered = c.hoverRow == i;
      EXPECT_EQ(name->state.fill.inner, current ? teal : hovered ? colInk() : idle) << c.current << " row " << i;
      EXPECT_EQ(name->x, l + 11);
      EXPECT_EQ(fillAt(l + 5, y + 1, 290), hovered ? std::optional(hoverFill) : std::nullopt) << i;
      const auto sub = text(shared::biographySubtitle(i));
      ASSERT_TRUE(sub) << i;
      EXPECT_EQ(sub->state.fill.inner, rgb(95, 102, 96));
      EXPECT_NEAR(sub->x + specWidth(vg, fonts, Type::chipValue, shared::biographySubtitle(i)), 662 - 11, 1e-3f);
    }
    for (int i = 0; i < 2; ++i) {
      const float y = t + 237 + 22.0f * static_cast<float>(i);
      const auto name = text(st.memoryFiles[static_cast<size_t>(i)]);
      ASSERT_TRUE(name);
      const bool current = c.current == st.memoryFiles[static_cast<size_t>(i)], hovered = c.hoverRow == 9 + i;
      EXPECT_EQ(name->state.fill.inner, current ? teal : hovered ? colInk() : idle) << i;
      EXPECT_EQ(fillAt(l + 5, y + 1, 222), hovered ? std::optional(hoverFill) : std::nullopt) << i;
      const bool armed = c.armed == i;
      EXPECT_EQ(fillAt(l + 229, y + 2, 66), armed ? std::optional(rgba(85, 48, 40, 120)) : std::nullopt) << i;
    }
    // "Sure?" replaces "Delete" on the armed file, hovered or not; the others light up when hovered.
    std::vector<std::pair<std::string, Colour>> labels;
    for (const DrawRecord& r : vg.records())
      if (r.kind == DrawRecord::Kind::Text && (r.text == "DELETE" || r.text == "SURE?")) labels.push_back({r.text, r.state.fill.inner});
    ASSERT_EQ(labels.size(), 4u);  // each drawn twice
    for (int i = 0; i < 2; ++i) {
      const auto& [label, ink] = labels[static_cast<size_t>(2 * i)];
      if (c.armed == i) {
        EXPECT_EQ(label, "SURE?");
        EXPECT_EQ(ink, rgb(201, 80, 63));
      } else {
        EXPECT_EQ(label, "DELETE");
        EXPECT_EQ(ink, c.hoverDelete == i ? colInk() : idle) << i;
      }
    }
    const auto heading = text("YOUR MEMORIES");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->x, l + 8);
  }
}

TEST_F(MenuStates, PresetPillsRowsAndFooterStatus) {
  const Colour pillSel = rgb(33, 42, 51), pillHover = rgb(29, 36, 44);
  struct Case { int category; int hoverCategory; int hoverRow; int hoverAction; std::string preset; bool edited; const char* status; };
  const Case cases[] = {
      {9, 3, 86, 1, "Two", false, "Saved \xC2\xB7 84 factory"},     // user row 1 current and hovered; row 0's delete hovered
      {12, 9, -1, 2, "", true, "No preset \xC2\xB7 84 factory"},     // above 9: Yours; row 1's rename hovered
      {9, -1, 85, -1, "Two", true, "Edited \xC2\xB7 84 factory"},
  };
  for (const Case& c : cases) {
    st = PanelState{};
    st.presetCategory = c.category;
    st.presetHoverCategory = c.hoverCategory;
    st.presetHoverRow = c.hoverRow;
    st.presetHoverAction = c.hoverAction;
    st.presetName = c.preset;
    st.presetEdited = c.edited;
    st.userPresets = {"One", "Two"};
    draw::Frame f = frame();
    draw::drawPresetMenu(f, {300, 345, 168, 22});
    const float x = 300, top = 369;
    for (int i = 0; i < 10; ++i) {
      const float yi = top + 21.0f * static_cast<float>(i);
      const bool sel = i == 9;  // categories 9 and above
      const bool hov = !sel && c.hoverCategory == i;
      EXPECT_EQ(fillAt(x + 5, yi + 6, 116), sel ? std::optional(pillSel) : hov ? std::optional(pillHover) : std::nullopt) << i;
    }
    const auto yours = text("Yours");
    ASSERT_TRUE(yours);
    EXPECT_EQ(yours->state.fill.inner, colOld());
    EXPECT_TRUE(text("2"));  // the Yours pill counts the user presets
    for (int r = 0; r < 2; ++r) {
      const float yr = top + 22.0f * static_cast<float>(r);
      const std::string& name = st.userPresets[static_cast<size_t>(r)];
      const bool hovered = c.hoverRow == 85 + r, current = name == c.preset;
      const auto t = text(name);
      ASSERT_TRUE(t);
      EXPECT_EQ(t->state.fill.inner, current ? colOld() : hovered ? colInk() : colDim()) << name;
      EXPECT_EQ(fillAt(x + 131, yr + 6, 180), hovered ? std::optional(pillSel) : std::nullopt) << name;
    }
    // Rename of row r is hovered at action 2r, Delete at 2r + 1.
    std::vector<Colour> rename, del;
    for (const DrawRecord& rec : vg.records()) {
      if (rec.kind != DrawRecord::Kind::Text) continue;
      if (rec.text == "RENAME") rename.push_back(rec.state.fill.inner);
      if (rec.text == "DELETE") del.push_back(rec.state.fill.inner);
    }
    ASSERT_EQ(rename.size(), 4u);
    ASSERT_EQ(del.size(), 4u);
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(rename[static_cast<size_t>(2 * r)], c.hoverAction == 2 * r ? colInk() : colDim()) << r;
      EXPECT_EQ(del[static_cast<size_t>(2 * r)], c.hoverAction == 2 * r + 1 ? colInk() : colDim()) << r;
    }
    const auto status = text(c.status);
    ASSERT_TRUE(status) << c.status;
    EXPECT_EQ(status->x, x + 8);
  }
  // With no user presets the rows give way to the note, and the pill counts 0.
  st = PanelState{};
  st.presetCategory = 9;
  draw::Frame f = frame();
  draw::drawPresetMenu(f, {300, 345, 168, 22});
  const auto note = text("Nothing saved yet - \"Save as...\" puts it here");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->x, 435);
  EXPECT_TRUE(text("0"));
  EXPECT_FALSE(text("Nothing here"));
}

}  // namespace
}  // namespace qlui::testing

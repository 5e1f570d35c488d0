// Menu placement and sizes, observed through their hits and frames.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"

namespace qlui::testing {
namespace {

// Adds to FrameFixture a lookup for the rectangle of the menu being drawn.
struct MenuFixture : FrameFixture {
  // The menu panel: the first rounded rectangle filled (22, 28, 34).
  Rect panelRect() const {
    // The panel is the first fill whose path is exactly one rounded rectangle with the solid (22,
    // 28, 34) paint. If none is found it returns a default Rect, which then fails the position
    // checks.
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 && r.calls[0].kind == PathCall::RoundedRect &&
          r.state.fill == quillimore::gfx::Paint::solid(rgb(22, 28, 34)))
        return {r.calls[0].a[0], r.calls[0].a[1], r.calls[0].a[2], r.calls[0].a[3]};
    return {};
  }
};

// The 452-wide preset menu opens 2 below its anchor, so 345 + 22 + 2 = 369, and its x is clamped
// so it ends by 948 (600 becomes 496). Its height is the larger of 246 and 22 n + 36, so 12 rows
// give 300. If top + height passes 654, the menu moves up to end at 654, even above the canvas.
TEST_F(MenuFixture, PresetMenuPlacementAndHeight) {
  struct Case { Rect anchor; int userPresets; float x, top, h; };
  const Case cases[] = {
      {{600, 345, 168, 22}, 0, 496, 369, 246},   // clamped so the 452-wide menu ends by 948
      {{300, 345, 168, 22}, 0, 300, 369, 246},
      {{300, 345, 168, 22}, 9, 300, 369, 246},   // nine rows still 246
      {{300, 345, 168, 22}, 12, 300, 654 - 300, 300},  // 12 rows: 300 high, moved up to end at 654
      {{300, 345, 168, 22}, 20, 300, 654 - 476, 476},  // anchor bottom 367: H = 476 ends at 654
      {{100, 10, 168, 22}, 12, 100, 34, 300},    // fits below a high anchor
      {{100, 345, 168, 22}, 40, 100, 654 - 916, 916},  // reaches above the canvas
  };
  for (const Case& c : cases) {
    // The state is reset for each case. presetCategory 9 selects the user presets, so their rows
    // are emitted.
    st = PanelState{};
    st.presetCategory = 9;
    for (int i = 0; i < c.userPresets; ++i) st.userPresets.push_back("P" + std::to_string(i));
    draw::Frame f = frame();
    draw::drawPresetMenu(f, c.anchor);
    ASSERT_FALSE(hits.items.empty());
    EXPECT_EQ(hits.items.front().ctrl, Ctrl::Backdrop);
    const Rect p = panelRect();
    EXPECT_FLOAT_EQ(p.x, c.x) << c.userPresets;
    EXPECT_FLOAT_EQ(p.y, c.top) << c.userPresets;
    EXPECT_FLOAT_EQ(p.h, c.h) << c.userPresets;
    EXPECT_EQ(p.w, 452);
    const auto rows = of(Ctrl::PresetRow);
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.userPresets));
    for (size_t r = 0; r < rows.size(); ++r) {
      // User row r has index 85 + r and is placed 131 in and 5 + 22 r down. In the 12-row case,
      // row 2 is at y = 354 + 49 = 403.
      EXPECT_EQ(rows[r].index, 85 + static_cast<int>(r));
      EXPECT_EQ(rows[r].rect, (Rect{c.x + 131, c.top + 22.0f * static_cast<float>(r) + 5, 180, 22}));
    }
    // Pills: ten categories, 9 = yours.
    const auto pills = of(Ctrl::PresetCategory);
    ASSERT_EQ(pills.size(), 10u);
    // Category pills are 21 high and start 5 below the top, so pill 9 sits 194 down.
    EXPECT_EQ(pills[9].rect, (Rect{c.x + 5, c.top + 21 * 9 + 5, 116, 21}));
    const auto save = of(Ctrl::PresetSaveAs);
    ASSERT_EQ(save.size(), 1u);
    // The Save-as hit sits 22 above the panel's bottom and 366 from its left edge.
    EXPECT_EQ(save[0].rect, (Rect{c.x + 366, c.top + c.h - 22, 78, 18}));
  }
}

TEST_F(MenuFixture, PresetMenuUserRowsRenameFieldAndFooterStatus) {
  st.presetCategory = 12;  // above 9: the user presets
  st.userPresets = {"One", "Two", "Three"};
  st.presetRenameIndex = 1;
  st.fieldKind = PanelState::kRenamePreset;
  st.presetName = "";
  draw::Frame f = frame();
  draw::drawPresetMenu(f, {300, 345, 168, 22});
  // Row 1 is only the field: no row, rename or delete hits for it.
  std::vector<int> rows, renames, deletes;
  for (const Hit& h : hits.items) {
    if (h.ctrl == Ctrl::PresetRow) rows.push_back(h.index);
    if (h.ctrl == Ctrl::PresetRename) renames.push_back(h.index);
    if (h.ctrl == Ctrl::PresetDelete) deletes.push_back(h.index);
  }
  EXPECT_EQ(rows, (std::vector<int>{85, 87}));
  EXPECT_EQ(renames, (std::vector<int>{0, 2}));
  EXPECT_EQ(deletes, (std::vector<int>{0, 2}));
  ASSERT_EQ(of(Ctrl::TextField).size(), 1u);
  // The rename field sits at 300 + 131 = 431, and at row 1's y (369 + 22) plus 6.
  EXPECT_EQ(of(Ctrl::TextField)[0].rect, (Rect{431, 369 + 22 + 6, 316, 20}));
  bool status = false;
  for (const auto& r : vg.records())
    if (r.kind == DrawRecord::Kind::Text && r.text == "No preset \xC2\xB7 84 factory") status = true;
  EXPECT_TRUE(status);

  // Saving under a new name: the field replaces "Save as...".
  st.savingPreset = true;
  st.fieldKind = PanelState::kSavePresetAs;
  st.userPresets.clear();
  draw::Frame g = frame();
  draw::drawPresetMenu(g, {300, 345, 168, 22});
  EXPECT_TRUE(of(Ctrl::PresetSaveAs).empty());
  ASSERT_EQ(of(Ctrl::TextField).size(), 1u);
  EXPECT_EQ(of(Ctrl::TextField)[0].rect, (Rect{544, 369 + 246 - 23, 200, 20}));
}

// The memory menu is 300 wide and right-aligned to the picker's right edge at 662, so x = 362. Its
// height is 290 for zero or one file, plus 22 for each further file, so 15 files give 598. It sits
// at 37, two below the picker; when 37 + height passes 654 it moves up to end at 654, so 16 files
// give a top of 34.
TEST_F(MenuFixture, MemoryMenuHeightAndUpwardMove) {
  struct Case { int files; float h; bool movedUp; bool aboveCanvas; };
  const Case cases[] = {
      {0, 290, false, false},  // as tall as with one file
      {1, 290, false, false},
      {15, 598, false, false},
      {16, 620, true, false},  // no longer fits below the picker: ends at 654
      {19, 686, true, true},   // top above the canvas; neither scrolled nor clipped
  };
  for (const Case& c : cases) {
    st = PanelState{};
    for (int i = 0; i < c.files; ++i) st.memoryFiles.push_back("M" + std::to_string(i));
    draw::Frame f = frame();
    draw::drawMemoryMenu(f, {446, 9, 216, 26});
    const Rect p = panelRect();
    const float h = c.h;
    EXPECT_FLOAT_EQ(p.h, h) << c.files;
    EXPECT_FLOAT_EQ(p.x, 362);
    EXPECT_FLOAT_EQ(p.y, c.movedUp ? 654 - h : 37) << c.files;
    EXPECT_EQ(p.y < 0, c.aboveCanvas) << c.files;
    EXPECT_EQ(hits.items.front().ctrl, Ctrl::Backdrop);
    const auto save = of(Ctrl::MemorySaveAs);
    ASSERT_EQ(save.size(), 1u);
    EXPECT_FLOAT_EQ(save[0].rect.y, p.y + h - 22);
    const auto del = of(Ctrl::MemoryDelete);
    ASSERT_EQ(del.size(), static_cast<size_t>(c.files));
    for (size_t i = 0; i < del.size(); ++i)
      EXPECT_EQ(del[i].rect, (Rect{362 + 229, p.y + 237 + 22.0f * static_cast<float>(i) + 2, 66, 18}));
  }
}

TEST_F(MenuFixture, MemoryMenuNamingFieldAndRightEdgeClamp) {
  st.namingMemory = true;
  st.fieldKind = PanelState::kSaveMemoryAs;
  draw::Frame f = frame();
  // The naming field is 180 wide, ends 8 inside the clamped right edge, and sits 23 above the
  // bottom of the 290-high panel.
  draw::drawMemoryMenu(f, {800, 9, 216, 26});  // right edge 1016 > 954: spans 654..954
  EXPECT_FLOAT_EQ(panelRect().x, 654);
  EXPECT_TRUE(of(Ctrl::MemorySaveAs).empty());
  ASSERT_EQ(of(Ctrl::TextField).size(), 1u);
  EXPECT_EQ(of(Ctrl::TextField)[0].rect, (Rect{954 - 188, 37 + 290 - 23, 180, 20}));
}

// The 150 × 230 body menu opens 2 below its box (300 + 24 + 2 = 326). If the box bottom plus 232
// passes 654, it moves up to end at 654, so 516 gives 424. Its x is clamped to 954 - 150 = 804.
TEST_F(MenuFixture, BodyMenuFlipsAtTheCanvasEdges) {
  struct Case { Rect box; float x, y; };
  const Case cases[] = {
      {{100, 516, 96, 24}, 100, 424},      // 516 + 24 + 232 > 654: moved up, over its box
      {{100, 300, 96, 24}, 100, 326},
      {{820, 300, 96, 24}, 804, 326},      // 820 + 150 > 954
      {{804, 300, 96, 24}, 804, 326},
  };
  for (const Case& c : cases) {
    draw::Frame f = frame();
    draw::drawBodyMenu(f, c.box);
    const Rect p = panelRect();
    EXPECT_EQ(p, (Rect{c.x, c.y, 150, 230})) << c.box.x << "," << c.box.y;
    EXPECT_EQ(hits.items.front().ctrl, Ctrl::Backdrop);
  }
}

}  // namespace
}  // namespace qlui::testing

// The panel over the real tables: factory presets, bodies, shipped memories and the six languages.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "editor/fixtures/PanelFixtures.h"
#include "panel/SharedTables.h"
#include "panel/texts/LocalisedTexts.h"
#include "plugin/ParamId.h"

namespace qlui::testing {
namespace {


// For each category it opens the preset menu and checks four things: how many PresetRow hits
// appear, their order, the category of each row's table entry, and a "PC n" label for each.
TEST(PresetMenuRows, FactoryCategoriesListTheirRowsWithProgramNumbers) {
  struct Case { int category; size_t rows; float height; };
  const Case cases[] = {
      {0, 1, 246},     // "Init" only
      {-5, 1, 246},    // a negative category shows the Init rows
      {1, 12, 300},    // Keys: 12 rows
      {6, 7, 246},     // Percussion
      {7, 14, 344},    // Textures
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s = *fixtures::make("default");
    s.presetMenuOpen = true;
    s.presetCategory = c.category;
    r.draw(s);
    const auto rows = r.hitsOf(Ctrl::PresetRow);
    ASSERT_EQ(rows.size(), c.rows) << c.category;
    // Strictly increasing indices mean the rows follow table order with no repeats.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i].index, rows[i - 1].index);
    for (const Hit& h : rows) {
      // Categories other than 1, 6 and 7, including -5, expect "Init".
      EXPECT_STREQ(shared::factoryPresetCategory(h.index), c.category == 1 ? "Keys" : c.category == 6 ? "Percussion"
                                                           : c.category == 7 ? "Textures" : "Init");
      // The label is built from the hit's index, so the row index doubles as the program number.
      EXPECT_TRUE(r.drewText("PC " + std::to_string(h.index)));
    }
    // The pill counts add up to the whole table plus the (empty) user list.
    int total = 0;
    // Counts the table entries whose category is one of the nine names. Each entry matches at most
    // one name, so 85 means every one of the 85 entries falls under these nine. The count does not
    // depend on the case.
    for (int i = 0; i < 9; ++i)
      for (int k = 0; k < shared::factoryPresetCount(); ++k)
        if (std::string(shared::factoryPresetCategory(k)) ==
            std::string(i == 0 ? "Init" : i == 1 ? "Keys" : i == 2 ? "Bass" : i == 3 ? "Pads" : i == 4 ? "Leads"
                        : i == 5 ? "Plucked & struck" : i == 6 ? "Percussion" : i == 7 ? "Textures" : "Machines"))
          ++total;
    EXPECT_EQ(total, 85);
  }
  // The current preset's row is teal without a fill.
  Recorded r;
  PanelState s = *fixtures::make("default");
  s.presetMenuOpen = true;
  s.presetCategory = 0;
  r.draw(s);
  // The last record that drew "Init" is taken as the current row. Its fill must be plain colOld.
  const auto init = r.texts("Init");
  ASSERT_FALSE(init.empty());
  EXPECT_EQ(init.back().state.fill, quillimore::gfx::Paint::solid(colOld()));
}

TEST(BodyMenuRows, ElevenBodiesWithDosesAndTheCurrentOneMarked) {
  // One body in range, one below and one above, so current clamps to 0..10. For example, -4 gives
  // 0 and 99 gives 10.
  for (int body : {3, -4, 99}) {
    Recorded r;
    PanelState s = *fixtures::make("default");
    s.bodyMenuOpen = true;
    s.body = body;
    r.draw(s);
    const auto rows = r.hitsOf(Ctrl::BodyRow);
    ASSERT_EQ(rows.size(), 11u);
    const int current = body < 0 ? 0 : body > 10 ? 10 : body;
    for (int i = 0; i < 11; ++i) {
      // Row i carries index i, so the rows come in body order.
      EXPECT_EQ(rows[static_cast<size_t>(i)].index, i);
      const auto name = r.texts(shared::bodyName(i));
      ASSERT_FALSE(name.empty()) << i;
      // Only the current body's name is filled with colOld.
      EXPECT_EQ(name.back().state.fill == quillimore::gfx::Paint::solid(colOld()), i == current) << body << " row " << i;
      char dose[16];
      // The expected label is a fixed two-byte prefix followed by the dose to two decimals.
      std::snprintf(dose, sizeof dose, "\xC3\x97%.2f", shared::bodyDose(i));
      EXPECT_TRUE(r.drewText(dose));
    }
  }
}

TEST(MemoryMenuRows, NineShippedMemoriesAndUntouchedIsCurrentByDefault) {
  Recorded r;
  PanelState s;
  s.memoryMenuOpen = true;
  r.draw(s);
  const auto rows = r.hitsOf(Ctrl::MemoryRow);
  ASSERT_EQ(rows.size(), 9u);
  // The first row sits one 22-unit row below y 37 and is 290 wide.
  EXPECT_EQ(rows[0].rect, (Rect{367, 37 + 22, 290, 22}));
  ASSERT_STREQ(shared::biographyName(0), "Untouched");
  const auto untouched = r.texts("Untouched");
  // Each text is drawn twice, so the picker and the menu row give at least four records.
  ASSERT_GE(untouched.size(), 4u);  // the picker and the menu row
  // rgb(63, 184, 160) is the colOld teal, which marks the current memory.
  EXPECT_EQ(untouched.back().state.fill, quillimore::gfx::Paint::solid(rgb(63, 184, 160)));
  EXPECT_TRUE(r.drewText("Nothing saved yet - and every load leaves a Backup here"));
}

TEST(Languages, FrenchCaptionButtonsAndWelcomeHeight) {
  // The y of the second TourButton hit depends on how many lines the welcome text wrapped to.
  auto welcomeHeight = [](int lang, Recorded& r) {
    PanelState s = *fixtures::make("welcome-en");
    s.language = lang;
    r.draw(s);
    const auto take = r.hitsOf(Ctrl::TourButton);
    EXPECT_EQ(take.size(), 3u);
    return take[1].rect.y;  // the button row follows the wrapped text
  };
  Recorded en, fr, bad;
  // Language 42 is outside the table.
  const float yEn = welcomeHeight(0, en), yFr = welcomeHeight(1, fr), yBad = welcomeHeight(42, bad);
  EXPECT_NE(yEn, yFr);
  EXPECT_EQ(yEn, yBad);  // an unknown language reads English
  EXPECT_TRUE(en.drewText("TAKE THE TOUR"));
  EXPECT_FALSE(fr.drewText("TAKE THE TOUR"));
  // The French strings come from the tables, uppercased the way the caption styles draw them.
  EXPECT_TRUE(fr.drewText(upperAscii(qlui::tourButton(1, 1))));
  EXPECT_TRUE(fr.drewText(upperAscii(qlui::hintText(1, 34))));  // the keyboard caption in French
  EXPECT_FALSE(fr.drewText("THE INTERVAL IS WHAT GETS CARVED"));
  EXPECT_TRUE(bad.drewText("THE INTERVAL IS WHAT GETS CARVED"));
}

TEST(TourCardPlacement, CentredWithoutPointerWhenNothingFits) {
  RecordingCanvas vg;
  const PanelFonts fonts = loadEmbeddedFonts(vg);
  HitMap hits;
  PanelState st;
  st.tourVisible = true;
  st.tourStep = 3;
  vg.beginFrame(960, 660);
  draw::Frame f{vg, fonts, st, hits};
  // A target reaching far above the canvas with its centre at y = 40: no place fits.
  draw::drawTour(f, {100, -600, 50, 1280});
  const Hit& cross = hits.items.back();
  ASSERT_EQ(cross.index, 6);
  // The card origin is recovered from the cross's fixed offsets. x = 320 is (960 − 320) / 2, which
  // centres a card 320 wide.
  const float x = cross.rect.x - 296, y = cross.rect.y - 6;
  EXPECT_FLOAT_EQ(x, 320);
  float h = 0;
  int triangles = 0;
  for (const auto& r : vg.records()) {
    // A single rounded rectangle 320 wide is the card fill. Its fourth argument is the height.
    if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 && r.calls[0].kind == PathCall::RoundedRect && r.calls[0].a[2] == 320)
      h = r.calls[0].a[3];
    // A four-call fill starting with MoveTo is counted as a pointer triangle. None may appear.
    if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 4 && r.calls[0].kind == PathCall::MoveTo) ++triangles;
  }
  EXPECT_FLOAT_EQ(y, (660 - h) / 2);
  EXPECT_EQ(triangles, 0);
}

}  // namespace
}  // namespace qlui::testing

// KeyCaptionFrameTest.cpp - the keyboard caption, drawn in each language in a real frame, is that
// language's four pieces and starts inside the strip.
#include <gtest/gtest.h>

#include <string>

#include "editor/fixtures/PanelFixtures.h"
#include "gfx/RecordingCanvas.h"
#include "panel/QuillimorePanel.h"
#include "panel/TextStyle.h"
#include "panel/texts/LocalisedTexts.h"

namespace {

namespace gfx = quillimore::gfx;

TEST(KeyCaptionFrame, EachLanguageDrawsItsOwnPiecesInsideTheStrip) {
  gfx::RecordingCanvas vg;
  const qlui::PanelFonts fonts = qlui::loadEmbeddedFonts(vg);
  qlui::HitMap hits;
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    qlui::PanelState s = *qlui::fixtures::make("default");
    s.language = l;
    vg.beginFrame(960, 660);
    qlui::drawPanel(vg, fonts, s, &hits);
    float first = -1, lastEnd = 0;
    for (int32_t k = 0; k < qlui::kKeyCaptionPieces; ++k) {
      const std::string piece = qlui::upperAscii(qlui::hintText(l, qlui::kKeyCaptionFirst + k));
      bool drawn = false;
      for (const gfx::DrawRecord& r : vg.records()) {
        if (r.kind != gfx::DrawRecord::Kind::Text || r.text != piece) continue;
        drawn = true;
        if (k == 0) first = r.x;
        lastEnd = r.x + qlui::specWidth(vg, fonts, qlui::Type::knobZone, piece);
      }
      EXPECT_TRUE(drawn) << "language " << l << " piece " << k << ": " << piece;
    }
    EXPECT_GE(first, 12.0f) << "language " << l;
    EXPECT_LE(lastEnd, 949.0f) << "language " << l;  // right-aligned at 948, plus the last spacing
  }
}

}  // namespace

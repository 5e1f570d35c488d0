// Test support: draws a panel frame through the recording canvas and queries what was drawn.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/RecordingCanvas.h"
#include "panel/PanelDraw.h"
#include "panel/QuillimorePanel.h"

namespace qlui::testing {

using quillimore::gfx::DrawRecord;
using quillimore::gfx::PathCall;
using quillimore::gfx::RecordingCanvas;
using Ctrl = PanelState::Ctrl;
using Rect = Layout960::Rect;

struct Recorded {
  RecordingCanvas vg;
  PanelFonts fonts;
  HitMap hits;
  Recorded() { fonts = loadEmbeddedFonts(vg); }

  void draw(const PanelState& s) {
    vg.beginFrame(960, 660);
    drawPanel(vg, fonts, s, &hits);
  }
  std::vector<Hit> hitsOf(Ctrl c) const {
    std::vector<Hit> out;
    for (const Hit& h : hits.items)
      if (h.ctrl == c) out.push_back(h);
    return out;
  }
  // Text records of one string (each text is drawn twice).
  std::vector<DrawRecord> texts(const std::string& s) const {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : vg.records())
      if (r.kind == DrawRecord::Kind::Text && r.text == s) out.push_back(r);
    return out;
  }
  bool drewText(const std::string& s) const { return !texts(s).empty(); }
};

inline bool near(float a, float b, float tol = 1e-3f) { return std::fabs(a - b) <= tol; }

}  // namespace qlui::testing

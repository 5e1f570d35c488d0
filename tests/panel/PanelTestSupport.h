// Test support: draws a panel frame through the recording canvas and queries what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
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

// Every text drawn, in order (each text is drawn twice).
inline std::vector<DrawRecord> textRecords(const RecordingCanvas& vg) {
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : vg.records())
    if (r.kind == DrawRecord::Kind::Text) out.push_back(r);
  return out;
}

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

// Draws single routines of the panel (one widget, one menu, one card) into a recording canvas.
struct FrameFixture : ::testing::Test {
  RecordingCanvas vg;
  PanelFonts fonts;
  HitMap hits;
  PanelState st;
  void SetUp() override { fonts = loadEmbeddedFonts(vg); }
  // A new frame: the records and the hits start empty.
  draw::Frame frame() {
    hits.items.clear();
    vg.beginFrame(960, 660);
    return draw::Frame{vg, fonts, st, hits};
  }
  std::vector<Hit> of(Ctrl c) const {
    std::vector<Hit> out;
    for (const Hit& h : hits.items)
      if (h.ctrl == c) out.push_back(h);
    return out;
  }
};

// The first fill or stroke whose path is one rounded rectangle at (x, y) with width w.
inline std::optional<DrawRecord> roundedRectAt(const std::vector<DrawRecord>& records, DrawRecord::Kind kind, float x,
                                               float y, float w) {
  for (const DrawRecord& r : records)
    if (r.kind == kind && r.calls.size() == 1 && r.calls[0].kind == PathCall::RoundedRect && near(r.calls[0].a[0], x) &&
        near(r.calls[0].a[1], y) && near(r.calls[0].a[2], w))
      return r;
  return std::nullopt;
}

}  // namespace qlui::testing

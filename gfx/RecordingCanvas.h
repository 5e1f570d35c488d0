// RecordingCanvas: a Canvas that draws nothing and logs every fill, stroke, text and state change
// with the state in force, for tests of drawing rules. Text is measured with the real fonts.
#pragma once

#include <string>
#include <vector>

#include "gfx/Canvas.h"

namespace quillimore::gfx {

struct DrawRecord {
  enum class Kind { Fill, Stroke, Text, Save, Restore, Scissor };
  Kind kind;
  CanvasState state;             // the state in force (paints in device space)
  std::vector<PathCall> calls;   // Fill, Stroke: the calls that built the path
  std::string text;              // Text: the string
  float x = 0, y = 0;            // Text: the pen position after alignment (canvas units, baseline)
};

class RecordingCanvas final : public Canvas {
 public:
  const std::vector<DrawRecord>& records() const { return records_; }
  void clearRecords() { records_.clear(); }

  void beginFrame(float width, float height, float pixelRatio = 1) override {
    Canvas::beginFrame(width, height, pixelRatio);
    records_.clear();
  }

 protected:
  void renderFill(const DevicePath&, const CanvasState& st) override { push(DrawRecord::Kind::Fill, st); }
  void renderStroke(const DevicePath&, const CanvasState& st) override { push(DrawRecord::Kind::Stroke, st); }
  void renderText(const GlyphRun&, const CanvasState& st, float x, float y, std::string_view s) override {
    DrawRecord r{DrawRecord::Kind::Text, st, {}, std::string(s), x, y};
    records_.push_back(std::move(r));
  }
  void onSave() override { push(DrawRecord::Kind::Save, state(), false); }
  void onRestore() override { push(DrawRecord::Kind::Restore, state(), false); }
  void onScissor() override { push(DrawRecord::Kind::Scissor, state(), false); }

 private:
  void push(DrawRecord::Kind k, const CanvasState& st, bool withPath = true) {
    DrawRecord r{k, st, {}, {}, 0, 0};
    if (withPath) r.calls = pathCalls();
    records_.push_back(std::move(r));
  }
  std::vector<DrawRecord> records_;
};

}  // namespace quillimore::gfx

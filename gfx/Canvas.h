// Canvas: our immediate-mode vector-graphics layer, the calls the panel draws with.
//
// The semantics follow the usual immediate-mode 2-D kit the panel was designed on:
// - drawing state (paints, stroke width, caps, joins, font, size, spacing, alignment, transform,
//   scissor) persists from one path to the next until it is changed or restored;
// - fill() and stroke() leave the path in place: a shape may be filled and then stroked;
// - a font size is the height from descender to ascender, not the em size;
// - text is measured with unhinted, unrounded advances in canvas units, so layout does not move
//   with the window scale.
// Backends (CairoCanvas, RecordingCanvas) receive finished paths in device space with the state
// that paints them. [editor-thread]: a canvas is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Color.h"
#include "gfx/FontLibrary.h"
#include "gfx/Paint.h"

namespace quillimore::gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
// Arc directions on screen (y down): counter-clockwise = 1, as the panel's arrows ask for.
enum class ArcDir { Ccw = 1, Cw = 2 };

// Text alignment flags; the panel only uses kAlignLeft | kAlignMiddle.
enum : int {
  kAlignLeft = 1,
  kAlignCenter = 2,
  kAlignRight = 4,
  kAlignTop = 8,
  kAlignMiddle = 16,
  kAlignBottom = 32,
  kAlignBaseline = 64,
};

// Scale-and-translate transform (no rotation or skew is ever asked for): p' = s * p + t.
struct Xform {
  float sx = 1, sy = 1, tx = 0, ty = 0;
  float x(float px) const { return sx * px + tx; }
  float y(float py) const { return sy * py + ty; }
  float averageScale() const;
  friend bool operator==(const Xform&, const Xform&) = default;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct CanvasState {
  Paint fill = Paint::solid({1, 1, 1, 1});
  Paint stroke = Paint::solid({0, 0, 0, 1});
  float strokeWidth = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  int font = 0;
  float fontSize = 16;
  float letterSpacing = 0;
  int align = kAlignLeft | kAlignBaseline;
  Xform xform;
  bool scissored = false;
  Rect scissor;  // device space, valid while scissored
  bool still = false;  // see Canvas::stillDrawing
};

// A path in device space, the form the backends draw.
struct DevicePath {
  enum Op : uint8_t { Move, Line, Cubic, Close };
  std::vector<Op> ops;
  std::vector<float> pts;  // 2 floats per Move/Line, 6 per Cubic
  void clear() { ops.clear(); pts.clear(); }
  bool empty() const { return ops.empty(); }
};

// The calls that built the current path, as the caller made them (canvas units, before the
// transform); kept for the recording backend and for tests.
struct PathCall {
  enum Kind : uint8_t { MoveTo, LineTo, QuadTo, BezierTo, Arc, Circle, Rect, RoundedRect, Close };
  Kind kind;
  float a[7];
};

// Glyphs of one text draw, positions in device space (baseline origin).
struct GlyphRun {
  const FontFace* face = nullptr;
  float emDevice = 0;  // em size in device pixels
  std::vector<uint32_t> glyphs;
  std::vector<float> xy;
};

class Canvas {
 public:
  Canvas() = default;
  virtual ~Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Frame. beginFrame resets the state to its defaults and sets the device pixel ratio.
  virtual void beginFrame(float width, float height, float pixelRatio = 1);
  virtual void endFrame() {}

  // State stack.
  void save();
  void restore();
  void translate(float x, float y);
  void scale(float x, float y);
  // Clip to a rectangle, intersected with any clip in force (axis aligned, under the transform).
  void intersectScissor(float x, float y, float w, float h);
  void resetScissor();
  // Marks the drawing that follows as still (backgrounds, frames, labels: what stays the same
  // from one frame to the next) or live. A backend may keep still drawing in a cached layer and
  // paint only the live drawing over it; the pixels come out the same either way. Part of the
  // state: save and restore keep it, a new frame starts live.
  void stillDrawing(bool still) { st().still = still; }

  // Paths.
  void beginPath();
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void quadTo(float cx, float cy, float x, float y);
  void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  // Arc around (cx, cy), angles in radians on screen. When the path already holds something, a
  // line joins its current point to the arc's start.
  void arc(float cx, float cy, float r, float a0, float a1, ArcDir dir);
  void circle(float cx, float cy, float r);
  void rect(float x, float y, float w, float h);
  // Radius clamped to half the smaller side; below 0.1 this is a plain rectangle.
  void roundedRect(float x, float y, float w, float h, float r);
  void closePath();

  // Paint.
  void fillColor(Color c);
  void strokeColor(Color c);
  void fillPaint(const Paint& p);
  void strokePaint(const Paint& p);
  void strokeWidth(float w);
  void lineCap(LineCap c);
  void lineJoin(LineJoin j);
  static Paint linearGradient(float sx, float sy, float ex, float ey, Color inner, Color outer);
  static Paint radialGradient(float cx, float cy, float innerR, float outerR, Color inner, Color outer);
  void fill();
  void stroke();

  // Text.
  int createFontMem(std::string_view name, const uint8_t* data, size_t size);
  int findFont(std::string_view name) const { return fonts_.find(name); }
  void fontFaceId(int id);
  void fontSize(float size);
  void textLetterSpacing(float spacing);
  void textAlign(int align);
  // Draws text at (x, y) by the current alignment; returns the x where the next text would start.
  // A face id of -1 (or any unknown id) draws nothing.
  float text(float x, float y, std::string_view s);
  // Advance of the text laid out from x (canvas units, spacing after every glyph included); the
  // bounds, when asked, are the advance box from descender to ascender. 0 for an unknown face.
  float textBounds(float x, float y, std::string_view s, float* bounds = nullptr);

  const CanvasState& state() const { return states_.back(); }
  const FontLibrary& fonts() const { return fonts_; }

 protected:
  // Backend hooks. The path is in device space; the state is the one in force.
  virtual void renderFill(const DevicePath& path, const CanvasState& st) = 0;
  virtual void renderStroke(const DevicePath& path, const CanvasState& st) = 0;
  virtual void renderText(const GlyphRun& run, const CanvasState& st, float x, float y, std::string_view s) = 0;
  // Notifications for the recording backend.
  virtual void onSave() {}
  virtual void onRestore() {}
  virtual void onScissor() {}

  const std::vector<PathCall>& pathCalls() const { return calls_; }
  float pixelRatio() const { return pixelRatio_; }

 private:
  CanvasState& st() { return states_.back(); }
  // Adds a Move or Line point, transformed to device space.
  void devPoint(DevicePath::Op op, float x, float y);
  void devMove(float x, float y) { devPoint(DevicePath::Move, x, y); }
  void devLine(float x, float y) { devPoint(DevicePath::Line, x, y); }
  void devCubic(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void note(PathCall::Kind k, std::initializer_list<float> args);
  Paint toDevice(const Paint& p) const;

  std::vector<CanvasState> states_{CanvasState{}};
  DevicePath path_;
  std::vector<PathCall> calls_;
  float curX_ = 0, curY_ = 0;  // current point, canvas units
  float pixelRatio_ = 1;
  FontLibrary fonts_;
  GlyphRun run_;
};

}  // namespace quillimore::gfx

// CairoCanvas: Canvas backend over a Cairo image surface, text through Cairo's FreeType faces.
#include "gfx/CairoCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillimore::gfx {

CairoCanvas::CairoCanvas() = default;

CairoCanvas::~CairoCanvas() {
  if (layerCr_) cairo_destroy(layerCr_);
  if (layer_) cairo_surface_destroy(layer_);
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
  for (GradientImage& g : gradients_) cairo_surface_destroy(g.image);
}

void CairoCanvas::ensureSurface(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (surface_ && w == width_ && h == height_) return;
  prevValid_ = false;  // a new buffer holds no frame
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surface_);
  width_ = w;
  height_ = h;
  stale_.reset(w, h);
}

void CairoCanvas::beginFrame(float width, float height, float pixelRatio) {
  if (pending_) flush();  // the last frame was never ended; it still reaches the buffer
  Canvas::beginFrame(width, height, pixelRatio);
  const float r = pixelRatio > 0 ? pixelRatio : 1;
  // The small epsilon keeps 960 × 1.0000001 from turning into 961 pixels.
  const float pw = std::isfinite(width * r) ? std::clamp(width * r, 1.0f, 16384.0f) : 1.0f;
  const float ph = std::isfinite(height * r) ? std::clamp(height * r, 1.0f, 16384.0f) : 1.0f;
  ensureSurface(static_cast<int>(std::ceil(pw - 1e-3f)), static_cast<int>(std::ceil(ph - 1e-3f)));
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {  // never expected; recover rather than stay blank
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    prevValid_ = false;
    stale_.addAll();
  }
  cairo_reset_clip(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  // Speed at high window scales: curves flattened to a quarter pixel and the faster path
  // rasteriser cut the busiest frame by about a third; the difference is not visible at these
  // sizes. Glyphs keep their own grey anti-aliasing (GlyphCache).
  cairo_set_tolerance(cr_, 0.25);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_FAST);
  frame_.reset(width_, height_);
  pending_ = true;
}

void CairoCanvas::endFrame() {
  if (pending_) flush();
  if (surface_) cairo_surface_flush(surface_);
}

void CairoCanvas::clear(Color c) {
  if (!cr_) return;
  if (!pending_) {  // outside a frame: straight to the buffer, which then holds no known frame
    prevValid_ = false;
    stale_.addAll();
    frame_.reset(width_, height_);
    frame_.addClear(c);
    drawOp(frame_, 0);
    return;
  }
  frame_.addClear(c);
}

int CairoCanvas::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_) : 0; }

const uint8_t* CairoCanvas::pixels() const {
  return surface_ ? cairo_image_surface_get_data(surface_) : nullptr;
}

Color CairoCanvas::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  cairo_surface_flush(surface_);
  const uint8_t* p = pixels() + static_cast<size_t>(y) * static_cast<size_t>(stride()) + static_cast<size_t>(x) * 4;
  uint32_t word = 0;
  std::copy(p, p + 4, reinterpret_cast<uint8_t*>(&word));
  const float a = static_cast<float>((word >> 24) & 0xFF);
  if (a == 0) return {0, 0, 0, 0};
  // Stored premultiplied; hand back straight alpha in 0..1.
  return {static_cast<float>((word >> 16) & 0xFF) / a, static_cast<float>((word >> 8) & 0xFF) / a,
          static_cast<float>(word & 0xFF) / a, a / 255.0f};
}

bool CairoCanvas::writePng(const std::string& path) const {
  if (!surface_) return false;
  cairo_surface_flush(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

namespace {
float unit(float v) { return v >= 0 && v <= 1 ? v : (v > 1 ? 1.0f : 0.0f); }  // NaN → 0
bool finite(float v) { return std::isfinite(v); }
bool finitePath(const DevicePath& path) {
  for (float v : path.pts)
    if (!finite(v)) return false;
  return true;
}
}  // namespace

// A single non-finite coordinate would put the Cairo context into a permanent error state and
// blank every later frame, so drawings that carry one are dropped here instead.
bool CairoCanvas::usable(const DevicePath* path, const CanvasState& st, const Paint& p) {
  if (!cr_) return false;
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
  if (path && !finitePath(*path)) return false;
  if (st.scissored && !(finite(st.scissor.x) && finite(st.scissor.y) && finite(st.scissor.w) && finite(st.scissor.h)))
    return false;
  if (p.kind != Paint::Kind::Solid &&
      !(finite(p.x0) && finite(p.y0) && finite(p.x1) && finite(p.y1) && finite(p.r0) && finite(p.r1)))
    return false;
  return true;
}

void CairoCanvas::replay(const DevicePath::Op* ops, size_t count, const float* p) { replayOn(cr_, ops, count, p); }

void CairoCanvas::replayOn(cairo_t* cr, const DevicePath::Op* ops, size_t count, const float* p) {
  cairo_new_path(cr);
  for (size_t i = 0; i < count; ++i) {
    switch (ops[i]) {
      case DevicePath::Move: cairo_move_to(cr, p[0], p[1]); p += 2; break;
      case DevicePath::Line: cairo_line_to(cr, p[0], p[1]); p += 2; break;
      case DevicePath::Cubic: cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]); p += 6; break;
      case DevicePath::Close: cairo_close_path(cr); break;
    }
  }
}

namespace {
// Above this many pixels a gradient fill goes straight to the buffer rather than through a mask
// of its own (a full-window wash would otherwise keep a mask as large as the window).
constexpr long long kLargestFillMask = 1 << 18;
}  // namespace

// Cairo paints a gradient fill a span at a time, and each span costs a full pixman set-up, which
// on a small shape weighs more than its pixels. Rasterised first into a coverage mask of its own
// (the same scan conversion, so the same coverage) and painted through that mask in one call, it
// gives the same bytes for a fraction of the work, as long as the colour of a pixel does not
// depend on where the call painting it starts: so for radial ramps (pixman works them out in
// exact integer steps) and vertical ones (one colour a row), not for slanted linear ramps, whose
// steps are rounded from each call's first pixel. A clip that cuts the drawing would be applied
// differently, so such a fill keeps the direct way too.
bool CairoCanvas::fillThroughMask(const DrawList& list, const DrawOp& op) {
  const PixelBox& b = op.box;
  const Paint& p = op.paint;
  if (!(p.kind == Paint::Kind::Radial || (p.kind == Paint::Kind::Linear && p.x0 == p.x1))) return false;
  if (b.empty() || b.area() > kLargestFillMask) return false;
  if (op.scissored && !(op.scissor.x <= static_cast<float>(b.x0) && op.scissor.y <= static_cast<float>(b.y0) &&
                        op.scissor.x + op.scissor.w >= static_cast<float>(b.x1) &&
                        op.scissor.y + op.scissor.h >= static_cast<float>(b.y1)))
    return false;
  const int w = b.x1 - b.x0, h = b.y1 - b.y0;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  fillMask_.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  cairo_surface_t* mask = cairo_image_surface_create_for_data(fillMask_.data(), CAIRO_FORMAT_A8, w, h, stride);
  cairo_t* mc = cairo_create(mask);
  cairo_set_tolerance(mc, 0.25);
  cairo_set_antialias(mc, CAIRO_ANTIALIAS_FAST);
  cairo_set_fill_rule(mc, CAIRO_FILL_RULE_WINDING);
  cairo_translate(mc, -b.x0, -b.y0);  // whole pixels: the scan conversion lands on the same grid
  replayOn(mc, list.pathOps(op), op.pathCount, list.points(op));
  cairo_fill(mc);
  const bool drawn = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(mc);
  cairo_surface_flush(mask);
  if (drawn) {
    if (!setSharedSource(op.paint)) setSource(op.paint);
    cairo_mask_surface(cr_, mask, b.x0, b.y0);
  }
  cairo_surface_destroy(mask);
  return drawn;
}

void CairoCanvas::setSource(const Paint& p) {
  if (p.kind == Paint::Kind::Solid) {
    cairo_set_source_rgba(cr_, unit(p.inner.r), unit(p.inner.g), unit(p.inner.b), unit(p.inner.a));
    return;
  }
  cairo_pattern_t* pat = p.kind == Paint::Kind::Linear
                             ? cairo_pattern_create_linear(p.x0, p.y0, p.x1, p.y1)
                             : cairo_pattern_create_radial(p.x0, p.y0, p.r0, p.x1, p.y1, p.r1);
  cairo_pattern_add_color_stop_rgba(pat, 0, unit(p.inner.r), unit(p.inner.g), unit(p.inner.b), unit(p.inner.a));
  cairo_pattern_add_color_stop_rgba(pat, 1, unit(p.outer.r), unit(p.outer.g), unit(p.outer.b), unit(p.outer.a));
  // Colours stay at the end colours beyond the ramp.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_set_source(cr_, pat);
  cairo_pattern_destroy(pat);
}

void CairoCanvas::beginClip(const DrawOp& op) {
  if (!op.scissored) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, op.scissor.x, op.scissor.y, op.scissor.w, op.scissor.h);
  cairo_clip(cr_);
}

void CairoCanvas::endClip(const DrawOp& op) {
  if (op.scissored) cairo_restore(cr_);
}

void CairoCanvas::renderFill(const DevicePath& path, const CanvasState& st) {
  if (!usable(&path, st, st.fill)) return;
  frame_.addFill(path, st);
}

void CairoCanvas::renderStroke(const DevicePath& path, const CanvasState& st) {
  if (!usable(&path, st, st.stroke) || !finite(st.strokeWidth * st.xform.averageScale())) return;
  frame_.addStroke(path, st, std::clamp(st.strokeWidth * st.xform.averageScale(), 0.0f, 200.0f));
}

void CairoCanvas::renderText(const GlyphRun& run, const CanvasState& st, float, float, std::string_view) {
  if (run.glyphs.empty() || !usable(nullptr, st, st.fill) || !finite(run.emDevice)) return;
  for (float v : run.xy)
    if (!finite(v)) return;
  // The run's own ink, a much tighter box than the face's: it keeps repaints small and lets still
  // drawing beside a live text stay in the layer.
  PixelBox ink;
  if (!run.face || !glyphs_.runBounds(*run.face, run.emDevice, run.glyphs.data(), run.xy.data(), run.glyphs.size(),
                                      ink.x0, ink.y0, ink.x1, ink.y1))
    return;  // nothing to paint
  frame_.addText(run, st, &ink);
}

void CairoCanvas::drawOp(const DrawList& list, size_t i) {
  const DrawOp& op = list.ops()[i];
  switch (op.kind) {
    case DrawOp::Kind::Clear:
      cairo_save(cr_);
      cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
      setSource(op.paint);
      cairo_paint(cr_);
      cairo_restore(cr_);
      return;
    case DrawOp::Kind::Fill:
      if (list.visibleParts(i, parts_)) {
        // Later opaque rectangles hide some or all of this one: a flat colour is painted only
        // where it shows (the same pixels, a fraction of the work); a gradient is left out only
        // when it is hidden entirely, since pieces of it need not come out bit for bit the same.
        if (parts_.empty()) return;
        if (op.paint.kind == Paint::Kind::Solid) {
          cairo_new_path(cr_);
          for (const PixelBox& b : parts_) cairo_rectangle(cr_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
          setSource(op.paint);
          cairo_fill(cr_);
          return;
        }
      }
      if (fillThroughMask(list, op)) return;
      beginClip(op);
      replay(list.pathOps(op), op.pathCount, list.points(op));
      if (!setSharedSource(op.paint)) setSource(op.paint);
      cairo_fill(cr_);
      endClip(op);
      return;
    case DrawOp::Kind::Stroke:
      beginClip(op);
      replay(list.pathOps(op), op.pathCount, list.points(op));
      setSource(op.paint);
      cairo_set_line_width(cr_, op.width);
      cairo_set_line_cap(cr_, op.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                              : op.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr_, op.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                               : op.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(cr_, 10);
      cairo_stroke(cr_);
      endClip(op);
      return;
    case DrawOp::Kind::Text: {
      const uint32_t* glyphs = list.glyphs(op);
      const float* xy = list.points(op);
      // Text is often drawn twice over itself: the mask of the run before serves again.
      const bool again = op.face && runFace_ == op.face && runEm_ == op.em && runGlyphs_.size() == op.pathCount &&
                         runPoints_.size() == op.ptCount && std::equal(runGlyphs_.begin(), runGlyphs_.end(), glyphs) &&
                         std::equal(runPoints_.begin(), runPoints_.end(), xy);
      if (!again) {
        runFace_ = nullptr;
        if (!op.face || !glyphs_.buildRun(*op.face, op.em, glyphs, xy, op.pathCount, runMask_)) return;
        runFace_ = op.face;
        runEm_ = op.em;
        runGlyphs_.assign(glyphs, glyphs + op.pathCount);
        runPoints_.assign(xy, xy + op.ptCount);
      }
      cairo_surface_t* mask = cairo_image_surface_create_for_data(
          runMask_.coverage.data(), CAIRO_FORMAT_A8, runMask_.width, runMask_.height, runMask_.stride);
      beginClip(op);
      setSource(op.paint);
      cairo_mask_surface(cr_, mask, runMask_.x0, runMask_.y0);
      endClip(op);
      cairo_surface_destroy(mask);
      return;
    }
  }
}

namespace {
// Past this many added or removed ops a partial repaint saves little and the search costs more.
constexpr size_t kMaxEdits = 160;

// Overlapping boxes become their common bounding box, until none overlap: fewer, disjoint boxes
// make a clip Cairo handles quickly, and let a drawing fit inside one of them.
void mergeOverlapping(std::vector<PixelBox>& boxes) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (!boxes[i].intersects(boxes[j])) continue;
        const PixelBox& a = boxes[i];
        const PixelBox& b = boxes[j];
        boxes[i] = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        --j;
      }
  }
}

long long totalArea(const std::vector<PixelBox>& boxes) {
  long long a = 0;
  for (const PixelBox& b : boxes) a += b.area();
  return a;
}
}  // namespace

void CairoCanvas::findSharedGradients() {
  for (GradientImage& g : gradients_) g.shared = false;
  const std::vector<DrawOp>& ops = frame_.ops();
  for (size_t i = 0; i < ops.size(); ++i) {
    const Paint& p = ops[i].paint;
    if (ops[i].kind != DrawOp::Kind::Fill || p.kind != Paint::Kind::Radial) continue;
    auto known = std::find_if(gradients_.begin(), gradients_.end(), [&](const GradientImage& g) { return g.paint == p; });
    if (known != gradients_.end()) {
      known->shared = true;
      continue;
    }
    bool again = false;
    for (size_t j = i + 1; j < ops.size() && !again; ++j)
      again = ops[j].kind == DrawOp::Kind::Fill && ops[j].paint == p;
    // The ramp is flat beyond the outer radius, so the image need reach only that far.
    const float reach = std::max(p.r0, p.r1);
    if (!again || !(reach < 2048)) continue;
    GradientImage g;
    g.paint = p;
    g.x = static_cast<int>(std::floor(p.x0 - reach)) - 2;
    g.y = static_cast<int>(std::floor(p.y0 - reach)) - 2;
    const int w = static_cast<int>(std::ceil(p.x0 + reach)) + 2 - g.x;
    const int h = static_cast<int>(std::ceil(p.y0 + reach)) + 2 - g.y;
    g.image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* saved = cr_;
    cr_ = cairo_create(g.image);
    cairo_translate(cr_, -g.x, -g.y);
    setSource(p);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_destroy(cr_);
    cr_ = saved;
    cairo_surface_flush(g.image);
    g.shared = true;
    gradients_.push_back(g);
  }
  // Images no fill of this frame shares are let go, so the list stays as small as the panel.
  for (GradientImage& g : gradients_)
    if (!g.shared) cairo_surface_destroy(g.image);
  std::erase_if(gradients_, [](const GradientImage& g) { return !g.shared; });
}

// The whole-pixel offset copies the image without resampling; beyond its edge the outermost
// pixels, all in the flat part of the ramp, carry on.
bool CairoCanvas::setSharedSource(const Paint& p) {
  if (p.kind != Paint::Kind::Radial) return false;
  for (const GradientImage& g : gradients_) {
    if (!(g.paint == p)) continue;
    cairo_set_source_surface(cr_, g.image, g.x, g.y);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    return true;
  }
  return false;
}

bool CairoCanvas::diffFrames(const DrawList& now, const DrawList& before, bool beforeValid,
                             std::vector<PixelBox>& damage) const {
  if (!beforeValid || !now.startsOpaque() || !before.startsOpaque()) return false;
  return now.damageSince(before, kMaxEdits, damage);
}

bool CairoCanvas::growDamage(const DrawList& now, const std::vector<uint8_t>* fromLayer,
                             std::vector<PixelBox>& damage) const {
  if (damage.empty()) return true;
  // Cairo rasterises a drawing cut by the clip along other paths than a whole one, and its edge
  // pixels can come out a step apart (text and gradients by up to 20 levels, anti-aliased flat
  // shapes by a few); left behind, those steps would pile up into trails. So every drawing the
  // damage touches is repainted whole, except opaque pixel-aligned rectangles, which cover the
  // same pixels cut or whole, and drawings copied from the layer, which a copy cuts exactly.
  const std::vector<DrawOp>& ops = now.ops();
  for (bool grew = true; grew;) {
    mergeOverlapping(damage);
    grew = false;
    for (size_t i = 0; i < ops.size(); ++i) {
      const DrawOp& op = ops[i];
      if (op.box.empty() || op.opaqueRect || (fromLayer && (*fromLayer)[i])) continue;
      bool touched = false, inside = false;
      for (const PixelBox& d : damage) {
        touched = touched || d.intersects(op.box);
        inside = inside || d.contains(op.box);
      }
      if (touched && !inside) {
        damage.push_back(op.box);
        grew = true;
      }
    }
    if (totalArea(damage) * 2 >= static_cast<long long>(width_) * height_) return false;
  }
  // Mostly changed: one plain full repaint is cheaper than clipping every op.
  return totalArea(damage) * 2 < static_cast<long long>(width_) * height_;
}

void CairoCanvas::paint(const DrawList& list, const std::vector<PixelBox>* boxes, const std::vector<uint8_t>* fromLayer) {
  const std::vector<DrawOp>& ops = list.ops();
  // Drawings the layer holds are copied, not drawn.
  const auto drawn = [&](size_t i) { return !fromLayer || !(*fromLayer)[i]; };
  if (!boxes) {
    if (fromLayer) copyStaleLayer();
    for (size_t i = 0; i < ops.size(); ++i)
      if (drawn(i)) drawOp(list, i);
    return;
  }
  // One box at a time, each a clip of its own: a drawing inside the box then lies inside the clip
  // as a whole, which Cairo's region clips (cut into bands) would not promise. The boxes are
  // disjoint, so no pixel is painted twice.
  for (const PixelBox& d : *boxes) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    cairo_clip(cr_);
    if (fromLayer) copyLayer();
    for (size_t i = 0; i < ops.size(); ++i)
      if (drawn(i) && d.intersects(ops[i].box)) drawOp(list, i);
    cairo_restore(cr_);
  }
}

namespace {
constexpr int kTileShift = 4;  // 16-pixel tiles for the overlap test
}

// A still drawing joins the layer unless a live drawing before it may touch the same pixels:
// then, painted from the layer, it would end up under that live drawing instead of over it.
// With that rule every pixel meets the layer's drawings first and the live ones after, in the
// frame's own order, so layer plus live drawing gives the pixels of the frame painted in order.
bool CairoCanvas::splitLayer() {
  const std::vector<DrawOp>& ops = frame_.ops();
  layered_.assign(ops.size(), 0);
  layerIndex_.clear();
  if (std::none_of(ops.begin(), ops.end(), [](const DrawOp& op) { return op.still; })) return false;
  const int tw = (width_ >> kTileShift) + 1, th = (height_ >> kTileShift) + 1;
  // Per tile, a list of the live drawings whose core reaches into it.
  tileHead_.assign(static_cast<size_t>(tw) * static_cast<size_t>(th), -1);
  tileNodes_.clear();
  liveCount_ = 0;
  footNow_.clear();
  for (size_t i = 0; i < ops.size(); ++i) {
    const PixelBox& b = ops[i].core;
    const int tx0 = b.x0 >> kTileShift, ty0 = b.y0 >> kTileShift;
    const int tx1 = b.empty() ? tx0 - 1 : (b.x1 - 1) >> kTileShift, ty1 = (b.y1 - 1) >> kTileShift;
    bool blocked = false;
    if (ops[i].still) {
      // The live drawings whose cores meet this one's; where only a few do, their footprints get
      // a closer look (a knob's cap inside its value arc), else the drawing stays live.
      constexpr size_t kFewestToLookAt = 3;
      hits_.clear();
      for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
          for (int n = tileHead_[static_cast<size_t>(ty * tw + tx)]; n >= 0; n = tileNodes_[static_cast<size_t>(n)].next) {
            LiveOp& l = liveOps_[static_cast<size_t>(tileNodes_[static_cast<size_t>(n)].live)];
            if (l.seen == i + 1) continue;
            l.seen = i + 1;
            if (ops[l.index].core.intersects(b)) hits_.push_back(tileNodes_[static_cast<size_t>(n)].live);
          }
      blocked = hits_.size() > kFewestToLookAt;
      if (!blocked && !hits_.empty()) {
        const size_t mine = footprintOf(i);
        for (size_t k = 0; k < hits_.size() && !blocked; ++k) {
          const size_t theirs = footprintOf(liveOps_[static_cast<size_t>(hits_[k])].index);
          CachedFootprint& m = footNow_[mine];
          const CachedFootprint& t = footNow_[theirs];
          // The verdict on the same two drawings is kept from frame to frame.
          auto known = std::find_if(m.verdicts.begin(), m.verdicts.end(), [&](const auto& v) { return v.first == t.id; });
          if (known == m.verdicts.end()) {
            if (m.verdicts.size() >= 8) m.verdicts.erase(m.verdicts.begin());
            m.verdicts.emplace_back(t.id, !m.known || !t.known || m.foot.overlaps(t.foot));
            known = m.verdicts.end() - 1;
          }
          blocked = known->second;
        }
      }
    }
    if (ops[i].still && !blocked) {
      layered_[i] = 1;
      layerIndex_.push_back(static_cast<uint32_t>(i));
      continue;
    }
    if (b.empty()) continue;
    if (liveOps_.size() == liveCount_) liveOps_.emplace_back();
    const int k = static_cast<int>(liveCount_++);
    LiveOp& l = liveOps_[static_cast<size_t>(k)];
    l.index = static_cast<uint32_t>(i);
    l.seen = 0;
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx) {
        int& head = tileHead_[static_cast<size_t>(ty * tw + tx)];
        tileNodes_.push_back({k, head});
        head = static_cast<int>(tileNodes_.size()) - 1;
      }
  }
  // The layer must paint every pixel itself, so that it can be copied over whatever the buffer
  // held: its first drawing is an opaque one over the whole surface.
  if (layerIndex_.empty()) return false;
  const DrawOp& first = ops[layerIndex_.front()];
  const PixelBox all{0, 0, width_, height_};
  return first.opaqueRect && first.rect.contains(all) && (first.kind != DrawOp::Kind::Clear || first.paint.inner.a >= 1);
}

// Footprints take a while to make and most drawings come back unchanged in the next frame, so
// the last frame's are kept and taken over by the same drawing.
size_t CairoCanvas::footprintOf(size_t i) {
  for (size_t k = 0; k < footNow_.size(); ++k)
    if (footNow_[k].index == i) return k;
  const DrawOp& op = frame_.ops()[i];
  for (CachedFootprint& c : footPrev_)
    if (c.hash == op.hash && c.index < prev_.ops().size() && frame_.sameOp(i, prev_, c.index)) {
      footNow_.push_back(std::move(c));
      c.hash = 0, c.index = ~uint32_t{0};  // taken
      footNow_.back().index = static_cast<uint32_t>(i);
      return footNow_.size() - 1;
    }
  CachedFootprint& c = footNow_.emplace_back();
  c.hash = op.hash;
  c.index = static_cast<uint32_t>(i);
  c.id = ++footprintIds_;
  c.known = c.foot.build(frame_, op);
  return footNow_.size() - 1;
}

// Brings the layer up to the still drawing of this frame, where that differs from what it holds.
void CairoCanvas::updateLayer() {
  if (!layer_ || cairo_image_surface_get_width(layer_) != width_ || cairo_image_surface_get_height(layer_) != height_) {
    if (layerCr_) cairo_destroy(layerCr_);
    if (layer_) cairo_surface_destroy(layer_);
    layer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    layerCr_ = cairo_create(layer_);
    layerValid_ = false;
  }
  if (cairo_status(layerCr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(layerCr_);
    layerCr_ = cairo_create(layer_);
    layerValid_ = false;
  }
  // Mostly the layer holds this frame's still drawing already: one pass of comparisons.
  const std::vector<DrawOp>& held = layerPrev_.ops();
  if (layerValid_ && held.size() == layerIndex_.size()) {
    size_t k = 0;
    while (k < held.size() && frame_.sameOp(layerIndex_[k], layerPrev_, k)) ++k;
    if (k == held.size()) return;
  }
  layerFrame_.reset(width_, height_);
  for (uint32_t i : layerIndex_) layerFrame_.addCopy(frame_, i);
  cairo_t* mainCr = cr_;
  cr_ = layerCr_;
  cairo_set_tolerance(cr_, 0.25);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_FAST);
  const bool partial =
      diffFrames(layerFrame_, layerPrev_, layerValid_, layerDamage_) && growDamage(layerFrame_, nullptr, layerDamage_);
  paint(layerFrame_, partial ? &layerDamage_ : nullptr, nullptr);
  cairo_surface_flush(layer_);
  // The buffer keeps the layer's old pixels there until they are copied again.
  if (partial) {
    for (const PixelBox& d : layerDamage_) stale_.add(d);
  } else {
    stale_.addAll();
  }
  layerValid_ = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  cr_ = mainCr;
  std::swap(layerFrame_, layerPrev_);
}

// Copies the layer where the buffer may differ from it, as plain rows: the two surfaces have the same
// size and format, and a copy of the whole window costs as much as the rest of a busy frame. Most
// of the buffer still holds the layer from the frame before, outside that frame's live drawing.
void CairoCanvas::copyStaleLayer() {
  const int stride = cairo_image_surface_get_stride(surface_);
  uint8_t* dst = cairo_image_surface_get_data(surface_);
  cairo_surface_flush(layer_);
  const uint8_t* src = cairo_image_surface_get_data(layer_);
  if (!dst || !src || stride != cairo_image_surface_get_stride(layer_)) {
    copyLayer();
    stale_.clear();
    return;
  }
  cairo_surface_flush(surface_);
  stale_.forEachBox([&](const PixelBox& b) {
    const size_t offset = static_cast<size_t>(b.x0) * 4, bytes = static_cast<size_t>(b.x1 - b.x0) * 4;
    for (int y = b.y0; y < b.y1; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(stride) + offset;
      std::memcpy(dst + row, src + row, bytes);
    }
  });
  cairo_surface_mark_dirty(surface_);
  stale_.clear();
}

// Copies the layer's pixels in the clip in force (a plain copy: the layer is opaque).
void CairoCanvas::copyLayer() {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr_, layer_, 0, 0);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

// Notes where this frame's painting left the buffer different from the layer.
void CairoCanvas::markStale(bool layered, bool partial) {
  if (!prevValid_) {
    stale_.addAll();
    return;
  }
  if (!layered) {
    if (!partial) {
      stale_.addAll();
      return;
    }
    for (const PixelBox& d : damage_) stale_.add(d);
    return;
  }
  const std::vector<DrawOp>& ops = frame_.ops();
  for (size_t i = 0; i < ops.size(); ++i) {
    if (layered_[i] || ops[i].box.empty()) continue;
    bool drawn = !partial;
    for (size_t k = 0; k < damage_.size() && !drawn; ++k) drawn = damage_[k].intersects(ops[i].box);
    if (drawn) stale_.add(ops[i].box);
  }
}

void CairoCanvas::flush() {
  pending_ = false;
  if (!cr_ || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    prevValid_ = false;
    stale_.addAll();
    return;
  }
  bool partial = diffFrames(frame_, prev_, prevValid_, damage_);
  if (partial && damage_.empty()) {  // drawn exactly as the frame in the buffer
    repainted_.clear();
    std::swap(frame_, prev_);
    frame_.reset(width_, height_);
    return;
  }
  findSharedGradients();
  const bool layered = splitLayer();
  std::swap(footPrev_, footNow_);  // indices into frame_, which becomes prev_ below
  if (layered) updateLayer();
  const std::vector<uint8_t>* fromLayer = layered ? &layered_ : nullptr;
  partial = partial && growDamage(frame_, fromLayer, damage_);
  paint(frame_, partial ? &damage_ : nullptr, fromLayer);
  if (partial) repainted_ = damage_;
  else repainted_.assign(1, PixelBox{0, 0, width_, height_});
  prevValid_ = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  markStale(layered, partial);
  std::swap(frame_, prev_);
  frame_.reset(width_, height_);
}

}  // namespace quillimore::gfx

// TourCards: the welcome card over the dimmed panel and the tour card pointing at a control.
#include <algorithm>
#include <cstdio>

#include "panel/Decor.h"
#include "panel/PanelDraw.h"
#include "panel/TextLookup.h"

namespace qlui::draw {

namespace {

// A button is its label width plus 20, but never narrower than 56.
float buttonWidth(Frame& f, std::string_view label) { return std::max(56.0f, width(f, Type::segment, label) + 20); }

// The welcome card sits over a dimmed canvas. A full-canvas TourButton hit with index -1 catches
// clicks outside the buttons. The lines are measured first so the card can be sized and centred
// before anything is drawn.
void drawWelcome(Frame& f, int lang) {
  Canvas& vg = f.vg;
  fillRect(vg, 0, 0, 960, 660, rgba(6, 8, 10, 170));
  addHit(f, Ctrl::TourButton, -1, {0, 0, 960, 660});

  float hk[4];
  float s = 0;
  for (int k = 0; k < 4; ++k) {
    hk[k] = specTextWrapped(vg, f.fonts, Type::tourBody, 272, 0, 416, colInk(), text::welcomeLine(lang, k), 16, true);
    s += hk[k] + 8;
  }
  // Example: four one-row lines give hk = 16 each and s = 96, so h = 212 and y = 224.
  const float h = 116 + s;
  const float y = (660 - h) / 2;
  card(vg, {250, y, 460, h});
  text(f, Type::tourHead, 272, y + 34, colInk(), text::welcomeTitle(lang), Align::Left);
  float yk = y + 58;
  for (int k = 0; k < 4; ++k) {
    specTextWrapped(vg, f.fonts, Type::tourBody, 272, yk, 416, k == 0 ? colInk() : colDim(), text::welcomeLine(lang, k), 16, false);
    yk += hk[k] + 8;
  }
  // The lines run from y + 58 to y + 58 + s, so the buttons start 10 px below them. They end 22 px
  // above the card bottom at y + 116 + s.
  const float yb = y + s + 68;
  const std::string_view take = text::tourButton(lang, 1), skip = text::tourButton(lang, 0);
  const float wT = buttonWidth(f, take), wS = buttonWidth(f, skip);
  // The take-the-tour button ends at 688. The skip button sits 8 px to its left.
  drawBtn(f, {688 - wT, yb, wT, 26}, take, Ctrl::TourButton, 1, 1);
  drawBtn(f, {680 - wT - wS, yb, wS, 26}, skip, Ctrl::TourButton, 0, 0);
}

}  // namespace

void drawTour(Frame& f, Rect target) {
  const PanelState& st = f.st;
  if (!st.tourVisible) return;
  const int lang = text::languageRow(st.language);
  // A negative step shows the welcome card. Otherwise the step is clamped to the last step of the
  // chosen tour length.
  if (st.tourStep < 0) {
    drawWelcome(f, lang);
    return;
  }
  Canvas& vg = f.vg;
  const int count = st.tourLong ? 18 : 8;
  const int last = count - 1;
  const int s = std::min(st.tourStep, last);
  const std::string_view title = text::tourTitle(lang, s), body = text::tourBody(lang, s);
  // The body is measured first to size the card: 98 px of chrome plus the wrapped body height.
  const float hb = specTextWrapped(vg, f.fonts, Type::tourBody, 0, 0, 292, colInk(), body, 15, true);
  const float h = 98 + hb;

  // An empty target, meaning tourTarget found no hit, gets no highlight. The card is then placed
  // against the canvas centre (480, 330).
  const bool present = target.w > 0.5f && target.h > 0.5f;
  float tx = target.x, ty = target.y, tw = target.w, th = target.h;
  if (!present) {
    tx = 480;
    ty = 330;
    tw = th = 0;
  }
  const float cx = tx + tw / 2, cy = ty + th / 2;

  if (present) {
    strokeRound(vg, tx - 4, ty - 4, tw + 8, th + 8, 5, colFresh(), 2);
    strokeRound(vg, tx - 7, ty - 7, tw + 14, th + 14, 7, colFresh().withAlpha(0.28f), 2);
  }

  // Placement is tried in this order: below the target, then above, then beside, else centred at x
  // 320. A position fits only if the whole card lies within 8..652 vertically.
  auto fits = [&](float y) { return y >= 8 && y + h <= 652; };
  enum class Place { Below, Above, Beside, Centre } place = Place::Centre;
  float x = 320, y = (660 - h) / 2;
  // The 320-wide card is centred on the target and clamped to 8..632, so its right edge stays by
  // 952. For example, cx = 900 gives 740, which is clamped to 632.
  const float belowX = std::clamp(cx - 160, 8.0f, 632.0f);
  if (fits(ty + th + 10)) {
    place = Place::Below;
    x = belowX;
    y = ty + th + 10;
  } else if (fits(ty - 10 - h)) {
    place = Place::Above;
    x = belowX;
    y = ty - 10 - h;
  } else if (fits(cy - h / 2)) {
    place = Place::Beside;
    x = std::max(8.0f, std::min(tx + tw + 10, 632.0f));
    y = cy - h / 2;
  }

  // The pointer goes first so the card covers its base.
  if (place == Place::Below || place == Place::Above) {
    // The pointer's x is kept 14 px inside the card's ends so its base stays under the card.
    const float a = std::clamp(cx, x + 14, x + 306);
    if (place == Place::Below) fillTriangle(vg, a, y - 8, a - 8, y + 1, a + 8, y + 1, colFresh());
    else fillTriangle(vg, a, y + h + 8, a - 8, y + h - 1, a + 8, y + h - 1, colFresh());
  } else if (place == Place::Beside) {
    // A beside card's pointer sits 10 px right of the target. Its y is kept 14 px inside the
    // card's height.
    const float a = tx + tw + 10;
    const float b = std::clamp(cy, y + 14, y + h - 14);
    fillTriangle(vg, a - 8, b, a + 1, b - 8, a + 1, b + 8, colFresh());
  }

  card(vg, {x, y, 320, h});
  text(f, Type::tourTitle, x + 14, y + 23, colFresh(), title, Align::Left);
  const float hBody = specTextWrapped(vg, f.fonts, Type::tourBody, x + 14, y + 36, 292, colInk(), body, 15, false);
  // One dot per step, 7 px apart. Past steps are dim, the current step is larger and fresh, and
  // later steps are faint.
  const float yd = y + 53 + hBody;
  for (int j = 0; j < count; ++j) {
    vg.beginPath();
    vg.circle(x + 14 + 7.0f * static_cast<float>(j), yd, j == s ? 2.6f : 1.8f);
    vg.fillColor(j == s ? colFresh() : j < s ? colDim() : colFaint());
    vg.fill();
  }
  char counter[16];
  std::snprintf(counter, sizeof counter, "%d / %d", s + 1, count);
  // The counter follows the dots. For example, 8 steps put it at x + 78.
  text(f, Type::railTick, x + 22 + 7.0f * static_cast<float>(count), yd, colFaint(), counter, Align::Left);

  const float yb = y + 58 + hb;
  // The main button is Next (3) until the last step. There it becomes Done (5) on the long tour,
  // or See everything (4) on the short one, which also adds a separate Done button. st.tourStep is
  // read unclamped here, so any step past the end counts as the last.
  int mainIndex = 3;
  if (st.tourStep >= last) mainIndex = st.tourLong ? 5 : 4;
  const std::string_view mainLabel = text::tourButton(lang, mainIndex);
  const float wMain = buttonWidth(f, mainLabel);
  drawBtn(f, {x + 306 - wMain, yb, wMain, 26}, mainLabel, Ctrl::TourButton, 1, mainIndex);
  if (mainIndex == 4) {
    const std::string_view done = text::tourButton(lang, 5);
    const float wDone = buttonWidth(f, done);
    drawBtn(f, {x + 306 - wMain - 8 - wDone, yb, wDone, 26}, done, Ctrl::TourButton, 0, 5);
  }
  const std::string_view prev = text::tourButton(lang, 2);
  // Previous is drawn on every step, including the first.
  drawBtn(f, {x + 14, yb, buttonWidth(f, prev), 26}, prev, Ctrl::TourButton, 0, 2);

  // The close cross uses TourButton index 6 for both its hover and its hit.
  const bool hov = hovered(st, Ctrl::TourButton, 6);
  vg.beginPath();
  vg.moveTo(x + 301, y + 11);
  vg.lineTo(x + 309, y + 19);
  vg.moveTo(x + 309, y + 11);
  vg.lineTo(x + 301, y + 19);
  vg.strokeColor(hov ? colInk() : colFaint());
  vg.strokeWidth(1.6f);
  vg.stroke();
  addHit(f, Ctrl::TourButton, 6, {x + 296, y + 6, 18, 18});
}

}  // namespace qlui::draw

// MemoryMenus: the memory menu under the memory picker and the body menu under the body box.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "panel/PanelDraw.h"
#include "panel/SharedTables.h"

namespace qlui::draw {

void drawMemoryMenu(Frame& f, Rect p) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  addHit(f, Ctrl::Backdrop, -1, {0, 0, 960, 660});

  const int n = static_cast<int>(std::min<size_t>(st.memoryFiles.size(), 100000));
  const float rows = static_cast<float>(9 + n) * 22 + (n == 0 ? 22 : 0);
  const float h = 70 + rows;
  float r = p.x + p.w;
  if (r > 954) r = 954;
  const float l = r - 300;
  float t = 37;
  if (t + h > 654) t = 654 - h;
  const float b = t + h;

  menuFrame(vg, l, t, 300, h);
  text(f, Type::knobZone, l + 8, t + 13.5f, colFaint(), "SHIPPED MEMORIES - WHAT SOMEONE ELSE PLAYED, NOT A PRESET", Align::Left);

  for (int i = 0; i < 9 && i < shared::biographyCount(); ++i) {
    const float y = t + 22 + 22.0f * static_cast<float>(i);
    const char* name = shared::biographyName(i);
    const bool current = st.memoryName == name;
    const bool hov = st.memoryHoverRow == i;
    if (hov) fillRound(vg, l + 5, y + 1, 290, 20, 3, rgb(33, 42, 51));
    const Colour ink = current ? rgb(63, 184, 160) : hov ? colInk() : rgb(139, 138, 128);
    text(f, Type::presetName, l + 11, y + 11, ink, name, Align::Left);
    text(f, Type::chipValue, r - 11, y + 11, rgb(95, 102, 96), shared::biographySubtitle(i), Align::Right);
    addHit(f, Ctrl::MemoryRow, i, {l + 5, y, 290, 22});
  }

  text(f, Type::knobZone, l + 8, t + 228.5f, colFaint(), "YOUR MEMORIES", Align::Left);
  for (int i = 0; i < n; ++i) {
    const float y = t + 237 + 22.0f * static_cast<float>(i);
    const std::string& name = st.memoryFiles[static_cast<size_t>(i)];
    const bool current = name == st.memoryName;
    const bool hov = st.memoryHoverRow == 9 + i;
    if (hov) fillRound(vg, l + 5, y + 1, 222, 20, 3, rgb(33, 42, 51));
    const Colour ink = current ? rgb(63, 184, 160) : hov ? colInk() : rgb(139, 138, 128);
    text(f, Type::presetName, l + 11, y + 11, ink, name, Align::Left);
    addHit(f, Ctrl::MemoryRow, 9 + i, {l + 5, y, 222, 22});
    const Rect d{l + 229, y + 2, 66, 18};  // label centred at (l + 262, y + 11)
    drawDeleteButton(f, d, st.memoryDeleteArmed == i, st.memoryHoverDelete == i);
    addHit(f, Ctrl::MemoryDelete, i, d);
  }
  if (n == 0)
    text(f, Type::knobNote, l + 10, t + 248, colFaint(), "Nothing saved yet - and every load leaves a Backup here", Align::Left);

  line(vg, l, b - 25.5f, r, b - 25.5f, rgb(26, 32, 39), 1);
  text(f, Type::knobNote, l + 8, b - 13, colFaint(), "~2 kB each", Align::Left);
  if (st.namingMemory && st.fieldKind == PanelState::kSaveMemoryAs) {
    drawField(f, {r - 188, b - 23, 180, 20}, Ctrl::TextField);
  } else {
    strokeRound(vg, l + 172, b - 22, 120, 18, 3, colLine(), 1);
    text(f, Type::segment, l + 232, b - 13, colDim(), "Save memory as...", Align::Centre);
    addHit(f, Ctrl::MemorySaveAs, -1, {l + 172, b - 22, 120, 18});
  }
}

void drawBodyMenu(Frame& f, Rect box) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  addHit(f, Ctrl::Backdrop, -1, {0, 0, 960, 660});
  const float x = box.x + 150 > 954 ? 804 : box.x;
  const float y = box.y + box.h + 232 > 654 ? 424 : box.y + box.h + 2;
  menuFrame(vg, x, y, 150, 230);
  const int c = clampi(st.body, 0, 10);
  for (int i = 0; i <= 10 && i < shared::bodyCount(); ++i) {
    const float yi = y + 5 + 20.0f * static_cast<float>(i);
    const bool hov = st.bodyHoverRow == i;
    if (hov) fillRound(vg, x + 5, yi + 1, 140, 18, 3, rgb(33, 42, 51));
    text(f, Type::presetName, x + 11, yi + 10, i == c ? colOld() : hov ? colInk() : colDim(), shared::bodyName(i), Align::Left);
    char dose[16];
    std::snprintf(dose, sizeof dose, "\xC3\x97%.2f", shared::bodyDose(i));
    text(f, Type::chipValue, x + 139, yi + 10, colFaint(), dose, Align::Right);
    addHit(f, Ctrl::BodyRow, i, {x + 5, yi, 140, 20});
  }
}

}  // namespace qlui::draw

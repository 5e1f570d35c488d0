// PresetMenu: the overlay under the preset box: category pills, preset rows, footer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "panel/PanelDraw.h"
#include "panel/SharedTables.h"

namespace qlui::draw {

namespace {

// The ten category pill labels, in pill order. Factory rows are matched against these by exact
// string comparison, and the pill at index 9 lists the user presets instead.
const char* const cats[10] = {"Init", "Keys", "Bass", "Pads", "Leads", "Plucked & struck",
                              "Percussion", "Textures", "Machines", "Yours"};

// Collects the factory table indexes whose category text equals cats[category], keeping table
// order. The category must be 0..9 because cats is indexed without a check. A factory entry whose
// category is none of these labels is never listed.
std::vector<int> factoryRows(int category) {
  std::vector<int> rows;
  for (int i = 0; i < shared::factoryPresetCount(); ++i)
    if (std::strcmp(shared::factoryPresetCategory(i), cats[category]) == 0) rows.push_back(i);
  return rows;
}

}  // namespace

void drawPresetMenu(Frame& f, Rect anchor) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  // A backdrop hit covering the whole canvas, with index -1, is registered before any of the
  // menu's own hits.
  addHit(f, Ctrl::Backdrop, -1, {0, 0, 960, 660});

  // c is used raw for the list and clamped only for the pill highlight. Any value of 9 or more
  // shows the user list, and a negative value reads category 0 through std::max.
  const int c = st.presetCategory;
  const int cc = clampi(c, 0, 9);
  const bool user = c >= 9;
  const std::vector<int> rows = user ? std::vector<int>{} : factoryRows(std::max(c, 0));
  const int n = user ? static_cast<int>(std::min<size_t>(st.userPresets.size(), 100000)) : static_cast<int>(rows.size());

  // Each row adds 22 to the height, plus 36, with a floor of 246. That floor holds the ten 21-px
  // pills (210) above the 26-px footer. For example, 5 rows give 146, so the height is 246; 20
  // rows give 476.
  const float h = std::max(246.0f, 22.0f * static_cast<float>(n) + 36);
  // The left edge is capped at 496, so the 452-wide menu ends by 948 on the 960 canvas.
  const float x = anchor.x > 496 ? 496 : anchor.x;
  float top = anchor.y + anchor.h + 2;
  float bottom = top + h;
  // Example: an anchor bottom of 367 puts the top at 369. With h = 476 the bottom would be 845, so
  // the bottom becomes 654 and the top 178.
  if (bottom > 654) {
    bottom = 654;
    top = 654 - h;  // no scrolling: a very long list reaches above the canvas
  }

  menuFrame(vg, x, top, 452, h);
  // The divider between the pill column and the rows stops at the footer rule.
  line(vg, x + 126.5f, top, x + 126.5f, bottom - 26, rgb(26, 32, 39), 1);

  for (int i = 0; i < 10; ++i) {
    const float yi = top + 21.0f * static_cast<float>(i);
    Colour ink = colDim();
    if (i == cc) {
      fillRound(vg, x + 5, yi + 6, 116, 19, 3, rgb(33, 42, 51));
      ink = colOld();
    } else if (st.presetHoverCategory == i) {
      fillRound(vg, x + 5, yi + 6, 116, 19, 3, rgb(29, 36, 44));
      ink = colInk();
    }
    text(f, Type::charDesc, x + 13, yi + 15.5f, ink, cats[i], Align::Left);
    char count[16];
    // Pills 0..8 show their factory row count, which is recomputed with factoryRows for each pill
    // on every frame. Pill 9 shows the number of user presets.
    std::snprintf(count, sizeof count, "%d", i < 9 ? static_cast<int>(factoryRows(i).size()) : static_cast<int>(st.userPresets.size()));
    text(f, Type::chipValue, x + 115, yi + 15.5f, colFaint(), count, Align::Right);
    addHit(f, Ctrl::PresetCategory, i, {x + 5, yi + 5, 116, 21});
  }

  // Factory rows use their factory index for hover and hits. User rows use 85 + r, which stays
  // clear of factory indexes while the factory table holds at most 85 entries.
  for (int r = 0; r < n; ++r) {
    const float yr = top + 22.0f * static_cast<float>(r);
    if (!user) {
      const int idx = rows[static_cast<size_t>(r)];
      const char* name = shared::factoryPresetName(idx);
      const bool hov = st.presetHoverRow == idx;
      if (hov) fillRound(vg, x + 131, yr + 6, 316, 20, 3, rgb(33, 42, 51));
      // presetName is compared with the C string by content. The current preset is inked in
      // colOld, taking priority over hover.
      const Colour ink = st.presetName == name ? colOld() : hov ? colInk() : colDim();
      text(f, Type::presetName, x + 139, yr + 16, ink, name, Align::Left);
      char pc[16];
      std::snprintf(pc, sizeof pc, "PC %d", idx);
      text(f, Type::chipValue, x + 439, yr + 16, colFaint(), pc, Align::Right);
      addHit(f, Ctrl::PresetRow, idx, {x + 131, yr + 5, 316, 22});
      continue;
    }
    // The row being renamed becomes the text field and registers no row, Rename or Delete hits.
    if (st.presetRenameIndex == r && st.fieldKind == PanelState::kRenamePreset) {
      drawField(f, {x + 131, yr + 6, 316, 20}, Ctrl::TextField);
      continue;
    }
    const std::string& name = st.userPresets[static_cast<size_t>(r)];
    // Hover actions are paired per user row: 2r is Rename and 2r+1 is Delete.
    const bool hov = st.presetHoverRow == 85 + r;
    if (hov) fillRound(vg, x + 131, yr + 6, 180, 20, 3, rgb(33, 42, 51));
    const Colour ink = st.presetName == name ? colOld() : hov ? colInk() : colDim();
    text(f, Type::presetName, x + 139, yr + 16, ink, name, Align::Left);
    addHit(f, Ctrl::PresetRow, 85 + r, {x + 131, yr + 5, 180, 22});

    strokeRound(vg, x + 313, yr + 7, 66, 18, 3, colLine(), 1);
    text(f, Type::segment, x + 346, yr + 16, st.presetHoverAction == 2 * r ? colInk() : colDim(), "Rename", Align::Centre);
    // Label centred at (x + 414, yr + 16).
    drawDeleteButton(f, {x + 381, yr + 7, 66, 18}, st.presetDeleteArmed == r, st.presetHoverAction == 2 * r + 1);
    addHit(f, Ctrl::PresetRename, r, {x + 313, yr + 7, 66, 18});
    addHit(f, Ctrl::PresetDelete, r, {x + 381, yr + 7, 66, 18});
  }
  // With no rows, only the empty message is drawn.
  if (n == 0)
    text(f, Type::knobNote, x + 135, top + 19, colFaint(),
         user ? "Nothing saved yet - \"Save as...\" puts it here" : "Nothing here", Align::Left);

  line(vg, x, bottom - 25.5f, x + 452, bottom - 25.5f, rgb(26, 32, 39), 1);
  char status[64];
  // The status reads "No preset" when the name is empty, else "Edited" or "Saved". The factory
  // count printed is the fixed 84, not factoryPresetCount().
  std::snprintf(status, sizeof status, "%s \xC2\xB7 %d factory",
                st.presetName.empty() ? "No preset" : st.presetEdited ? "Edited" : "Saved", 84);
  text(f, Type::knobNote, x + 8, bottom - 13, colFaint(), status, Align::Left);
  // The inline name field replaces the Save button only when both savingPreset and the matching
  // field kind are set.
  if (st.savingPreset && st.fieldKind == PanelState::kSavePresetAs) {
    drawField(f, {x + 244, bottom - 23, 200, 20}, Ctrl::TextField);
  } else {
    strokeRound(vg, x + 366, bottom - 22, 78, 18, 3, colLine(), 1);
    text(f, Type::segment, x + 405, bottom - 13, colDim(), "Save as...", Align::Centre);
    addHit(f, Ctrl::PresetSaveAs, -1, {x + 366, bottom - 22, 78, 18});
  }
}

}  // namespace qlui::draw

// Hit and HitMap: the interactive elements of one drawn frame, in drawing order (last on top).
#pragma once

#include <cstdint>
#include <vector>

#include "panel/Layout960.h"
#include "panel/PanelState.h"

namespace qlui {

struct Hit {
  PanelState::Ctrl ctrl = PanelState::Ctrl::NoElement;
  int32_t index = -1;       // which one of its kind; -1 when there is only one
  Layout960::Rect rect;     // canvas units
  bool drag = false;        // a press starts a drag of the value (knobs, the Source slider)
  float value = 0;          // what a press sets when not a drag (exciter and quality cells)
  float value2 = 0;         // 1 on drag hits
  friend bool operator==(const Hit&, const Hit&) = default;
};

struct HitMap {
  std::vector<Hit> items;
  friend bool operator==(const HitMap&, const HitMap&) = default;
};

}  // namespace qlui

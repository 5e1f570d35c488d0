// BandRegion: a set of pixels kept as column runs per band of eight pixel rows, enough to say
// "somewhere in here" cheaply for a few hundred boxes a frame. It may hold more pixels than were
// added (a band is taken whole in height), never fewer. [editor-thread]
#pragma once

#include <vector>

#include "gfx/DrawList.h"

namespace quillimore::gfx {

class BandRegion {
 public:
  static constexpr int kBandShift = 3;  // bands of 8 pixel rows

  // An area of width × height pixels, all of it in the set.
  void reset(int width, int height);
  void addAll();
  void clear();
  // Adds the box, cut to the area.
  void add(const PixelBox& box);
  bool empty() const;
  // Calls f(PixelBox) for disjoint boxes that together hold the set, band by band, left to right.
  template <class F>
  void forEachBox(F&& f) const {
    for (size_t i = 0; i < bands_.size(); ++i) {
      const int y0 = static_cast<int>(i) << kBandShift;
      const int y1 = y0 + (1 << kBandShift) < height_ ? y0 + (1 << kBandShift) : height_;
      for (const Run& r : bands_[i]) f(PixelBox{r.x0, y0, r.x1, y1});
    }
  }

 private:
  struct Run {
    int x0, x1;  // [x0, x1), sorted, disjoint and apart within a band
  };
  int width_ = 0, height_ = 0;
  std::vector<std::vector<Run>> bands_;
};

}  // namespace quillimore::gfx

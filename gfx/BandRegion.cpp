// BandRegion: sorted column runs per band.
#include "gfx/BandRegion.h"

#include <algorithm>

namespace quillimore::gfx {

void BandRegion::reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  bands_.resize(static_cast<size_t>((height_ + (1 << kBandShift) - 1) >> kBandShift));
  addAll();
}

void BandRegion::addAll() {
  for (std::vector<Run>& band : bands_) band.assign(1, Run{0, width_});
  if (width_ == 0) clear();
}

void BandRegion::clear() {
  for (std::vector<Run>& band : bands_) band.clear();
}

void BandRegion::add(const PixelBox& box) {
  const PixelBox b{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width_), std::min(box.y1, height_)};
  if (b.empty()) return;
  for (int i = b.y0 >> kBandShift; i <= (b.y1 - 1) >> kBandShift; ++i) {
    std::vector<Run>& band = bands_[static_cast<size_t>(i)];
    // The first run that ends at or after the box's start; from there, every run that meets or
    // touches the box is folded into it.
    auto it = std::lower_bound(band.begin(), band.end(), b.x0, [](const Run& r, int x) { return r.x1 < x; });
    Run merged{b.x0, b.x1};
    auto last = it;
    while (last != band.end() && last->x0 <= merged.x1) {
      merged.x0 = std::min(merged.x0, last->x0);
      merged.x1 = std::max(merged.x1, last->x1);
      ++last;
    }
    it = band.erase(it, last);
    band.insert(it, merged);
  }
}

bool BandRegion::empty() const {
  return std::all_of(bands_.begin(), bands_.end(), [](const std::vector<Run>& band) { return band.empty(); });
}

}  // namespace quillimore::gfx

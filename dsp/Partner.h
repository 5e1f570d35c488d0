// Partner: one sympathetic interval at which a transposed copy of the body rings.
#pragma once

#include <cstdint>

namespace quillimore::dsp {

struct Partner {
    int32_t semitones = 0; // 1..11 above the played note
    double weight = 0.0;   // share of the partner sum, 0..1
};

} // namespace quillimore::dsp

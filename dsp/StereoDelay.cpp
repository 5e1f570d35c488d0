// StereoDelay: feedback delay lines.
#include "dsp/StereoDelay.h"

#include <algorithm>
#include <cmath>

namespace quillimore::dsp {

void StereoDelay::prepare(double sr)
{
    sampleRate = sr;
    const auto len = static_cast<std::size_t>(1.6 * sr) + 4;
    bufL.assign(len, 0.0f);
    bufR.assign(len, 0.0f);
    writePos = 0;
}

void StereoDelay::release()
{
    std::vector<float>().swap(bufL);
    std::vector<float>().swap(bufR);
    writePos = 0;
}

void StereoDelay::process(double* left, double* right, int n, double delayMs, double mix) noexcept
{
    if (bufL.empty() || bufR.size() != bufL.size() || n <= 0) return;
    const uint64_t len = bufL.size();
    // Held to 1..len-1 samples: 0 ms is a one-sample delay, too long a time sticks at the end.
    const double want = 0.001 * delayMs * sampleRate;
    const double maxDelay = static_cast<double>(len - 1);
    const uint64_t d = static_cast<uint64_t>(std::clamp(std::isnan(want) ? 1.0 : want, 1.0, maxDelay));
    if (writePos >= len) writePos = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t r = (writePos + len - d) % len;
        const double dl = bufL[r];
        const double dr = bufR[r];
        bufL[writePos] = static_cast<float>(0.42 * dl + left[i]);
        bufR[writePos] = static_cast<float>(0.42 * dr + right[i]);
        left[i] += mix * dl;
        right[i] += mix * dr;
        writePos = writePos + 1 == len ? 0 : writePos + 1;
    }
}

} // namespace quillimore::dsp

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
    uint64_t readPos = (writePos + len - d) % len;
    float* __restrict lineL = bufL.data();
    float* __restrict lineR = bufR.data();
    // In stretches where neither position wraps, no sample read was written in the same stretch
    // (at most d long) and the read and written ranges do not overlap: each stretch is a plain
    // loop, the same samples as one sample at a time.
    for (int i = 0; i < n;) {
        uint64_t m = std::min<uint64_t>(static_cast<uint64_t>(n - i), d);
        m = std::min(m, std::min(len - writePos, len - readPos));
        if (readPos > writePos) m = std::min(m, readPos - writePos);
        const float* __restrict inL = lineL + readPos;
        const float* __restrict inR = lineR + readPos;
        float* __restrict outL = lineL + writePos;
        float* __restrict outR = lineR + writePos;
        double* __restrict l = left + i;
        double* __restrict r = right + i;
        for (uint64_t k = 0; k < m; ++k) {
            const double dl = inL[k];
            const double dr = inR[k];
            outL[k] = static_cast<float>(0.42 * dl + l[k]);
            outR[k] = static_cast<float>(0.42 * dr + r[k]);
            l[k] += mix * dl;
            r[k] += mix * dr;
        }
        i += static_cast<int>(m);
        writePos += m;
        readPos += m;
        if (writePos == len) writePos = 0;
        if (readPos == len) readPos = 0;
    }
}

} // namespace quillimore::dsp

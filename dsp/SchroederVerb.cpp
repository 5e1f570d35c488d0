// SchroederVerb: comb and all-pass lines.
#include "dsp/SchroederVerb.h"

#include <algorithm>
#include <cmath>

namespace quillimore::dsp {
namespace {

void sizeLine(std::vector<double>& line, double samplesAt48k, double sampleRate)
{
    const auto len = std::max<std::size_t>(1, static_cast<std::size_t>(samplesAt48k * sampleRate / 48000.0));
    line.assign(len, 0.0);
}

inline double tapComb(std::vector<double>& line, uint64_t& pos, double g, double x) noexcept
{
    const double c = line[pos];
    line[pos] = g * c + x;
    pos = pos + 1 == line.size() ? 0 : pos + 1;
    return c;
}

inline double tapAllPass(std::vector<double>& line, uint64_t& pos, double x) noexcept
{
    const double b = line[pos];
    const double v = x + 0.7 * b;
    line[pos] = v;
    pos = pos + 1 == line.size() ? 0 : pos + 1;
    return b - 0.7 * v;
}

} // namespace

void SchroederVerb::prepare(double sampleRate)
{
    std::vector<double>* left[4] = {&combL0, &combL1, &combL2, &combL3};
    std::vector<double>* right[4] = {&combR0, &combR1, &combR2, &combR3};
    for (int i = 0; i < 4; ++i) {
        sizeLine(*left[i], kCombs[static_cast<std::size_t>(i)], sampleRate);
        sizeLine(*right[i], kCombs[static_cast<std::size_t>(i)] + 17, sampleRate);
    }
    sizeLine(apL0, 225, sampleRate);
    sizeLine(apR0, 225, sampleRate);
    sizeLine(apL1, 556, sampleRate);
    sizeLine(apR1, 556, sampleRate);
    for (auto& p : combPos) p = 0;
    for (auto& p : apPos) p = 0;
}

void SchroederVerb::release()
{
    for (std::vector<double>* line : {&combL0, &combR0, &combL1, &combR1, &combL2, &combR2, &combL3, &combR3, &apL0,
                                      &apR0, &apL1, &apR1})
        std::vector<double>().swap(*line);
    for (auto& p : combPos) p = 0;
    for (auto& p : apPos) p = 0;
}

void SchroederVerb::process(double* left, double* right, int n, double size, double mix) noexcept
{
    if (!(mix > 0.0) || combL0.empty() || n <= 0) return;
    const double g = 0.7 + 0.24 * std::clamp(size, 0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        const double xl = left[i];
        const double cl = tapComb(combL0, combPos[0], g, xl) + tapComb(combL1, combPos[2], g, xl)
                          + tapComb(combL2, combPos[4], g, xl) + tapComb(combL3, combPos[6], g, xl);
        const double yl = tapAllPass(apL1, apPos[2], tapAllPass(apL0, apPos[0], cl * 0.25));
        left[i] = yl * mix + xl * (1.0 - mix);

        const double xr = right[i];
        const double cr = tapComb(combR0, combPos[1], g, xr) + tapComb(combR1, combPos[3], g, xr)
                          + tapComb(combR2, combPos[5], g, xr) + tapComb(combR3, combPos[7], g, xr);
        const double yr = tapAllPass(apR1, apPos[3], tapAllPass(apR0, apPos[1], cr * 0.25));
        right[i] = yr * mix + xr * (1.0 - mix);
    }
}

} // namespace quillimore::dsp

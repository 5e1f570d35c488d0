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

// Samples per pass of process(): each line runs over a slice at a time.
constexpr int kSlice = 256;

// A line's read and write positions coincide and a value written comes back only a whole line
// later, so every stretch up to the line's end runs as one plain loop with no wrap test, and
// the samples are the ones a sample-by-sample loop gives, bit for bit. `stretch` (line, at, m)
// runs samples at..at+m-1 of the slice over line[0..m-1].
template <typename Stretch>
void overStretches(std::vector<double>& line, uint64_t& pos, int n, Stretch stretch) noexcept
{
    const uint64_t len = line.size();
    for (int i = 0; i < n;) {
        const int m = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n - i), len - pos));
        stretch(line.data() + pos, i, m);
        i += m;
        pos += static_cast<uint64_t>(m);
        if (pos == len) pos = 0;
    }
}

// One comb over n samples: sum takes (First) or adds the delayed values; the line takes
// g x delayed + x.
template <bool First>
void runComb(std::vector<double>& line, uint64_t& pos, double g, const double* __restrict x, double* __restrict sum,
             int n) noexcept
{
    overStretches(line, pos, n, [&](double* __restrict p, int at, int m) {
        for (int k = 0; k < m; ++k) {
            const double c = p[k];
            p[k] = g * c + x[at + k];
            sum[at + k] = First ? c : sum[at + k] + c;
        }
    });
}

// One all-pass over n samples, in place.
void runAllPass(std::vector<double>& line, uint64_t& pos, double* __restrict io, int n) noexcept
{
    overStretches(line, pos, n, [&](double* __restrict p, int at, int m) {
        for (int k = 0; k < m; ++k) {
            const double b = p[k];
            const double v = io[at + k] + 0.7 * b;
            p[k] = v;
            io[at + k] = b - 0.7 * v;
        }
    });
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
    std::vector<double>* combs[2][4] = {{&combL0, &combL1, &combL2, &combL3}, {&combR0, &combR1, &combR2, &combR3}};
    std::vector<double>* passes[2][2] = {{&apL0, &apL1}, {&apR0, &apR1}};
    for (int start = 0; start < n; start += kSlice) {
        const int len = std::min(kSlice, n - start);
        for (int side = 0; side < 2; ++side) {
            double* io = (side == 0 ? left : right) + start;
            // Positions: combs left, right alternately; all-passes apL0, apR0, apL1, apR1.
            alignas(32) double s[kSlice];
            runComb<true>(*combs[side][0], combPos[side], g, io, s, len);
            for (int c = 1; c < 4; ++c) runComb<false>(*combs[side][c], combPos[2 * c + side], g, io, s, len);
            for (int i = 0; i < len; ++i) s[i] *= 0.25;
            runAllPass(*passes[side][0], apPos[side], s, len);
            runAllPass(*passes[side][1], apPos[2 + side], s, len);
            for (int i = 0; i < len; ++i) io[i] = s[i] * mix + io[i] * (1.0 - mix);
        }
    }
}

} // namespace quillimore::dsp

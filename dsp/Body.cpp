// Body: the body table, ratio extension, pitch classes and the interval kernel.
#include "dsp/Body.h"

#include <algorithm>
#include <cmath>

namespace quillimore::dsp {
namespace {

std::vector<double> integerRatios(int count, int first = 1)
{
    std::vector<double> r;
    for (int k = first; k < first + count; ++k) r.push_back(static_cast<double>(k));
    return r;
}

// Stiff strings: partial k sits at k * sqrt(1 + B k^2).
std::vector<double> pianoRatios(double b)
{
    std::vector<double> r;
    for (int k = 1; k <= 20; ++k) {
        const double kd = static_cast<double>(k);
        r.push_back(kd * std::sqrt(kd * kd * b + 1.0));
    }
    return r;
}

std::vector<double> quotients(const std::vector<double>& roots)
{
    std::vector<double> r;
    for (double z : roots) r.push_back(z / roots.front());
    return r;
}

// Beams: frequency goes with the square of the root.
std::vector<double> squaredQuotients(const std::vector<double>& roots)
{
    std::vector<double> r;
    for (double x : roots) {
        const double q = x / roots.front();
        r.push_back(q * q);
    }
    return r;
}

std::array<Body, kBodyCount> buildBodies()
{
    // Bessel zeros of the ideal membrane as the instrument has always voiced it: not the complete
    // ascending sequence (10.17587 is in, 9.93611 and 11.08637 are not). Keep it as it is;
    // changing it would change every stored memory's meaning.
    const std::vector<double> membrane = {
        2.40483, 3.83171, 5.13562, 5.52008, 6.38016, 7.01559, 7.58834, 8.41724, 8.65373, 8.77148,
        9.76102, 10.17347, 10.17587, 11.06471, 11.61984, 11.79153, 12.22509, 12.3386, 13.0152,
        13.3543};
    const std::vector<double> freeBar = {4.73004,  7.8532,   10.99561, 14.13717,
                                         17.27876, 20.42035, 23.56194, 26.70354};
    const std::vector<double> clampedBar = {1.8751, 4.69409, 7.85476, 10.99554, 14.13717, 17.27876};

    std::vector<double> stopped;
    for (int k = 1; k <= 20; ++k) stopped.push_back(static_cast<double>(2 * k - 1));
    std::vector<double> plate;
    for (int k = 2; k <= 21; ++k) plate.push_back(static_cast<double>(k * k) / 4.0);

    return {{
        {"corde idéale", "String", 1.4, 1.0, integerRatios(20)},
        {"membrane", "Drumhead", 0.9, 0.98, quotients(membrane)},
        {"cloche", "Bell", 0.7, 0.81, {0.5, 1, 1.2, 1.5, 2, 2.5, 2.6667, 3, 4, 4.5, 5, 5.33, 6}},
        {"piano droit aigu", "Upright high", 1.5, 0.81, pianoRatios(0.0012)},
        {"piano médium", "Mid piano", 1.4, 0.73, pianoRatios(0.00025)},
        {"tube ouvert", "Open pipe", 1.8, 0.59, integerRatios(20)},
        {"tube fermé", "Stopped pipe", 1.7, 0.55, stopped},
        {"piano grave", "Low piano", 1.3, 0.34, pianoRatios(0.00004)},
        {"barre libre-libre", "Bar", 1.1, 0.32, squaredQuotients(freeBar)},
        {"plaque libre", "Plate", 0.8, 0.24, plate},
        {"lamelle encastrée", "Tine", 1.2, 0.22, squaredQuotients(clampedBar)},
    }};
}

} // namespace

const std::array<Body, kBodyCount>& bodies()
{
    static const std::array<Body, kBodyCount> table = buildBodies();
    return table;
}

std::vector<double> etendre(const std::vector<double>& ratios, int n)
{
    if (n <= 0) return {};
    std::vector<double> out(ratios);
    const std::size_t want = static_cast<std::size_t>(n);
    if (want <= out.size()) {
        out.resize(want);
        return out;
    }
    // No body is empty; should one ever be, grow from the fundamental rather than read before
    // the start of the list.
    if (out.empty()) out.push_back(1.0);
    const std::size_t m = out.size();
    const double d = m >= 2 ? out[m - 1] - out[m - 2] : 1.0;
    out.reserve(want);
    while (out.size() < want) {
        const double grown = d * (1.0 + 0.06 * static_cast<double>(out.size() - m));
        out.push_back(out.back() + grown);
    }
    return out;
}

std::vector<double> bodyPic(const std::vector<double>& ratios)
{
    std::vector<double> out;
    out.reserve(ratios.size());
    for (double r : ratios) {
        // A ratio that is not a positive finite number has no pitch; give it class 0 rather than
        // a NaN that would poison every kernel built from it.
        if (!(r > 0.0) || !std::isfinite(r)) {
            out.push_back(0.0);
            continue;
        }
        const double cents = 1200.0 * std::log2(r);
        double p = cents - 1200.0 * std::trunc(cents / 1200.0);
        if (p < 0.0) p += 1200.0;
        double pc = p / 100.0;
        if (pc >= 12.0) pc = 0.0; // -tiny + 1200 can round up to exactly 1200
        out.push_back(pc);
    }
    return out;
}

std::array<double, kModeCount> intervalKernel(const double* pc, int count, double interval)
{
    std::array<double, kModeCount> k{};
    count = std::clamp(count, 0, kModeCount);
    if (pc == nullptr || count <= 1) return k;

    double v = interval - 12.0 * std::trunc(interval / 12.0);
    if (v < 0.0) v += 12.0;

    double sum = 0.0;
    for (int m = 1; m < count; ++m) {
        const double d = std::fabs(pc[m] - v);
        const double e = std::min(d, 12.0 - d) / 0.7;
        k[static_cast<std::size_t>(m)] = std::exp(-0.5 * e * e);
        sum += k[static_cast<std::size_t>(m)];
    }
    if (sum > 0.0)
        for (int m = 1; m < count; ++m) k[static_cast<std::size_t>(m)] /= sum;
    return k;
}

} // namespace quillimore::dsp

// Voice rendering: block coefficient updates, the per-sample modal path and the ladder filter.
#include "dsp/Voice.h"

#include "dsp/ModePower.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillimore::dsp {
namespace {

constexpr int paddedCount(int count) noexcept { return std::min(kModeCount, (count + 3) & ~3); }

// Level that a default note reaches in its first blocks; the energy follower is in these units.
constexpr double kEnergyReference = 0.03245216773144158;

void updateBank(const double* freq, const double* amp, const double* q, int count, double mul,
                double sampleRate, double* b0, double* b2, double* a1, double* a2) noexcept
{
    for (int k = 0; k < count; ++k) {
        const ResonatorCoefs c = resonatorCoefs(freq[k] * mul, amp[k], q[k], sampleRate);
        b0[k] = c.b0;
        b2[k] = -c.b0 * c.r;
        a1[k] = c.a1;
        a2[k] = c.r * c.r;
    }
    // Padding modes must contribute exactly nothing to the lane-wise loops.
    for (int k = count; k < paddedCount(count); ++k) b0[k] = b2[k] = a1[k] = a2[k] = 0.0;
}

// One sample of a plain bank (transposed direct form II); returns the sum of the mode outputs.
// Four partial sums let the compiler keep whole vector lanes busy.
inline double runBank(int padded, double x, const double* __restrict b0, const double* __restrict b2,
                      const double* __restrict a1, const double* __restrict a2,
                      double* __restrict z1, double* __restrict z2) noexcept
{
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < padded; k += 4) {
        for (int j = 0; j < 4; ++j) {
            const int m = k + j;
            const double v = b0[m] * x + z1[m];
            z1[m] = z2[m] - a1[m] * v;
            z2[m] = b2[m] * x - a2[m] * v;
            acc[j] += v;
        }
    }
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

} // namespace

void Voice::blockUpdate() noexcept
{
    if (params.glideMs > 0.0 && currentFreq != targetFreq) {
        currentFreq = targetFreq
                      + (currentFreq - targetFreq)
                            * std::exp(-static_cast<double>(kVoiceBlock) / (params.glideMs * sampleRate * 0.001));
        if (std::fabs(currentFreq / targetFreq - 1.0) < 1e-4) currentFreq = targetFreq;
    }
    const double ratio = currentFreq / baseFreq;
    // A struck body sounds slightly sharp while it rings hard.
    const bool mallet = params.oscillator == 0 && params.noiseKind == 1;
    const double mainMul = mallet ? ratio * (1.0 + 0.012 * energy) : ratio;
    updateBank(modeFreq, modeAmp, modeQ, modeCount, mainMul, sampleRate, b0, b2, a1, a2);
    for (int j = 0; j < partnerCount; ++j)
        updateBank(partnerFreq[j], partnerAmp[j], partnerQ[j], partnerModeCount[j], ratio, sampleRate,
                   partnerB0[j], partnerB2[j], partnerA1[j], partnerA2[j]);
}

void Voice::noteOff(double rate) noexcept
{
    held = false;
    releaseStart = age;
    releaseRate = rate;
    resonanceDampCoef = std::exp(-std::max(rate, 3.0) / sampleRate);
    couplingDampCoef = std::exp(-std::max(rate, 30.0) / sampleRate);
}

namespace {

// Zero-delay-feedback four-pole low-pass with a saturating input, oversampled by linear
// interpolation of the input across the sample and averaging of the sub-steps. L voices run in
// lock-step; each lane's arithmetic is exactly the single-voice sequence.
template <int L>
void ladderLanes(Voice* const* v, int n, const double* const* uIn, const double* const* fcIn,
                 const double* const* resIn, double* const* out) noexcept
{
    const int steps = 2 * std::max(v[0]->params.oversampling, 1);
    const double inv = 1.0 / steps;
    double st[L][4];
    double prev[L], rate[L], drive[L];
    for (int l = 0; l < L; ++l) {
        for (int s = 0; s < 4; ++s) st[l][s] = v[l]->ladder[s];
        prev[l] = v[l]->prevFilterIn;
        rate[l] = v[l]->sampleRate;
        drive[l] = (1.0 + 2.0 * v[l]->params.inharm) * v[l]->params.drive;
    }
    for (int i = 0; i < n; ++i) {
        double u[L], w[L], g[L], k[L], gain[L], g4[L], sum[L];
        for (int l = 0; l < L; ++l) {
            u[l] = uIn[l][i];
            const double res = resIn[l][i];
            // Negative or NaN cutoffs (bad input) close the filter instead of making it unstable.
            const double f = std::max(0.0, std::min(fcIn[l][i], 0.45 * rate[l]));
            w[l] = std::tan(std::numbers::pi * f / (rate[l] * steps));
            g[l] = w[l] / (1.0 + w[l]);
            k[l] = 4.0 * res;
            gain[l] = (1.0 + 2.0 * res) * drive[l];
            g4[l] = g[l] * g[l] * g[l] * g[l];
            sum[l] = 0.0;
        }
        for (int t = 1; t <= steps; ++t) {
            const double frac = t * inv;
            for (int l = 0; l < L; ++l) {
                const double in = (1.0 - frac) * prev[l] + frac * u[l];
                const double s = (((st[l][0] * g[l] + st[l][1]) * g[l] + st[l][2]) * g[l] + st[l][3]) / (1.0 + w[l]);
                double q = std::tanh((gain[l] * in - k[l] * s) / (1.0 + k[l] * g4[l]));
                for (int s4 = 0; s4 < 4; ++s4) {
                    const double dv = (q - st[l][s4]) * g[l];
                    const double o = st[l][s4] + dv;
                    st[l][s4] = o + dv;
                    q = o;
                }
                sum[l] += q;
            }
        }
        for (int l = 0; l < L; ++l) {
            prev[l] = u[l];
            out[l][i] = sum[l] * inv;
        }
    }
    for (int l = 0; l < L; ++l) {
        for (int s = 0; s < 4; ++s) v[l]->ladder[s] = st[l][s];
        v[l]->prevFilterIn = prev[l];
    }
}

} // namespace

void Voice::runLadders(Voice* const* voices, int lanes, int n, const double* const* u, const double* const* fc,
                       const double* const* res, double* const* out) noexcept
{
    switch (lanes) {
    case 1: ladderLanes<1>(voices, n, u, fc, res, out); break;
    case 2: ladderLanes<2>(voices, n, u, fc, res, out); break;
    case 3: ladderLanes<3>(voices, n, u, fc, res, out); break;
    case 4: ladderLanes<4>(voices, n, u, fc, res, out); break;
    default: break;
    }
}

void Voice::renderFilterInput(int n, double* uOut, double* fcOut, double* resOut) noexcept
{
    if (n <= 0) return;
    const int mainPad = paddedCount(modeCount);
    int partnerPad[kMaxPartners] = {0, 0, 0};
    for (int j = 0; j < partnerCount; ++j) partnerPad[j] = paddedCount(partnerModeCount[j]);

    const double invRate = 1.0 / sampleRate;
    const double releaseMul = std::exp(-releaseRate * invRate);
    const double keyTrack =
        params.cutoffHz * std::pow(targetFreq / 261.63, std::clamp(params.keytrack, 0.0, 1.0));
    const bool lfoOn = params.lfoRateHz > 0.0 && params.lfoAmt > 0.0;
    const int fadeDen = std::max(fadeLen - 1, 1);
    double energySum = 0.0;

    for (int i = 0; i < n; ++i) {
        const double x = exciterSample();

        double y = 0.0;
        if (!couplingOn) {
            y = runBank(mainPad, x, b0, b2, a1, a2, z1, z2);
        } else {
            // The drive feeds the bank's previous output back through the inked modes, so the
            // sample's sum is taken before the update (one sample behind the drive).
            double acc[4] = {0.0, 0.0, 0.0, 0.0};
            for (int k = 0; k < mainPad; k += 4)
                for (int j = 0; j < 4; ++j) acc[j] += z1[k + j];
            y = (acc[0] + acc[1]) + (acc[2] + acc[3]);
            const double l = couplingNorm * y * y;
            const double c = l <= 1.0 ? std::tanh(l) : 0.7615941559557649 / l;
            const double m = c * params.coupling * (held ? 1.0 : couplingDamp);
            for (int k = 0; k < mainPad; ++k) {
                const double v = b0[k] * (x + m * ink[k]) - (a1[k] * z1[k] + a2[k] * z2[k]);
                z2[k] = z1[k];
                z1[k] = v;
            }
        }
        energySum += y * y;

        double p = 0.0;
        for (int j = 0; j < partnerCount; ++j)
            p += partnerWeight[j]
                 * runBank(partnerPad[j], y, partnerB0[j], partnerB2[j], partnerA1[j], partnerA2[j],
                           partnerZ1[j], partnerZ2[j]);
        p *= partnerGain;

        if (partnerGain > 0.0) {
            // Keeps the partners from outgrowing the main bank: cut in 10 ms, recover in 100 ms.
            const double pm = y * y;
            const double pp = p * p;
            mainPower += (pm - mainPower) * (pm > mainPower ? agcCoef[0] : agcCoef[2]);
            partnerPower += (pp - partnerPower) * (pp > partnerPower ? agcCoef[0] : agcCoef[1]);
            partnerPowerSlow += (partnerPower - partnerPowerSlow) * agcCoef[3];
            if (partnerPower >= 0.85 * partnerPowerSlow) {
                const double limit = mainPower * agcTarget;
                const double goal =
                    (partnerPower > limit && partnerPower > 1e-20) ? std::sqrt(limit / partnerPower) : 1.0;
                agcGain += (goal - agcGain) * (agcGain > goal ? agcCoef[0] : agcCoef[1]);
            }
        }

        double s = p * agcGain + y;

        const double fadePos = age * sampleRate + 0.5;
        if (fadePos < 2e9) {
            const int i0 = static_cast<int>(fadePos);
            if (i0 < fadeLen) s *= static_cast<double>(i0) / fadeDen;
        }

        double res = params.resonance;
        if (!held) {
            releaseEnv *= releaseMul;
            resonanceDamp *= resonanceDampCoef;
            couplingDamp = couplingDamp < 0.02 ? 0.0 : couplingDamp * couplingDampCoef;
            s *= releaseEnv;
            // Only resonance above 0.95 is pulled down, towards 0.95.
            res = std::min(res, 0.95 + (res - 0.95) * resonanceDamp);
        }

        uOut[i] = s * bankNorm;
        double fc = keyTrack * std::exp2(params.envAmt * std::exp(-3.2 * age));
        if (lfoOn)
            fc *= std::exp2((1.0 - std::cos(2.0 * std::numbers::pi * params.lfoRateHz * age)) * 0.5
                            * params.lfoAmt);
        fcOut[i] = fc;
        resOut[i] = res;
        age += invRate;
    }

    chunkEnergy += energySum;
    chunkSamples += n;
}

void Voice::finishChunk() noexcept
{
    const double level = chunkSamples > 0 ? std::sqrt(chunkEnergy / chunkSamples) / kEnergyReference : 0.0;
    energy += (level - energy) * (1.0 - std::exp(-static_cast<double>(kVoiceBlock) / (0.6 * sampleRate)));
    chunkEnergy = 0.0;
    chunkSamples = 0;
}

void Voice::mixFilterOutput(int n, const double* g, double* out, double* out2) noexcept
{
    const double twin = bankNorm > 0.0 ? ownNorm / bankNorm : 1.0;
    for (int i = 0; i < n; ++i) {
        const double filtered = velGain * g[i];
        out[i] += filtered;
        if (out2 != nullptr) out2[i] += twin * filtered;
        if (std::fabs(filtered) < 1e-5) {
            if (silentSamples < (1 << 30)) ++silentSamples;
        } else {
            silentSamples = 0;
        }
    }
}

void Voice::renderChunk(double* out, int n, double* out2) noexcept
{
    // Callers stay within one 512-sample block; longer requests are served in pieces.
    alignas(64) double u[kVoiceBlock], fc[kVoiceBlock], res[kVoiceBlock], g[kVoiceBlock];
    for (int done = 0; done < n;) {
        const int len = std::min(n - done, kVoiceBlock);
        renderFilterInput(len, u, fc, res);
        Voice* self = this;
        const double* up = u;
        const double* fp = fc;
        const double* rp = res;
        double* gp = g;
        runLadders(&self, 1, len, &up, &fp, &rp, &gp);
        mixFilterOutput(len, g, out + done, out2 != nullptr ? out2 + done : nullptr);
        done += len;
    }
    finishChunk();
}

} // namespace quillimore::dsp

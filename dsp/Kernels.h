// Kernels: the engine's hot loops, built twice (plain x86-64 and x86-64-v3 with AVX2 and FMA)
// and chosen once when the module loads.
#pragma once

#include <cstdint>

namespace quillimore::dsp {

// Most ladder lanes one kernel call runs: every voice of a bank fits in one call, as four
// independent vectors of four, so the stages' latency hides behind the other vectors.
inline constexpr int kMaxLadderLanes = 16;

// Samples per span of the filter envelope's cutoff: one exponential per span (see Kernels::cutoff).
inline constexpr int kCutoffSpan = 32;

// The ladder filters of several voices with the same oversampling, over n samples. Each lane's
// state (four stages and the last input) is read and written back through its pointers.
struct LadderJob {
    int lanes = 0;     // 1..kMaxLadderLanes
    int n = 0;         // samples
    int steps = 2;     // sub-steps per sample (2 x oversampling)
    double rate = 48000.0;
    double* stages[kMaxLadderLanes]{};   // 4 values per lane
    double* prevInput[kMaxLadderLanes]{};
    double drive[kMaxLadderLanes]{};     // input gain before the resonance boost
    const double* u[kMaxLadderLanes]{};  // filter input
    const double* fc[kMaxLadderLanes]{}; // cutoff, Hz
    const double* res[kMaxLadderLanes]{};// resonance
    double* out[kMaxLadderLanes]{};      // filter output
};

// One build of the hot loops. Every function is [audio-thread, no allocation, no lock].
struct Kernels {
    const char* name;
    // Runs `padded` resonators (a multiple of 4; transposed direct form II) over n samples of
    // input x and writes their summed output to y.
    void (*bank)(int padded, int n, const double* x, const double* b0, const double* b2, const double* a1,
                 const double* a2, double* z1, double* z2, double* y) noexcept;
    // Zero-delay-feedback four-pole low-passes with saturating input, see LadderJob.
    void (*ladder)(const LadderJob& job) noexcept;
    // The filter envelope's cutoff at each of n ages (s), a `step` apart: keyTrack x
    // 2^(envAmt e^(-3.2 age)), Hz, within a few ulp. The ages are cut into spans of kCutoffSpan
    // samples counted from the note-on; `phase` is the place of age[0] in its span and *anchor
    // carries e^(-3.2 age) of the span's first sample from one call to the next (read when phase
    // is not 0, left at the last span's). The same samples give the same values however they are
    // cut into calls.
    void (*cutoff)(const double* age, int n, int phase, double step, double keyTrack, double envAmt, double* anchor,
                   double* fc) noexcept;
    // Box-Muller: for each pair p of uniform u1 in [2^-53, 1) and u2 in [0, 1), with
    // r = sqrt(-2 ln u1), out[2p] = r cos(2 pi u2) and out[2p + 1] = r sin(2 pi u2), within
    // 4e-16 of r: the normal values in the order the scalar generator gives them.
    void (*boxMuller)(const double* u1, const double* u2, int pairs, double* out) noexcept;
    // The same for `pairs` pairs drawn from SplitMix64 at *state, as Rng::uniform draws them
    // (u1 then u2 for each pair), leaving *state where those draws leave it. Returns false when
    // some u1 would be 0, which the generator must draw again: *state is then untouched and out
    // unspecified.
    bool (*normalPairs)(uint64_t* state, int pairs, double* out) noexcept;
    // The resonator coefficients of `count` modes, as resonatorCoefs gives them within a few ulp:
    // frequency freq[k] x mul, amplitude amp[k], quality q[k]; gain scales b0 and b2
    // (b2 = -b0 r, a1 = -2 r cos omega, a2 = r^2).
    void (*resonators)(const double* freq, const double* amp, const double* q, int count, double mul, double gain,
                       double rate, double* b0, double* b2, double* a1, double* a2) noexcept;
    // y[i] = tanh(x[i]) within 4 ulp over every double; NaN stays NaN, +-inf gives +-1.
    void (*tanh)(const double* x, double* y, int n) noexcept;
    // y[i] = e^x[i] and 2^x[i], within 2 ulp wherever the result is a normal number; 0 where it
    // would be subnormal, +inf past the largest double; NaN stays NaN.
    void (*exp)(const double* x, double* y, int n) noexcept;
    void (*exp2)(const double* x, double* y, int n) noexcept;
    // y[i] = tanh(x[i]) within 1e-12 relative over every double, the one the ladder runs: shorter
    // than the one above. NaN stays NaN, +-inf gives +-1.
    void (*tanhFast)(const double* x, double* y, int n) noexcept;
};

// [any-thread, lock-free] The kernels in use: the fast build when the processor has AVX2 and
// FMA, unless QUILLIMORE_KERNELS=baseline was set when the module loaded or a test forced it.
const Kernels& activeKernels() noexcept;

// [any-thread] The plain x86-64 build, which runs everywhere.
const Kernels& baselineKernels() noexcept;

// [any-thread] The x86-64-v3 build, or nullptr when this processor cannot run it.
const Kernels* fastKernels() noexcept;

// [main-thread, no audio running] Forces the baseline build (true) or restores the choice made
// at load (false). For tests and diagnosis.
void forceBaselineKernels(bool on) noexcept;

} // namespace quillimore::dsp

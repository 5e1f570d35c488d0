// KernelBody: the hot loops, compiled once per instruction set. The including file defines
// QUILLIMORE_KERNEL_NAMESPACE and QUILLIMORE_KERNEL_NAME; everything here lands in that
// namespace, so the two builds share no symbol. No standard header may be included from here.
#include "dsp/Kernels.h"

namespace quillimore::dsp::QUILLIMORE_KERNEL_NAMESPACE {
namespace {

#include "dsp/kernels/VectorMath.h"

constexpr int kChunk = 512;
// Groups of four resonators run side by side over a whole chunk: five with AVX2 and FMA (their
// states fill ten of the sixteen registers and the coefficients come from memory; measured
// faster than four). With 0 the bank runs a sample at a time across all modes with the state in
// memory instead: SSE2's sixteen 128-bit registers hold too few groups to hide the
// multiply-then-add latency of a chunk-long chain, and the plain form is faster there.
constexpr int kBankGroups = QUILLIMORE_KERNEL_BANK_GROUPS;

// Small fixed loops carry "#pragma GCC unroll" so that their arrays of vectors become registers.

// G groups of four resonators over n (<= kChunk) samples; the state stays in registers for the
// whole run and the per-sample sums are kept as vectors until the end. Modes are independent,
// so G chains run in parallel and hide the multiply-add latency of each one. The first pass of
// a chunk (Fresh) starts the sums instead of adding to them.
template <int G, bool Fresh>
void bankGroups(int n, const double* x, const double* b0, const double* b2, const double* a1, const double* a2,
                double* z1, double* z2, V4* acc) noexcept
{
    V4 cb0[G], cb2[G], ca1[G], ca2[G], s1[G], s2[G];
    #pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        cb0[g] = load4(b0 + 4 * g);
        cb2[g] = load4(b2 + 4 * g);
        ca1[g] = load4(a1 + 4 * g);
        ca2[g] = load4(a2 + 4 * g);
        s1[g] = load4(z1 + 4 * g);
        s2[g] = load4(z2 + 4 * g);
    }
    for (int i = 0; i < n; ++i) {
        const V4 xi = splat(x[i]);
        V4 sum = Fresh ? splat(0.0) : acc[i];
        #pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            const V4 v = cb0[g] * xi + s1[g];
            s1[g] = s2[g] - ca1[g] * v;
            s2[g] = cb2[g] * xi - ca2[g] * v;
            sum += v;
        }
        acc[i] = sum;
    }
    #pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        store4(z1 + 4 * g, s1[g]);
        store4(z2 + 4 * g, s2[g]);
    }
}

// One pass of G groups, for G of 1 up to Max.
template <int Max, bool Fresh>
void bankPass(int groups, int n, const double* x, const double* b0, const double* b2, const double* a1,
              const double* a2, double* z1, double* z2, V4* acc) noexcept
{
    if constexpr (Max > 0) {
        if (groups == Max)
            bankGroups<Max, Fresh>(n, x, b0, b2, a1, a2, z1, z2, acc);
        else
            bankPass<Max - 1, Fresh>(groups, n, x, b0, b2, a1, a2, z1, z2, acc);
    }
}

// The bank in chunks of kChunk samples, in passes of Groups groups. A pass of one or two groups
// waits on its own chains (each sample's update is two dependent multiply-adds), so a rest of
// one joins the last full pass and a rest of two shares a pass with it, split in two halves.
template <int Groups>
void bankInChunks(int padded, int n, const double* x, const double* b0, const double* b2, const double* a1,
                  const double* a2, double* z1, double* z2, double* y) noexcept
{
    if (padded <= 0) {
        for (int i = 0; i < n; ++i) y[i] = 0.0;
        return;
    }
    const int groups = padded / 4;
    // The passes: `full` of Groups groups, then up to two of tail[0] and tail[1] groups.
    int full = groups / Groups;
    const int rest = groups % Groups;
    int tail[2] = {rest, 0};
    if (full > 0 && (rest == 1 || rest == 2)) {
        --full;
        const int joined = Groups + rest;
        tail[0] = joined <= Groups + 1 ? joined : (joined + 1) / 2;
        tail[1] = joined <= Groups + 1 ? 0 : joined / 2;
    }
    for (int start = 0; start < n; start += kChunk) {
        const int len = n - start < kChunk ? n - start : kChunk;
        alignas(32) V4 acc[kChunk];
        const double* xs = x + start;
        int k = 0;
        bool fresh = true;
        auto pass = [&](int size) {
            if (size <= 0) return;
            if (fresh)
                bankPass<Groups + 1, true>(size, len, xs, b0 + k, b2 + k, a1 + k, a2 + k, z1 + k, z2 + k, acc);
            else
                bankPass<Groups + 1, false>(size, len, xs, b0 + k, b2 + k, a1 + k, a2 + k, z1 + k, z2 + k, acc);
            fresh = false;
            k += 4 * size;
        };
        for (int p = 0; p < full; ++p) pass(Groups);
        pass(tail[0]);
        pass(tail[1]);
        for (int i = 0; i < len; ++i) y[start + i] = sum4(acc[i]);
    }
}

// A sample at a time across every mode, the state in memory.
void bankBySample(int padded, int n, const double* __restrict x, const double* __restrict b0,
                  const double* __restrict b2, const double* __restrict a1, const double* __restrict a2,
                  double* __restrict z1, double* __restrict z2, double* __restrict y) noexcept
{
    for (int i = 0; i < n; ++i) {
        // Four partial sums keep whole vector lanes busy across the modes.
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        const double xi = x[i];
        for (int k = 0; k < padded; k += 4) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                const int m = k + j;
                const double v = b0[m] * xi + z1[m];
                z1[m] = z2[m] - a1[m] * v;
                z2[m] = b2[m] * xi - a2[m] * v;
                acc[j] += v;
            }
        }
        y[i] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }
}

template <int Groups>
void bankOf(int padded, int n, const double* x, const double* b0, const double* b2, const double* a1,
            const double* a2, double* z1, double* z2, double* y) noexcept
{
    if constexpr (Groups == 0)
        bankBySample(padded, n, x, b0, b2, a1, a2, z1, z2, y);
    else
        bankInChunks<Groups>(padded, n, x, b0, b2, a1, a2, z1, z2, y);
}

void bank(int padded, int n, const double* x, const double* b0, const double* b2, const double* a1,
          const double* a2, double* z1, double* z2, double* y) noexcept
{
    bankOf<kBankGroups>(padded, n, x, b0, b2, a1, a2, z1, z2, y);
}

// The ladder works in pieces of this many samples, its lanes' inputs and outputs turned from one
// array per lane into one vector per sample and back a piece at a time: four vector loads and
// eight shuffles move sixteen values, where gathering lane by lane takes sixteen loads.
constexpr int kLadderPiece = 32;

// Zeros for the lanes a call does not use: a closed filter on silence.
const double kSilence[kLadderPiece] = {};

// Rows r0..r3 into columns: out[j] = {r0[j], r1[j], r2[j], r3[j]}. Its own inverse.
inline void transpose4(V4 r0, V4 r1, V4 r2, V4 r3, V4* out) noexcept
{
    const V4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
    const V4 t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
    const V4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
    const V4 t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Four lanes' arrays p[0..3] over n samples into one vector per sample.
inline void lanesToVectors(const double* const* p, int n, V4* out) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4) transpose4(load4(p[0] + i), load4(p[1] + i), load4(p[2] + i), load4(p[3] + i), out + i);
    for (; i < n; ++i) out[i] = V4{p[0][i], p[1][i], p[2][i], p[3][i]};
}

// One vector per sample back into four lanes' arrays.
inline void vectorsToLanes(const V4* v, int n, double* const* p) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        V4 rows[4];
        transpose4(v[i], v[i + 1], v[i + 2], v[i + 3], rows);
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) store4(p[j] + i, rows[j]);
    }
    for (; i < n; ++i)
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) p[j][i] = v[i][j];
}

// G vectors of four ladder lanes side by side, one sample at a time, the sub-steps inner.
//
// Within a sample the stages keep t = (1 - g) s, the trapezoidal state scaled by 1 - g = 1/(1 + w):
// a stage is then y = g q + t and t' = 2 (1 - g) y - t, two multiply-adds, and the feedback
// (((s0 g + s1) g + s2) g + s3) / (1 + w) is ((t0 g + t1) g + t2) g + t3. Between samples the
// state is s again, so that the samples do not depend on where a run is cut into calls.
//
// The serial chain of a sub-step is the tanh and what its argument waits on. The stages are linear
// in their input x0, so the next sub-step's feedback is 4 c2 g^4 x0 plus a fixed form in the
// states before this one: the next argument is one multiply-add after the tanh, and the stages
// run beside the chain instead of on it.
template <int G>
void ladderGroups(const LadderJob& job) noexcept
{
    constexpr int L = 4 * G;
    const int lanes = job.lanes;
    const int steps = job.steps;
    const double invSteps = 1.0 / steps;
    const V4 limit = splat(0.45 * job.rate);
    const V4 warp = splat(3.141592653589793 / (job.rate * steps));

    V4 st[G][4], prev[G], drive[G], drive2[G];
    #pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        #pragma GCC unroll 16
        for (int s = 0; s < 4; ++s) st[g][s] = splat(0.0);
        prev[g] = drive[g] = drive2[g] = splat(0.0);
        #pragma GCC unroll 16
        for (int j = 0; j < 4; ++j) {
            const int l = 4 * g + j;
            if (l >= lanes) break;
            #pragma GCC unroll 16
            for (int s = 0; s < 4; ++s) st[g][s][j] = job.stages[l][s];
            prev[g][j] = job.prevInput[l][0];
            drive[g][j] = job.drive[l];
            drive2[g][j] = 2.0 * job.drive[l];
        }
    }

    alignas(32) double sink[kLadderPiece];
    for (int start = 0; start < job.n; start += kLadderPiece) {
        const int len = job.n - start < kLadderPiece ? job.n - start : kLadderPiece;
        const double* uP[L];
        const double* fcP[L];
        const double* resP[L];
        double* outP[L];
        for (int l = 0; l < L; ++l) {
            const bool on = l < lanes;
            uP[l] = on ? job.u[l] + start : kSilence;
            fcP[l] = on ? job.fc[l] + start : kSilence;
            resP[l] = on ? job.res[l] + start : kSilence;
            outP[l] = on ? job.out[l] + start : sink;
        }
        alignas(32) V4 uIn[G][kLadderPiece], fcIn[G][kLadderPiece], resIn[G][kLadderPiece], outV[G][kLadderPiece];
        for (int g = 0; g < G; ++g) {
            lanesToVectors(uP + 4 * g, len, uIn[g]);
            lanesToVectors(fcP + 4 * g, len, fcIn[g]);
            lanesToVectors(resP + 4 * g, len, resIn[g]);
        }
        for (int i = 0; i < len; ++i) {
            V4 t[G][4], g1[G], c2[G], opw[G], kb0[G], kb1[G], kb2[G], kb3[G], kAlpha[G], a[G], da[G], arg[G],
                sum[G];
            #pragma GCC unroll 16
            for (int g = 0; g < G; ++g) {
                const V4 u = uIn[g][i];
                const V4 fc = fcIn[g][i];
                const V4 res = resIn[g][i];
                // Negative or NaN cutoffs (bad input) close the filter instead of making it unstable.
                const V4 f = max4(min4(limit, fc), splat(0.0));
                V4 sn, cs;
                tanParts4(f * warp, sn, cs); // w = sn / cs
                const V4 d1 = sn + cs;
                g1[g] = sn / d1;
                const V4 omg = 1.0 - g1[g]; // 1 / (1 + w)
                opw[g] = d1 / cs;           // 1 + w
                const V4 g2 = g1[g] * g1[g];
                const V4 g4 = g2 * g2;
                const V4 k = 4.0 * res;
                const V4 invDen = 1.0 / (k * g4 + 1.0);
                const V4 kn = k * invDen;
                const V4 dn = (drive2[g] * res + drive[g]) * invDen;
                c2[g] = omg + omg;
                const V4 m = kn * c2[g];
                kb3[g] = m - kn;
                kb2[g] = (2.0 * m - kn) * g1[g];
                kb1[g] = (3.0 * m - kn) * g2;
                kb0[g] = (4.0 * m - kn) * (g2 * g1[g]);
                kAlpha[g] = (4.0 * m) * g4;
                #pragma GCC unroll 16
                for (int s = 0; s < 4; ++s) t[g][s] = st[g][s] * omg;
                // The driven input, rising linearly across the sample a sub-step at a time.
                da[g] = dn * (u - prev[g]) * invSteps;
                a[g] = dn * prev[g] + da[g];
                prev[g] = u;
                const V4 fb = ((t[g][0] * g1[g] + t[g][1]) * g1[g] + t[g][2]) * g1[g] + t[g][3];
                arg[g] = a[g] - kn * fb;
                sum[g] = splat(0.0);
            }
            // The stages of group g fed with x0; their fourth output is summed.
            const auto stages = [&](int g, V4 x0) {
                V4 y = g1[g] * x0 + t[g][0];
                #pragma GCC unroll 16
                for (int s = 0; s < 4; ++s) {
                    if (s > 0) y = g1[g] * y + t[g][s];
                    t[g][s] = c2[g] * y - t[g][s];
                }
                sum[g] += y;
            };
            for (int step = 1; step < steps; ++step) {
                #pragma GCC unroll 16
                for (int g = 0; g < G; ++g) {
                    const V4 x0 = tanhFast4(arg[g]);
                    a[g] += da[g];
                    const V4 base =
                        (((a[g] - kb0[g] * t[g][0]) - kb1[g] * t[g][1]) - kb2[g] * t[g][2]) - kb3[g] * t[g][3];
                    arg[g] = base - kAlpha[g] * x0; // the next sub-step's
                    stages(g, x0);
                }
            }
            #pragma GCC unroll 16
            for (int g = 0; g < G; ++g) stages(g, tanhFast4(arg[g]));
            #pragma GCC unroll 16
            for (int g = 0; g < G; ++g) {
                #pragma GCC unroll 16
                for (int s = 0; s < 4; ++s) st[g][s] = t[g][s] * opw[g];
                outV[g][i] = sum[g] * invSteps;
            }
        }
        for (int g = 0; g < G; ++g) vectorsToLanes(outV[g], len, outP + 4 * g);
    }
    for (int l = 0; l < lanes; ++l) {
        #pragma GCC unroll 16
        for (int s = 0; s < 4; ++s) job.stages[l][s] = st[l / 4][s][l % 4];
        job.prevInput[l][0] = prev[l / 4][l % 4];
    }
}

void ladder(const LadderJob& job) noexcept
{
    if (job.lanes <= 0 || job.n <= 0 || job.steps <= 0) return;
    switch ((job.lanes + 3) / 4) {
    case 1: ladderGroups<1>(job); break;
    case 2: ladderGroups<2>(job); break;
    case 3: ladderGroups<3>(job); break;
    default: ladderGroups<4>(job); break;
    }
}

// y[i] = F(x[i]) four at a time; a ragged tail runs as one padded vector.
template <V4 (*F)(V4)>
void mapN(const double* x, double* y, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4) store4(y + i, F(load4(x + i)));
    if (i < n) {
        alignas(32) double tail[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; i + j < n; ++j) tail[j] = x[i + j];
        const V4 r = F(load4(tail));
        for (int j = 0; i + j < n; ++j) y[i + j] = r[j];
    }
}

// Four resonators' coefficients, as resonatorCoefs gives them, with `gain` folded into b0 and b2.
inline void resonators4(V4 freq, V4 amp, V4 q, double mul, double gain, double rate, V4& b0, V4& b2, V4& a1,
                        V4& a2) noexcept
{
    const V4 limit = splat(0.45 * rate);
    V4 f = freq * mul;
    f = limit < f ? limit : f; // NaN lands on 0 below, as with std::min and std::max
    f = 0.0 < f ? f : splat(0.0);
    const V4 omega = 0x1.921fb54442d18p+2 * f / rate;
    const V4 r = exp4(q >= 0.5 ? -omega / (2.0 * q) : -omega);
    // Close to the unit circle sqrt(1 - r) would round to nothing; keep a floor.
    const V4 s = r > 0.999999999999 ? splat(1e-6) : sqrt4(1.0 - r);
    V4 sinW, cosW;
    sinCosTurn4(omega, sinW, cosW);
    b0 = gain * (amp * s);
    b2 = -b0 * r;
    a1 = -2.0 * r * cosW;
    a2 = r * r;
}

// Whole vectors, then a ragged tail through a padded copy.
void resonators(const double* freq, const double* amp, const double* q, int count, double mul, double gain,
                double rate, double* b0, double* b2, double* a1, double* a2) noexcept
{
    int k = 0;
    V4 c0, c2, c1, c3;
    for (; k + 4 <= count; k += 4) {
        resonators4(load4(freq + k), load4(amp + k), load4(q + k), mul, gain, rate, c0, c2, c1, c3);
        store4(b0 + k, c0);
        store4(b2 + k, c2);
        store4(a1 + k, c1);
        store4(a2 + k, c3);
    }
    if (k < count) {
        alignas(32) double f[4] = {0.0, 0.0, 0.0, 0.0}, a[4] = {0.0, 0.0, 0.0, 0.0}, qs[4] = {1.0, 1.0, 1.0, 1.0};
        for (int j = 0; k + j < count; ++j) {
            f[j] = freq[k + j];
            a[j] = amp[k + j];
            qs[j] = q[k + j];
        }
        resonators4(load4(f), load4(a), load4(qs), mul, gain, rate, c0, c2, c1, c3);
        for (int j = 0; k + j < count; ++j) {
            b0[k + j] = c0[j];
            b2[k + j] = c2[j];
            a1[k + j] = c1[j];
            a2[k + j] = c3[j];
        }
    }
}

// e^(-3.2 age) needs no exponential per sample: each span of kCutoffSpan samples, counted from
// the note-on, takes one for its first sample (the anchor a) and multiplies it by the factors
// e^(-3.2 j step). Nor does 2^(envAmt e^(-3.2 age)): over a span its exponent x = envAmt a
// (1 + g_j), g_j = e^(-3.2 j step) - 1, moves by a fraction of a percent, so
// 2^x = 2^(envAmt a) (1 + expm1(envAmt a g_j ln 2)), one exponential per span and a short
// series per sample. Every value is a few roundings away from the exact one, never a running
// product, and it depends only on where the sample lies in its span, not on how the samples are
// cut into pieces: the anchor carries over between calls. Where the series would not hold (a
// huge envAmt, a very low rate) each sample takes its own 2^x.
void cutoff(const double* age, int n, int phase, double step, double keyTrack, double envAmt, double* anchor,
            double* fc) noexcept
{
    if (n <= 0) return;
    constexpr int S = kCutoffSpan;
    constexpr double kLn2 = 0x1.62e42fefa39efp-1;
    const double spanArg = -3.2 * step * (S - 1);
    const bool series = spanArg >= -0.3 && spanArg <= 0.0;
    alignas(32) double factor[S + 4] = {}, less[S + 4] = {}; // e^(-3.2 j step) and that minus 1
    for (int f = 0; f < S; f += 4) {
        const V4 arg = (-3.2 * step) * (V4{0.0, 1.0, 2.0, 3.0} + static_cast<double>(f));
        store4(factor + f, exp4(arg));
        store4(less + f, expm1Reduced4(arg));
    }
    const bool fast = series && __builtin_fabs(envAmt * less[S - 1]) * kLn2 <= 0.3;
    const V4 kt = splat(keyTrack);
    const V4 amt = splat(envAmt);
    double a = *anchor;
    int j = phase >= 0 && phase < S ? phase : 0;
    for (int start = 0; start < n; start += kChunk) {
        const int len = n - start < kChunk ? n - start : kChunk;
        // The anchors of the spans that start in this run, a vector at a time.
        alignas(32) double anchors[kChunk / S + 4] = {};
        int spans = 0;
        for (int i = j == 0 ? 0 : S - j; i < len; i += S) anchors[spans++] = -3.2 * age[start + i];
        for (int k = 0; k < spans; k += 4) store4(anchors + k, exp4(load4(anchors + k)));
        // A span's stretch at a time (each stretch may write up to three values past its end;
        // the next stretch or the padding takes them).
        alignas(32) double out[kChunk + 8];
        int next = 0;
        for (int i = 0; i < len;) {
            if (j == 0) a = anchors[next++];
            const int stretch = len - i < S - j ? len - i : S - j;
            const V4 av = splat(a);
            if (fast) {
                const V4 x0 = amt * av;
                const V4 base = kt * exp2_4(x0);
                for (int t = 0; t < stretch; t += 4)
                    store4(out + i + t, base * expm1Reduced4((x0 * load4(less + j + t)) * kLn2) + base);
            } else {
                for (int t = 0; t < stretch; t += 4)
                    store4(out + i + t, kt * exp2_4(amt * (av * load4(factor + j + t))));
            }
            i += stretch;
            j = (j + stretch) % S;
        }
        for (int i = 0; i < len; ++i) fc[start + i] = out[i];
    }
    *anchor = a;
}

// Box-Muller pairs: r = sqrt(-2 ln u1), theta = 2 pi u2; c = r cos theta, s = r sin theta, stored
// interleaved as out[2p] = c, out[2p + 1] = s.
inline void boxMuller4(V4 u1, V4 u2, double* out) noexcept
{
    const V4 r = sqrt4(-2.0 * logPositive4(u1));
    V4 sinT, cosT;
    sinCosTurn4(0x1.921fb54442d18p+2 * u2, sinT, cosT);
    const V4 c = r * cosT;
    const V4 s = r * sinT;
    store4(out, __builtin_shufflevector(c, s, 0, 4, 1, 5));
    store4(out + 4, __builtin_shufflevector(c, s, 2, 6, 3, 7));
}

// Whole vectors straight from the draws; only a ragged tail goes through a padded copy (moving
// single lanes into a vector that is then loaded whole stalls the load on every vector).
void boxMuller(const double* u1, const double* u2, int pairs, double* out) noexcept
{
    int p = 0;
    for (; p + 4 <= pairs; p += 4) boxMuller4(load4(u1 + p), load4(u2 + p), out + 2 * p);
    if (p < pairs) {
        alignas(32) double a[4] = {0.5, 0.5, 0.5, 0.5}, b[4] = {0.0, 0.0, 0.0, 0.0}, o[8];
        for (int j = 0; p + j < pairs; ++j) {
            a[j] = u1[p + j];
            b[j] = u2[p + j];
        }
        boxMuller4(load4(a), load4(b), o);
        for (int j = 0; j < 2 * (pairs - p); ++j) out[2 * p + j] = o[j];
    }
}

// SplitMix64's output for four states: the uniform (z >> 11) x 2^-53 of each, exactly as the
// scalar generator gives it.
inline V4 splitMix4(U4 z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    const U4 v = z >> 11; // 53 bits
    // v as a double without a 64-bit conversion: its top 52 bits and its last bit, each under
    // 2^52's exponent; both parts and their sum are exact.
    const U4 high = (v >> 1) | 0x4330000000000000ull;
    const U4 low = (v & 1ull) | 0x4330000000000000ull;
    return ((V4)high - 0x1.0p52) * 0x1.0p-52 + ((V4)low - 0x1.0p52) * 0x1.0p-53;
}

// Pairs of normal values straight from the generator: draw 2p + 1 of the run is pair p's u1,
// draw 2p + 2 its u2, draw k taken at state + k x 0x9E3779B97F4A7C15 (mod 2^64).
bool normalPairs(uint64_t* state, int pairs, double* out) noexcept
{
    constexpr unsigned long long kGolden = 0x9E3779B97F4A7C15ull;
    const unsigned long long s0 = *state;
    U4 s1 = s0 + U4{1, 3, 5, 7} * kGolden;
    U4 s2 = s0 + U4{2, 4, 6, 8} * kGolden;
    const U4 step = U4{} + 8 * kGolden;
    I4 zero = I4{};
    int p = 0;
    for (; p + 4 <= pairs; p += 4) {
        const V4 u1 = splitMix4(s1);
        zero |= (I4)(u1 == 0.0);
        boxMuller4(u1, splitMix4(s2), out + 2 * p);
        s1 += step;
        s2 += step;
    }
    if (p < pairs) {
        const int m = pairs - p;
        const V4 u1 = splitMix4(s1);
        const I4 valid = I4{0, 1, 2, 3} < m;
        zero |= (I4)(u1 == 0.0) & valid;
        alignas(32) double o[8];
        boxMuller4(valid ? u1 : splat(0.5), splitMix4(s2), o);
        for (int j = 0; j < 2 * m; ++j) out[2 * p + j] = o[j];
    }
    if ((zero[0] | zero[1] | zero[2] | zero[3]) != 0) return false;
    *state = s0 + 2ull * static_cast<unsigned long long>(pairs) * kGolden;
    return true;
}

} // namespace

extern const Kernels kTable;
const Kernels kTable = {QUILLIMORE_KERNEL_NAME, bank, ladder, cutoff, boxMuller, normalPairs, resonators, mapN<tanh4>, mapN<exp4>,
                        mapN<exp2_4>, mapN<tanhFast4>};

} // namespace quillimore::dsp::QUILLIMORE_KERNEL_NAMESPACE

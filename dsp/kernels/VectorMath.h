// VectorMath: four-lane double vectors (GCC vector extensions) and the elementary functions the
// kernels need on them. Included only inside a kernel build's own namespace, so that each build
// gets its own copy compiled for its instruction set and no inline function is shared between
// builds (a shared one could be the AVX2 copy on a processor without AVX2).
// Depends on nothing: no standard header may be included from here.

using V4 = double __attribute__((vector_size(32)));
using I4 = long long __attribute__((vector_size(32)));
using U4 = unsigned long long __attribute__((vector_size(32)));

inline V4 splat(double a) noexcept { return V4{a, a, a, a}; }

inline V4 load4(const double* p) noexcept
{
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(double* p, V4 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }

inline double sum4(V4 v) noexcept { return (v[0] + v[1]) + (v[2] + v[3]); }

#if !defined(__AVX__)
// Without AVX a vector is two SSE2 halves: f applied to each pair of halves.
template <class F>
inline V4 byHalves(V4 a, V4 b, F f) noexcept
{
    using V2 = double __attribute__((vector_size(16)));
    V2 a2[2], b2[2];
    __builtin_memcpy(a2, &a, sizeof a);
    __builtin_memcpy(b2, &b, sizeof b);
    const V2 r[2] = {f(a2[0], b2[0]), f(a2[1], b2[1])};
    V4 out;
    __builtin_memcpy(&out, r, sizeof out);
    return out;
}
#endif

// a < b ? a : b (Larger false) or a > b ? a : b (Larger true) as one instruction, minpd or maxpd,
// which returns b when either is NaN. The compiler writes those comparisons as a compare and a
// blend, or four instructions without SSE4.1.
template <bool Larger>
inline V4 minOrMax4(V4 a, V4 b) noexcept
{
#if defined(__AVX__)
    if constexpr (Larger) return __builtin_ia32_maxpd256(a, b);
    else return __builtin_ia32_minpd256(a, b);
#else
    return byHalves(a, b, [](auto x, auto y) {
        if constexpr (Larger) return __builtin_ia32_maxpd(x, y);
        else return __builtin_ia32_minpd(x, y);
    });
#endif
}

inline V4 min4(V4 a, V4 b) noexcept { return minOrMax4<false>(a, b); }
inline V4 max4(V4 a, V4 b) noexcept { return minOrMax4<true>(a, b); }

// Square roots lane by lane, correctly rounded like the scalar one.
inline V4 sqrt4(V4 x) noexcept
{
#if defined(__AVX__)
    return __builtin_ia32_sqrtpd256(x);
#else
    return byHalves(x, x, [](auto a, auto) { return __builtin_ia32_sqrtpd(a); });
#endif
}

// Taylor coefficients 1/k!, exact to the last bit of the division.
constexpr double inverseFactorial(int k) noexcept
{
    double f = 1.0;
    for (int i = 2; i <= k; ++i) f *= i;
    return 1.0 / f;
}

// expm1(r) for |r| <= ln2/2: Taylor to r^13 (truncation below 1e-17 relative) by Estrin's
// scheme, whose pairs run in parallel, so a chain waiting on it is five multiply-adds long
// instead of twelve.
inline V4 expm1Reduced4(V4 r) noexcept
{
    const V4 r2 = r * r;
    const V4 r4 = r2 * r2;
    const V4 r8 = r4 * r4;
    const V4 q01 = inverseFactorial(3) * r + 0.5;
    const V4 q23 = inverseFactorial(5) * r + inverseFactorial(4);
    const V4 q45 = inverseFactorial(7) * r + inverseFactorial(6);
    const V4 q67 = inverseFactorial(9) * r + inverseFactorial(8);
    const V4 q89 = inverseFactorial(11) * r + inverseFactorial(10);
    const V4 q1011 = inverseFactorial(13) * r + inverseFactorial(12);
    const V4 q = (q23 * r2 + q01) + (q67 * r2 + q45) * r4 + (q1011 * r2 + q89) * r8;
    return r + r2 * q;
}

constexpr double kMagicRound = 0x1.8p52; // adding it rounds to an integer, kept in the low bits
constexpr double kLn2Hi = 0x1.62e42p-1;  // ln 2 in 21 bits: n ln2hi is exact for |n| < 2^32
constexpr double kLn2Lo = 0x1.fdf473de6af28p-22;

// 2^n for the integer n held in the low mantissa bits of t = n + kMagicRound, -1022 <= n <= 1023.
inline V4 powerOfTwo4(V4 t) noexcept { return (V4)(((I4)t << 52) + 0x3ff0000000000000ll); }

// 2^y: y = n + f with n = round(y) (f = y - n exactly, |f| <= 1/2), 2^f = 1 + expm1(f ln 2)
// with f ln 2 from the split constant. Within 2 ulp for -1022 <= y <= 1023; below that 0,
// above it +inf; NaN passes through.
inline V4 exp2_4(V4 y) noexcept
{
    const V4 yc = y < -1022.0 ? splat(-1022.0) : (y > 1023.0 ? splat(1023.0) : y);
    const V4 t = yc + kMagicRound;
    const V4 f = yc - (t - kMagicRound);
    const V4 r = f * kLn2Hi + f * kLn2Lo;
    const V4 scale = powerOfTwo4(t);
    const V4 e = scale * expm1Reduced4(r) + scale;
    const V4 out = y < -1022.0 ? splat(0.0) : (y > 1023.0 ? splat(__builtin_inf()) : e);
    return y == y ? out : y + y;
}

// e^x: x = n ln 2 + r (|r| <= ln2/2), e^x = 2^n (1 + expm1(r)). Within 2 ulp for
// -708 <= x <= 709; below that 0, above it +inf; NaN passes through.
inline V4 exp4(V4 x) noexcept
{
    const V4 xc = x < -708.0 ? splat(-708.0) : (x > 709.0 ? splat(709.0) : x);
    const V4 t = xc * 0x1.71547652b82fep+0 + kMagicRound;
    const V4 n = t - kMagicRound;
    const V4 r = (xc - n * kLn2Hi) - n * kLn2Lo;
    const V4 scale = powerOfTwo4(t);
    const V4 e = scale * expm1Reduced4(r) + scale;
    const V4 out = x < -708.0 ? splat(0.0) : (x > 709.0 ? splat(__builtin_inf()) : e);
    return x == x ? out : x + x;
}

// ln x for positive normal x (the uniform draws of the noise are in [2^-53, 1)): x = 2^e m with
// m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(f), f = (m - 1)/(m + 1), |f| <= 0.172, by its
// series to f^23 (truncation below 1e-18). Within 2 ulp; not for zero, negative, subnormal or
// non-finite x.
inline V4 logPositive4(V4 x) noexcept
{
    const I4 bits = (I4)x;
    const I4 mantissaMask = I4{} + 0x000fffffffffffffll;
    V4 m = (V4)((bits & mantissaMask) | 0x3ff0000000000000ll); // [1, 2)
    // The exponent as a double: its 11 bits put under 2^52's exponent, then 2^52 + 1023 taken off.
    V4 e = (V4)(((I4)x >> 52 & 0x7ffll) | 0x4330000000000000ll) - (0x1.0p52 + 1023.0);
    const auto high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;
    const V4 f = (m - 1.0) / (m + 1.0);
    const V4 f2 = f * f;
    V4 s = splat(1.0 / 23);
    s = s * f2 + 1.0 / 21;
    s = s * f2 + 1.0 / 19;
    s = s * f2 + 1.0 / 17;
    s = s * f2 + 1.0 / 15;
    s = s * f2 + 1.0 / 13;
    s = s * f2 + 1.0 / 11;
    s = s * f2 + 1.0 / 9;
    s = s * f2 + 1.0 / 7;
    s = s * f2 + 1.0 / 5;
    s = s * f2 + 1.0 / 3;
    const V4 lnM = 2.0 * f + (2.0 * f) * (f2 * s);
    return e * kLn2Hi + (e * kLn2Lo + lnM);
}

// sin and cos of |y| <= pi/4 from their Taylor series (to y^17 and y^18, truncation below
// 1e-19), within 2 ulp of each.
inline void sinCosSmall4(V4 y, V4& sinOut, V4& cosOut) noexcept
{
    const V4 z = y * y;
    V4 s = splat(inverseFactorial(17));
    s = s * z - inverseFactorial(15);
    s = s * z + inverseFactorial(13);
    s = s * z - inverseFactorial(11);
    s = s * z + inverseFactorial(9);
    s = s * z - inverseFactorial(7);
    s = s * z + inverseFactorial(5);
    s = s * z - inverseFactorial(3);
    V4 c = splat(-inverseFactorial(18));
    c = c * z + inverseFactorial(16);
    c = c * z - inverseFactorial(14);
    c = c * z + inverseFactorial(12);
    c = c * z - inverseFactorial(10);
    c = c * z + inverseFactorial(8);
    c = c * z - inverseFactorial(6);
    c = c * z + inverseFactorial(4);
    c = c * z - 0.5;
    sinOut = y + (y * z) * s;
    cosOut = 1.0 + z * c;
}

// tan x = x N(x^2) / D(x^2) for 0 <= x <= 0.71 (the ladder's pre-warp never goes further): the
// seventh convergent of the continued fraction of tan, within 1e-16 relative there.
inline void tanParts4(V4 x, V4& num, V4& den) noexcept
{
    const V4 z = x * x;
    num = x * (((-4.0 / 225225 * z + 2.0 / 585) * z - 2.0 / 15) * z + 1.0);
    den = (((1.0 / 2027025 * z - 2.0 / 6435) * z + 1.0 / 39) * z - 7.0 / 15) * z + 1.0;
}

// sin and cos of 0 <= x < 2 pi: x = k pi/2 + y (|y| <= pi/4, pi/2 split so that k pi/2hi is
// exact), the Taylor series of both on y, then the quadrant k mod 4. Absolute error below 3e-16.
inline void sinCosTurn4(V4 x, V4& sinOut, V4& cosOut) noexcept
{
    const V4 k = (x * 0x1.45f306dc9c883p-1 + kMagicRound) - kMagicRound; // round(x / (pi/2))
    const V4 y = (x - k * 0x1.921fb4p+0) - k * 0x1.4442d18469899p-24;
    V4 sinY, cosY;
    sinCosSmall4(y, sinY, cosY);
    // k is 0..4 here; 4 is a whole turn, as 0.
    const auto q1 = k == 1.0;
    const auto q2 = k == 2.0;
    const auto q3 = k == 3.0;
    sinOut = q1 ? cosY : (q2 ? -sinY : (q3 ? -cosY : sinY));
    cosOut = q1 ? -sinY : (q2 ? -cosY : (q3 ? sinY : cosY));
}

// tanh(x) = e/(e + 2) with e = expm1(2|x|), the sign put back. expm1 reduces 2|x| by whole
// multiples of ln 2 (n ln 2 + r) and sums 2^n expm1(r) + (2^n - 1). No cancellation near 0, so small arguments keep full precision; arguments
// beyond 22 give exactly +-1 (as tanh rounds there); NaN passes through.
// Measured against the C library: at most 4 ulp over the whole double range.
inline V4 tanh4(V4 x) noexcept
{
    const I4 signMask = I4{} + static_cast<long long>(0x8000000000000000ull);
    const V4 a = (V4)((I4)x & ~signMask);
    V4 y = a + a;
    y = y < 44.0 ? y : splat(44.0); // NaN lands here too and is put back at the end
    const V4 t = y * 0x1.71547652b82fep+0 + kMagicRound; // round(y / ln 2) in the low bits
    const V4 n = t - kMagicRound;
    const V4 r = (y - n * kLn2Hi) - n * kLn2Lo;
    const V4 p = expm1Reduced4(r);
    const V4 scale = powerOfTwo4(t); // n in 0..64
    const V4 e = scale * p + (scale - 1.0);
    const V4 th = e / (e + 2.0);
    const V4 signed_ = (V4)((I4)th | ((I4)x & signMask));
    return x == x ? signed_ : x + x;
}


// tanh with a short latency for the ladder, whose every sub-step waits on one: relative error
// below 1e-12 over the whole double range (1.6e-13 measured against the C library). 2|x| =
// n ln2 + 2h with |h| <= ln2/4 and s = 2^-n give tanh|x| = (expm1(2h) + (1 - s)) / (expm1(2h) +
// (1 + s)); 1 - s and 1 + s are exact, so with n = 0 this is expm1(2h) / (expm1(2h) + 2) and small
// arguments keep their relative precision. expm1(2h) = 2h + h^2 P(h), P of degree 7 fitted at
// Chebyshev nodes (relative error 1.8e-13: a degree more would give 3e-15 for one more multiply-add
// on the chain), by Estrin's scheme so that it is three multiply-adds deep. Arguments beyond 20
// give exactly +-1 (tanh rounds to 1 from 19.06); NaN passes through, as the clamp keeps it.
inline V4 tanhFast4(V4 x) noexcept
{
    const I4 signMask = I4{} + static_cast<long long>(0x8000000000000000ull);
    const V4 a = (V4)((I4)x & ~signMask);
    const V4 c = min4(splat(20.0), a); // a NaN stays
    const V4 t = c * 0x1.71547652b82fep+1 + kMagicRound; // round(2c / ln 2) in the low bits
    const V4 n = t - kMagicRound;
    const V4 h = c - n * 0x1.62e42fefa39efp-2; // |h| <= ln2/4; the constant's error is harmless here
    const V4 h2 = h * h;
    const V4 h4 = h2 * h2;
    const V4 p01 = 0x1.5555555554f97p+0 * h + 0x1.fffffffffe069p+0;
    const V4 p23 = 0x1.111111170ad56p-2 * h + 0x1.55555565c559fp-1;
    const V4 p45 = 0x1.a019c3721fb3ep-6 * h + 0x1.6c166be75a859p-4;
    const V4 p67 = 0x1.72ad3ae3ed777p-10 * h + 0x1.a136b06babd51p-8;
    const V4 p = (p67 * h2 + p45) * h4 + (p23 * h2 + p01);
    const V4 s = (V4)(0x3ff0000000000000ll - ((I4)t << 52)); // 2^-n, n in 0..58
    // Adds where they do as well: the processor has adders beside its multiply-add units.
    const V4 h2x = h + h;
    const V4 num = h2 * p + (h2x + (1.0 - s));
    const V4 den = h2 * p + (h2x + (1.0 + s));
    const V4 th = num / den;
    return (V4)((I4)th | ((I4)x & signMask));
}

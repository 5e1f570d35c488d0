// VectorMath: four-lane double vectors (GCC vector extensions) and the elementary functions the
// kernels need on them. Included only inside a kernel build's own namespace, so that each build
// gets its own copy compiled for its instruction set and no inline function is shared between
// builds (a shared one could be the AVX2 copy on a processor without AVX2).
// Depends on nothing: no standard header may be included from here.

using V4 = double __attribute__((vector_size(32)));
using I4 = long long __attribute__((vector_size(32)));

inline V4 splat(double a) noexcept { return V4{a, a, a, a}; }

inline V4 load4(const double* p) noexcept
{
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(double* p, V4 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }

inline double sum4(V4 v) noexcept { return (v[0] + v[1]) + (v[2] + v[3]); }

// Taylor coefficients 1/k!, exact to the last bit of the division.
constexpr double inverseFactorial(int k) noexcept
{
    double f = 1.0;
    for (int i = 2; i <= k; ++i) f *= i;
    return 1.0 / f;
}

// tanh(x) = e/(e + 2) with e = expm1(2|x|), the sign put back. expm1 reduces 2|x| by whole
// multiples of ln 2 (n ln 2 + r, |r| <= ln2/2, ln 2 split so that n ln2hi is exact) and runs the
// Taylor series of expm1(r) to r^13 (truncation below 1e-17 relative); 2^n comes from the
// exponent bits. No cancellation near 0, so small arguments keep full precision; arguments
// beyond 22 give exactly +-1 (as tanh rounds there); NaN passes through.
// Measured against the C library: at most 4 ulp over the whole double range.
inline V4 tanh4(V4 x) noexcept
{
    const I4 signMask = I4{} + static_cast<long long>(0x8000000000000000ull);
    const V4 a = (V4)((I4)x & ~signMask);
    V4 y = a + a;
    y = y < 44.0 ? y : splat(44.0); // NaN lands here too and is put back at the end
    const V4 magic = splat(0x1.8p52);
    const V4 t = y * 0x1.71547652b82fep+0 + magic; // round(y / ln 2) in the low mantissa bits
    const V4 n = t - magic;
    const V4 r = (y - n * 0x1.62e42p-1) - n * 0x1.fdf473de6af28p-22;
    V4 q = splat(inverseFactorial(13));
    q = q * r + inverseFactorial(12);
    q = q * r + inverseFactorial(11);
    q = q * r + inverseFactorial(10);
    q = q * r + inverseFactorial(9);
    q = q * r + inverseFactorial(8);
    q = q * r + inverseFactorial(7);
    q = q * r + inverseFactorial(6);
    q = q * r + inverseFactorial(5);
    q = q * r + inverseFactorial(4);
    q = q * r + inverseFactorial(3);
    q = q * r + 0.5;
    const V4 p = r + (r * r) * q; // expm1(r)
    const V4 scale = (V4)(((I4)t << 52) + 0x3ff0000000000000ll); // 2^n, n in 0..64
    const V4 e = scale * p + (scale - 1.0);
    const V4 th = e / (e + 2.0);
    const V4 signed_ = (V4)((I4)th | ((I4)x & signMask));
    return x == x ? signed_ : x + x;
}

// tan(x) for 0 <= x <= 0.71 (the ladder's pre-warp never goes further): sin and cos from their
// Taylor series (to x^17 and x^18, truncation below 1e-19) and one division; within 3 ulp.
inline V4 tanSmall4(V4 x) noexcept
{
    const V4 z = x * x;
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
    return (x + (x * z) * s) / (1.0 + z * c);
}

#include "hmo/PlaneRotation.h"

#if ORVANE_VECTOR
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

#if ORVANE_VECTOR

namespace {

// Vector registers filled from and emptied into consecutive elements, byte
// for byte (a single unaligned move once compiled): the elements are
// trivially copyable and never read through another type.
static_assert(std::is_trivially_copyable_v<Real>);
template <class Vector, class Element>
__attribute__((target("avx2"), always_inline)) inline Vector LoadBytes(const Element* p) {
    Vector v;
    std::memcpy(&v, static_cast<const void*>(p), sizeof v);
    return v;
}
template <class Element, class Vector>
__attribute__((target("avx2"), always_inline)) inline void StoreBytes(Element* p, Vector v) {
    std::memcpy(static_cast<void*>(p), &v, sizeof v);
}

}  // namespace

#endif

void RotatePairElementwise(Real* x, Real* y, int n, Real c, Real s) {
    for (int i = 0; i < n; ++i) {
        const Real xi = x[i], yi = y[i];
        x[i] = c * xi - s * yi;
        y[i] = s * xi + c * yi;
    }
}

#if !ORVANE_VECTOR

// Built without the vector paths: the element-wise rotation is the only one.
void RotatePair(Real* x, Real* y, int n, Real c, Real s) { RotatePairElementwise(x, y, n, c, s); }

#elif ORVANE_SOFT

namespace {

// Four elements at a time in double arithmetic, bit for bit the Real48
// operations. Every Real48 is exact as a double (40-bit significand, an
// exponent well inside the double range). An operation's exact result is a
// pair hi + lo: a product's is (a b, fma(a, b, -a b)), a sum's the TwoSum
// pair. hi is the result rounded to 53 bits, and rounding it again to 40
// bits gives the correctly rounded result unless hi lies exactly on a 40-bit
// midpoint while lo is not zero; then the exact result lies on lo's side of
// the midpoint, and moving hi one 53-bit unit that way settles it. After
// rounding come the Real48 range rules: below 2^-128 is zero, from 2^127 on
// the largest magnitude.
constexpr std::int64_t kFraction39 = (std::int64_t{1} << 39) - 1;
constexpr std::int64_t kExponentShift = 1023 - Real48::kBias;  // double exponent minus Real48 exponent

__attribute__((target("avx2,fma"), always_inline)) inline __m256d Decode(__m256i r) {
    const __m256i exponent = _mm256_and_si256(r, _mm256_set1_epi64x(0xFF));
    const __m256i sign = _mm256_slli_epi64(_mm256_srli_epi64(r, 47), 63);
    const __m256i fraction = _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(r, 8), _mm256_set1_epi64x(kFraction39)), 13);
    const __m256i biased = _mm256_slli_epi64(_mm256_add_epi64(exponent, _mm256_set1_epi64x(kExponentShift)), 52);
    const __m256i bits = _mm256_or_si256(sign, _mm256_or_si256(biased, fraction));
    return _mm256_castsi256_pd(_mm256_andnot_si256(_mm256_cmpeq_epi64(exponent, _mm256_setzero_si256()), bits));
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256i Encode(__m256d v) {
    const __m256i bits = _mm256_castpd_si256(v);
    const __m256i exponent =
        _mm256_sub_epi64(_mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7FF)), _mm256_set1_epi64x(kExponentShift));
    const __m256i fraction = _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(bits, 13), _mm256_set1_epi64x(kFraction39)), 8);
    const __m256i sign = _mm256_slli_epi64(_mm256_srli_epi64(bits, 63), 47);
    const __m256i r = _mm256_or_si256(sign, _mm256_or_si256(fraction, exponent));
    return _mm256_andnot_si256(_mm256_castpd_si256(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_EQ_OQ)), r);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256d Round(__m256d hi, __m256d lo) {
    __m256i h = _mm256_castpd_si256(hi);
    const __m256i onMidpoint = _mm256_cmpeq_epi64(_mm256_and_si256(h, _mm256_set1_epi64x(0x1FFF)), _mm256_set1_epi64x(0x1000));
    const __m256i loNonzero = _mm256_castpd_si256(_mm256_cmp_pd(lo, _mm256_setzero_pd(), _CMP_NEQ_OQ));
    // +1 on the magnitude when lo has hi's sign, -1 otherwise.
    const __m256i opposite = _mm256_srli_epi64(_mm256_xor_si256(h, _mm256_castpd_si256(lo)), 63);
    const __m256i step = _mm256_sub_epi64(_mm256_set1_epi64x(1), _mm256_slli_epi64(opposite, 1));
    h = _mm256_add_epi64(h, _mm256_and_si256(step, _mm256_and_si256(onMidpoint, loNonzero)));
    // To 40 bits, nearest, ties to even; a carry runs into the exponent.
    const __m256i odd = _mm256_and_si256(_mm256_srli_epi64(h, 13), _mm256_set1_epi64x(1));
    h = _mm256_add_epi64(h, _mm256_add_epi64(_mm256_set1_epi64x(0xFFF), odd));
    h = _mm256_andnot_si256(_mm256_set1_epi64x(0x1FFF), h);
    const __m256d v = _mm256_castsi256_pd(h);
    const __m256d signMask = _mm256_castsi256_pd(_mm256_set1_epi64x(std::int64_t{1} << 63) );
    const __m256d a = _mm256_andnot_pd(signMask, v);
    const __m256d kept = _mm256_andnot_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p-128), _CMP_LT_OQ), v);
    const __m256d huge = _mm256_cmp_pd(a, _mm256_set1_pd(0x1p127), _CMP_GE_OQ);
    const __m256d largest = _mm256_or_pd(_mm256_and_pd(signMask, v), _mm256_set1_pd(0x1p127 - 0x1p87));
    return _mm256_blendv_pd(kept, largest, huge);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256d Product(__m256d a, __m256d b) {
    const __m256d hi = _mm256_mul_pd(a, b);
    return Round(hi, _mm256_fmsub_pd(a, b, hi));
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256d Sum(__m256d a, __m256d b) {
    const __m256d hi = _mm256_add_pd(a, b);
    const __m256d bb = _mm256_sub_pd(hi, a);
    const __m256d lo = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(hi, bb)), _mm256_sub_pd(b, bb));
    return Round(hi, lo);
}

__attribute__((target("avx2,fma"))) void RotatePairAvx2(Real* x, Real* y, int n, Real c, Real s) {
    const __m256d vc = _mm256_set1_pd(static_cast<double>(c.ToLongDouble()));
    const __m256d vs = _mm256_set1_pd(static_cast<double>(s.ToLongDouble()));
    const __m256d negate = _mm256_castsi256_pd(_mm256_set1_epi64x(std::int64_t{1} << 63));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d xd = Decode(LoadBytes<__m256i>(x + i));
        const __m256d yd = Decode(LoadBytes<__m256i>(y + i));
        const __m256d u = Sum(Product(vc, xd), _mm256_xor_pd(Product(vs, yd), negate));
        const __m256d w = Sum(Product(vs, xd), Product(vc, yd));
        StoreBytes(x + i, Encode(u));
        StoreBytes(y + i, Encode(w));
    }
    RotatePairElementwise(x + i, y + i, n - i, c, s);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

}  // namespace

void RotatePair(Real* x, Real* y, int n, Real c, Real s) {
    static_assert(sizeof(Real) == sizeof(std::uint64_t));
    if (kHaveAvx2)
        RotatePairAvx2(x, y, n, c, s);
    else
        RotatePairElementwise(x, y, n, c, s);
}

#else

namespace {

// The products of two floats are exact in double as in extended precision,
// so c x - s y differs between the two only by where its one rounding before
// the float falls: both give the correctly rounded float of the exact value
// unless that rounding lands on a midpoint between two floats, or the value
// lies outside the normal floats (subnormal, overflowing, infinite or NaN).
// Groups holding such a value are redone in extended precision.
//
// Four elements at a time in AVX2: eight multiplications, four additions and
// the checks per group against some sixteen x87 instructions per element.
__attribute__((target("avx2"), always_inline)) inline __m256i Unsettled(__m256d v) {
    const __m256i onMidpoint =
        _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(v), _mm256_set1_epi64x(0x1FFFFFFF)), _mm256_set1_epi64x(0x10000000));
    const __m256d a = _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    const __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p-126), _CMP_LT_OQ), _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_NEQ_OQ));
    const __m256d huge = _mm256_cmp_pd(a, _mm256_set1_pd(0x1p128), _CMP_NLT_UQ);  // NaN included
    return _mm256_or_si256(onMidpoint, _mm256_castpd_si256(_mm256_or_pd(tiny, huge)));
}

__attribute__((target("avx2"))) void RotatePairAvx2(Real* x, Real* y, int n, Real c, Real s) {
    const __m256d vc = _mm256_set1_pd(c.Value()), vs = _mm256_set1_pd(s.Value());
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d xd = _mm256_cvtps_pd(LoadBytes<__m128>(x + i)), yd = _mm256_cvtps_pd(LoadBytes<__m128>(y + i));
        const __m256d u = _mm256_sub_pd(_mm256_mul_pd(vc, xd), _mm256_mul_pd(vs, yd));
        const __m256d w = _mm256_add_pd(_mm256_mul_pd(vs, xd), _mm256_mul_pd(vc, yd));
        const __m256i flags = _mm256_or_si256(Unsettled(u), Unsettled(w));
        if (_mm256_testz_si256(flags, flags) == 0) {
            RotatePairElementwise(x + i, y + i, 4, c, s);
            continue;
        }
        StoreBytes(x + i, _mm256_cvtpd_ps(u));
        StoreBytes(y + i, _mm256_cvtpd_ps(w));
    }
    RotatePairElementwise(x + i, y + i, n - i, c, s);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

}  // namespace

void RotatePair(Real* x, Real* y, int n, Real c, Real s) {
    static_assert(sizeof(Real) == sizeof(float));
    if (kHaveAvx2)
        RotatePairAvx2(x, y, n, c, s);
    else
        RotatePairElementwise(x, y, n, c, s);
}

#endif

}  // inline namespace ORVANE_EDITION

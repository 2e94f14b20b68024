#include "hmo/Jacobi.h"

#include <cmath>
#include <cstdint>
#include <utility>

#if !ORVANE_SOFT && ORVANE_VECTOR && defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>
#define ORVANE_SSE2_SEARCH 1
#endif

#include "common/Edition.h"
#include "hmo/PlaneRotation.h"
#include "hmo/SecularMatrix.h"
#include "molecule/Molecule.h"

inline namespace ORVANE_EDITION {

namespace {

// Magnitudes are compared exactly, in the cheapest exact form: a float widens
// exactly, so orvane's search needs no extended arithmetic; a Real48 of
// positive sign orders as the integer exponent:fraction, so orvane-soft's
// needs no Real48 comparison.
//
// Rotations stop when no off-diagonal magnitude exceeds 1.0e-5. orvane holds
// the threshold in extended precision and starts the search from its 32-bit
// value; orvane-soft has one Real48 constant for both.
#if ORVANE_SOFT
using Magnitude = std::uint64_t;
Magnitude MagnitudeOf(const Real48& v) {
    if (v.IsZero()) return 0;
    const std::uint64_t bits = v.RawBits();
    return (bits & 0xFF) << 39 | ((bits >> 8) & ((std::uint64_t{1} << 39) - 1));
}
const Magnitude kSearchStart = MagnitudeOf(RealConstant("1.0e-5"));
bool ExceedsThreshold(Magnitude amax) { return amax > kSearchStart; }
#else
using Magnitude = float;
Magnitude MagnitudeOf(const Real& v) { return std::fabs(v.Value()); }
constexpr float kSearchStart = 1.0e-5f;
bool ExceedsThreshold(float amax) { return static_cast<long double>(amax) > 1.0e-5L; }
#endif

// The largest magnitude among v[0..n) and the first index holding it; index
// -1 when every magnitude is zero. A NaN never wins.
#if ORVANE_SSE2_SEARCH
// Four consecutive floats (or ints), byte for byte.
__m128 LoadFour(const Real* p) {
    __m128 v;
    std::memcpy(&v, static_cast<const void*>(p), sizeof v);
    return v;
}
__m128i LoadFour(const int* p) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four lanes at a time: the magnitudes first, then the first lane equal to
// their maximum. maxps returns its second operand when the first is a NaN.
std::pair<Magnitude, int> LargestMagnitude(const Real* v, int n) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 acc = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4) acc = _mm_max_ps(_mm_and_ps(LoadFour(v + i), magnitude), acc);
    acc = _mm_max_ps(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_max_ps(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(2, 3, 0, 1)));
    float best = _mm_cvtss_f32(acc);
    for (int k = i; k < n; ++k) best = MagnitudeOf(v[k]) > best ? MagnitudeOf(v[k]) : best;
    if (!(best > 0.0f)) return {0.0f, -1};
    const __m128 wanted = _mm_set1_ps(best);
    for (i = 0; i + 4 <= n; i += 4) {
        const int lanes = _mm_movemask_ps(_mm_cmpeq_ps(_mm_and_ps(LoadFour(v + i), magnitude), wanted));
        if (lanes != 0) return {best, i + __builtin_ctz(static_cast<unsigned>(lanes))};
    }
    for (; i < n; ++i)
        if (MagnitudeOf(v[i]) == best) return {best, i};
    return {best, -1};  // not reached: best is one of the magnitudes
}
#else
std::pair<Magnitude, int> LargestMagnitude(const Real* v, int n) {
    Magnitude best = Magnitude(0);
    int where = -1;
    for (int i = 0; i < n; ++i) {
        const Magnitude m = MagnitudeOf(v[i]);
        if (m > best) {
            best = m;
            where = i;
        }
    }
    return {best, where};
}
#endif

// The working copy keeps both triangles equal, although the method reads only
// the diagonal and the lower triangle: row p then holds column p too, so every
// element a rotation or a search touches lies along one contiguous row.
class Rotator {
public:
    Rotator(const SecularMatrix& matrix, JacobiResult& result) : n_(matrix.Order), a_(result.a), v_(result.v) {
        a_ = matrix.Elements;
        for (int r = 2; r <= n_; ++r)
            for (int c = 1; c < r; ++c) A(c, r) = A(r, c);
        v_.assign(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), Real(0));
        for (int i = 1; i <= n_; ++i) V(i, i) = Real(1);
    }

    Real& A(int r, int c) { return a_[static_cast<std::size_t>((r - 1) * n_ + (c - 1))]; }
    // Orbital c is kept contiguous: a rotation walks two whole orbitals.
    Real& V(int r, int c) { return v_[static_cast<std::size_t>((c - 1) * n_ + (r - 1))]; }
    int Order() const { return n_; }

    // One plane rotation that removes A(q, p), p < q. Every scalar is stored
    // before the next is computed.
    void Rotate(int p, int q) {
        Real theta = (A(q, q) - A(p, p)) / (2 * A(q, p));
        Real t;
        if (theta >= Real(0))
            t = Sqrt(theta * theta + 1) - theta;
        else
            t = -Sqrt(theta * theta + 1) - theta;
        Real c = 1 / Sqrt(t * t + 1);
        Real s = t * c;
        // Lower-triangle elements (p, i) or (i, p), and (q, i) or (i, q), for
        // every i other than p and q: rows p and q, mirrored into columns p and q.
        Real* rowP = &A(p, 1);
        Real* rowQ = &A(q, 1);
        const Real pp = rowP[p - 1], pq = rowP[q - 1], qp = rowQ[p - 1], qq = rowQ[q - 1];
        RotatePair(rowP, rowQ, n_, c, s);
        rowP[p - 1] = pp;
        rowP[q - 1] = pq;
        rowQ[p - 1] = qp;
        rowQ[q - 1] = qq;
        for (int i = 1; i <= n_; ++i) {
            A(i, p) = rowP[i - 1];
            A(i, q) = rowQ[i - 1];
        }
        Real y = A(q, p);
        A(p, p) = A(p, p) - t * y;
        A(q, q) = A(q, q) + t * y;
        A(q, p) = Real(0);
        A(p, q) = Real(0);
        RotatePair(&V(1, p), &V(1, q), n_, c, s);
    }

private:
    int n_;
    std::vector<Real>& a_;
    std::vector<Real>& v_;
};

// The plain search: the lower triangle column by column, rows downwards; a
// strictly larger magnitude wins, so the first of equals stays.
bool FullScan(Rotator& r, int& p, int& q) {
    // In the edition's own reals, independent of the magnitude keys above:
    // the fast search is checked against this one.
#if ORVANE_SOFT
    const Real threshold = RealConstant("1.0e-5");
    Real amax = threshold;
#else
    Real amax = Float32x(1.0e-5f);
#endif
    for (int col = 1; col <= r.Order() - 1; ++col) {
        for (int row = col + 1; row <= r.Order(); ++row) {
            const Real m = Abs(r.A(row, col));
            if (m > amax) {
                amax = m;
                p = col;
                q = row;
            }
        }
    }
#if ORVANE_SOFT
    return amax > threshold;
#else
    return Wide(amax) > 1.0e-5L;
#endif
}

// Each column's largest magnitude below the diagonal and the first row where
// it stands. A rotation on (p, q) changes all of columns p and q and, in the
// other columns, only rows p and q; such a column is rescanned only when the
// row holding its maximum got smaller.
class ColumnMaxima {
public:
    explicit ColumnMaxima(Rotator& r) : r_(r), max_(static_cast<std::size_t>(r.Order() + 1)), row_(max_.size(), 0) {
        for (int col = 1; col <= r_.Order() - 1; ++col) Rescan(col);
    }

    // The largest magnitude first, then the first column holding it: the
    // same winner as a strict comparison in column order, without a branch
    // per column on the way.
    bool Find(int& p, int& q) const {
        const int columns = r_.Order() - 1;
        // Four running maxima, so that the comparisons do not wait on one
        // another; a maximum never holds a NaN (the updates skip them), so
        // their order does not matter.
        Magnitude m[4] = {kSearchStart, kSearchStart, kSearchStart, kSearchStart};
        int col = 1;
        for (; col + 3 <= columns; col += 4)
            for (int k = 0; k < 4; ++k) m[k] = Max(col + k) > m[k] ? Max(col + k) : m[k];
        for (; col <= columns; ++col) m[0] = Max(col) > m[0] ? Max(col) : m[0];
        const Magnitude a01 = m[1] > m[0] ? m[1] : m[0], a23 = m[3] > m[2] ? m[3] : m[2];
        const Magnitude amax = a23 > a01 ? a23 : a01;
        if (!ExceedsThreshold(amax)) return false;
        for (col = 1; col <= columns; ++col) {
            if (Max(col) == amax) {
                p = col;
                q = row_[static_cast<std::size_t>(col)];
                return true;
            }
        }
        return false;
    }

    void AfterRotation(int p, int q) {
        const int n = r_.Order();
        const Real* rowP = &r_.A(p, 1);  // column col's rows p and q, mirrored
        const Real* rowQ = &r_.A(q, 1);
        // Rows p (only left of p) and q changed in the columns left of q.
        // Most columns keep their maximum where it was: both new values
        // below it, and it not in row p or q.
        auto keeps = [&](int col) {
            const int where = row_[static_cast<std::size_t>(col)];
            const Magnitude best = Max(col);
            return where != p && where != q && MagnitudeOf(rowQ[col - 1]) < best && (col > p || MagnitudeOf(rowP[col - 1]) < best);
        };
        int col = 1;
#if ORVANE_SSE2_SEARCH
        // The same test four columns at a time; a NaN fails "below".
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128i vp = _mm_set1_epi32(p), vq = _mm_set1_epi32(q);
        for (; col + 3 <= q - 1; col += 4) {
            const __m128 best = _mm_loadu_ps(&Max(col));
            const __m128i where = LoadFour(&row_[static_cast<std::size_t>(col)]);
            const __m128i columns = _mm_add_epi32(_mm_set1_epi32(col), _mm_setr_epi32(0, 1, 2, 3));
            const __m128 qBelow = _mm_cmplt_ps(_mm_and_ps(LoadFour(rowQ + col - 1), magnitude), best);
            const __m128 pBelow = _mm_or_ps(_mm_cmplt_ps(_mm_and_ps(LoadFour(rowP + col - 1), magnitude), best),
                                            _mm_castsi128_ps(_mm_cmpgt_epi32(columns, vp)));
            const __m128i inPQ = _mm_or_si128(_mm_cmpeq_epi32(where, vp), _mm_cmpeq_epi32(where, vq));
            const __m128 keep = _mm_andnot_ps(_mm_castsi128_ps(inPQ), _mm_and_ps(qBelow, pBelow));
            unsigned lanes = static_cast<unsigned>(~_mm_movemask_ps(keep)) & 0xFu;
            while (lanes != 0) {
                const int c = col + __builtin_ctz(lanes);
                lanes &= lanes - 1;
                if (c != p) Update(c, c < p ? p : 0, q);
            }
        }
#endif
        for (; col <= q - 1; ++col)
            if (col != p && !keeps(col)) Update(col, col < p ? p : 0, q);
        if (p <= n - 1) Rescan(p);
        if (q <= n - 1) Rescan(q);
    }

private:
    Magnitude& Max(int col) { return max_[static_cast<std::size_t>(col)]; }
    const Magnitude& Max(int col) const { return max_[static_cast<std::size_t>(col)]; }

    void Rescan(int col) {
        // Column col below the diagonal, mirrored in row col right of it.
        const auto [best, index] = LargestMagnitude(&r_.A(col, col + 1), r_.Order() - col);
        Max(col) = best;
        row_[static_cast<std::size_t>(col)] = index < 0 ? 0 : col + 1 + index;
    }

    // rowA may be 0 (no change there); rowB is always a changed row.
    void Update(int col, int rowA, int rowB) {
        int where = row_[static_cast<std::size_t>(col)];
        Magnitude best = Max(col);
        if (where != 0 && (where == rowA || where == rowB)) {
            const Magnitude now = MagnitudeOf(r_.A(where, col));
            if (!(now >= best)) {
                Rescan(col);
                return;
            }
            best = now;
        }
        for (int row : {rowA, rowB}) {
            if (row == 0) continue;
            const Magnitude m = MagnitudeOf(r_.A(row, col));
            if (m > best || (m == best && where != 0 && row < where && m > Magnitude(0))) {
                best = m;
                where = row;
            }
        }
        Max(col) = best;
        row_[static_cast<std::size_t>(col)] = where;
    }

    Rotator& r_;
    std::vector<Magnitude> max_;
    std::vector<int> row_;
};

}  // namespace

JacobiResult RunJacobi(const SecularMatrix& matrix, PivotSearch search, bool keepPivots, int maxPasses) {
    JacobiResult result;
    result.order = matrix.Order;
    Rotator rotator(matrix, result);
    int p = 0, q = 0;
    if (search == PivotSearch::FullScan) {
        for (;;) {
            if (result.passes == maxPasses) {
                result.converged = false;
                break;
            }
            ++result.passes;
            if (!FullScan(rotator, p, q)) break;
            if (keepPivots) result.pivots.emplace_back(p, q);
            rotator.Rotate(p, q);
        }
    } else {
        ColumnMaxima maxima(rotator);
        for (;;) {
            if (result.passes == maxPasses) {
                result.converged = false;
                break;
            }
            ++result.passes;
            if (!maxima.Find(p, q)) break;
            if (keepPivots) result.pivots.emplace_back(p, q);
            rotator.Rotate(p, q);
            maxima.AfterRotation(p, q);
        }
    }
    return result;
}

namespace {

bool AllFinite(const JacobiResult& result) {
    for (const std::vector<Real>* block : {&result.a, &result.v})
        for (const Real& x : *block)
            if (!std::isfinite(Wide(x))) return false;
    return true;
}

}  // namespace

Diagonalisation SecularMatrix::Diagonalise(Molecule& molecule, int maxPasses) const {
    const JacobiResult result = RunJacobi(*this, PivotSearch::ColumnMaxima, false, maxPasses);
    Diagonalisation outcome;
    outcome.passes = result.passes;
    if (!result.converged) {
        outcome.fault = DiagonalisationFault::NoConvergence;
        return outcome;
    }
    if (!AllFinite(result)) {
        outcome.fault = DiagonalisationFault::NotFinite;
        return outcome;
    }
    for (int i = 1; i <= Order; ++i) {
        for (int j = 1; j <= Order; ++j) molecule.Vector(i)[j] = result.V(j, i);
        molecule.Energy(i) = result.A(i, i);
    }
    return outcome;
}

}  // inline namespace ORVANE_EDITION

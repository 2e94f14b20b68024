#include "hmo/Jacobi.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if ORVANE_VECTOR
#include <emmintrin.h>
#endif

#include "common/Edition.h"
#include "hmo/PlaneRotation.h"
#include "hmo/SecularMatrix.h"
#include "molecule/Molecule.h"

inline namespace ORVANE_EDITION {

namespace {

// Rotations stop when no off-diagonal magnitude exceeds 1.0e-5. The plain
// search holds the threshold as the method does: orvane in extended
// precision, starting the search from its 32-bit value; orvane-soft as one
// Real48. The fast search compares magnitude keys (common/Real.h) with the
// key of the edition's nearest real to 1.0e-5, the same test: no float lies
// between 1.0e-5f and 1.0e-5.
const Real kSearchStart = RealConstant("1.0e-5");
const auto kThreshold = OperandConstant("1.0e-5");
const Magnitude kSearchStartKey = MagnitudeKey(kSearchStart);

// Column col keeps its maximum `best`, held in row `where`, after a
// rotation on (p, q) changed its rows q and (left of p) p: both new values
// below it, and it not in row p or q. A NaN is never below.
bool KeepsMaximum(Magnitude best, int where, Real inP, Real inQ, int col, int p, int q) {
    return where != p && where != q && MagnitudeKey(inQ) < best && (col > p || MagnitudeKey(inP) < best);
}

// The searches over magnitude keys, four at a time where the keys are floats.
template <class Key>
struct KeySearch {
    // The largest magnitude among v[0..n) and the first index holding it;
    // index -1 when every magnitude is zero. A NaN never wins.
    static std::pair<Key, int> Largest(const Real* v, int n) {
        Key best = Key(0);
        int where = -1;
        for (int i = 0; i < n; ++i) {
            const Key m = MagnitudeKey(v[i]);
            if (m > best) {
                best = m;
                where = i;
            }
        }
        return {best, where};
    }

    // Of columns col .. col + 3, those that may not keep their maximum (bit
    // k for column col + k).
    static unsigned Changed(const Key* best, const int* where, const Real* rowP, const Real* rowQ, int col, int p, int q) {
        unsigned lanes = 0;
        for (int k = 0; k < 4; ++k)
            if (!KeepsMaximum(best[k], where[k], rowP[col - 1 + k], rowQ[col - 1 + k], col + k, p, q)) lanes |= 1u << k;
        return lanes;
    }
};

#if ORVANE_VECTOR
// SSE2, part of every x86-64 processor. The magnitude of a float is the
// float with its sign bit cleared, so these are the scalar comparisons
// lane by lane.
template <>
struct KeySearch<float> {
    // Four floats (or ints) at once, byte for byte.
    static __m128 LoadFour(const void* p) {
        __m128 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static __m128i LoadFourInts(const int* p) {
        __m128i v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // The magnitudes' maximum first, then the first lane equal to it. maxps
    // returns its second operand when the first is a NaN.
    static std::pair<float, int> Largest(const Float32x* v, int n) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128 acc = _mm_setzero_ps();
        int i = 0;
        for (; i + 4 <= n; i += 4) acc = _mm_max_ps(_mm_and_ps(LoadFour(v + i), magnitude), acc);
        acc = _mm_max_ps(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(1, 0, 3, 2)));
        acc = _mm_max_ps(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(2, 3, 0, 1)));
        float best = _mm_cvtss_f32(acc);
        for (int k = i; k < n; ++k) best = MagnitudeKey(v[k]) > best ? MagnitudeKey(v[k]) : best;
        if (!(best > 0.0f)) return {0.0f, -1};
        const __m128 wanted = _mm_set1_ps(best);
        for (i = 0; i + 4 <= n; i += 4) {
            const int lanes = _mm_movemask_ps(_mm_cmpeq_ps(_mm_and_ps(LoadFour(v + i), magnitude), wanted));
            if (lanes != 0) return {best, i + __builtin_ctz(static_cast<unsigned>(lanes))};
        }
        for (; i < n; ++i)
            if (MagnitudeKey(v[i]) == best) return {best, i};
        return {best, -1};  // not reached: best is one of the magnitudes
    }

    // KeepsMaximum for four columns; a NaN fails "below".
    static unsigned Changed(const float* best, const int* where, const Float32x* rowP, const Float32x* rowQ, int col, int p, int q) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128i vp = _mm_set1_epi32(p), vq = _mm_set1_epi32(q);
        const __m128 b = LoadFour(best);
        const __m128i w = LoadFourInts(where);
        const __m128i columns = _mm_add_epi32(_mm_set1_epi32(col), _mm_setr_epi32(0, 1, 2, 3));
        const __m128 qBelow = _mm_cmplt_ps(_mm_and_ps(LoadFour(rowQ + col - 1), magnitude), b);
        const __m128 pBelow = _mm_or_ps(_mm_cmplt_ps(_mm_and_ps(LoadFour(rowP + col - 1), magnitude), b),
                                        _mm_castsi128_ps(_mm_cmpgt_epi32(columns, vp)));
        const __m128i inPQ = _mm_or_si128(_mm_cmpeq_epi32(w, vp), _mm_cmpeq_epi32(w, vq));
        const __m128 keep = _mm_andnot_ps(_mm_castsi128_ps(inPQ), _mm_and_ps(qBelow, pBelow));
        return static_cast<unsigned>(~_mm_movemask_ps(keep)) & 0xFu;
    }
};
#endif

using Search = KeySearch<Magnitude>;

// The scalars of one rotation removing A(q, p), each stored before the next
// is computed.
struct Angle {
    Real t, c, s;
};
Angle AngleFor(Real app, Real aqq, Real aqp) {
    Real theta = (aqq - app) / (2 * aqp);
    Real t;
    if (theta >= Real(0))
        t = Sqrt(theta * theta + 1) - theta;
    else
        t = -Sqrt(theta * theta + 1) - theta;
    Real c = 1 / Sqrt(t * t + 1);
    Real s = t * c;
    return {t, c, s};
}

// The plain search: the lower triangle column by column, rows downwards; a
// strictly larger magnitude wins, so the first of equals stays. In the
// edition's own reals, independent of the magnitude keys: the fast search
// is checked against this one.
template <class Matrix>
bool FullScan(Matrix& m, int& p, int& q) {
    Real amax = kSearchStart;
    for (int col = 1; col <= m.Order() - 1; ++col) {
        for (int row = col + 1; row <= m.Order(); ++row) {
            const Real a = Abs(m.A(row, col));
            if (a > amax) {
                amax = a;
                p = col;
                q = row;
            }
        }
    }
    return amax > kThreshold;
}

// The working blocks as the method describes them: the lower triangle and
// the diagonal current, rotated element by element.
class ReferenceRotator {
public:
    ReferenceRotator(const SecularMatrix& matrix, JacobiResult& result) : n_(matrix.Order), a_(result.a), v_(result.v) {
        a_ = matrix.Elements;
        v_.assign(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), Real(0));
        for (int i = 1; i <= n_; ++i) V(i, i) = Real(1);
    }

    Real& A(int r, int c) { return a_[static_cast<std::size_t>((r - 1) * n_ + (c - 1))]; }
    Real& V(int r, int c) { return v_[static_cast<std::size_t>((c - 1) * n_ + (r - 1))]; }
    int Order() const { return n_; }

    void Rotate(int p, int q) {
        const auto [t, c, s] = AngleFor(A(p, p), A(q, q), A(q, p));
        auto turn = [&](Real& x, Real& y) {
            const Real x0 = x, y0 = y;
            x = c * x0 - s * y0;
            y = s * x0 + c * y0;
        };
        for (int i = 1; i <= p - 1; ++i) turn(A(p, i), A(q, i));
        for (int i = p + 1; i <= q - 1; ++i) turn(A(i, p), A(q, i));
        for (int i = q + 1; i <= n_; ++i) turn(A(i, p), A(i, q));
        Real y = A(q, p);
        A(p, p) = A(p, p) - t * y;
        A(q, q) = A(q, q) + t * y;
        A(q, p) = Real(0);
        A(p, q) = Real(0);
        for (int i = 1; i <= n_; ++i) turn(V(i, p), V(i, q));
    }

private:
    int n_;
    std::vector<Real>& a_;
    std::vector<Real>& v_;
};

// The working copy keeps both triangles equal, although the method reads only
// the diagonal and the lower triangle: row p then holds column p too, so every
// element a rotation or a search reads lies along one contiguous row.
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

    // The reference's rotation on whole rows p and q, mirrored into columns
    // p and q as they are computed; the four elements at the crossings are
    // the reference's own, put back afterwards.
    void Rotate(int p, int q) {
        const auto [t, c, s] = AngleFor(A(p, p), A(q, q), A(q, p));
        Real* rowP = &A(p, 1);
        Real* rowQ = &A(q, 1);
        const Real pp = rowP[p - 1], qq = rowQ[q - 1], y = rowQ[p - 1];
        RotatePairMirrored(rowP, rowQ, n_, c, s, &A(1, p), &A(1, q), n_);
        A(p, p) = pp - t * y;
        A(q, q) = qq + t * y;
        A(q, p) = Real(0);
        A(p, q) = Real(0);
        RotatePair(&V(1, p), &V(1, q), n_, c, s);
    }

private:
    int n_;
    std::vector<Real>& a_;
    std::vector<Real>& v_;
};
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
        Magnitude m[4] = {kSearchStartKey, kSearchStartKey, kSearchStartKey, kSearchStartKey};
        int col = 1;
        for (; col + 3 <= columns; col += 4)
            for (int k = 0; k < 4; ++k) m[k] = Max(col + k) > m[k] ? Max(col + k) : m[k];
        for (; col <= columns; ++col) m[0] = Max(col) > m[0] ? Max(col) : m[0];
        const Magnitude a01 = m[1] > m[0] ? m[1] : m[0], a23 = m[3] > m[2] ? m[3] : m[2];
        const Magnitude amax = a23 > a01 ? a23 : a01;
        if (!(amax > kSearchStartKey)) return false;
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
        // Rows p (only left of p) and q changed in the columns left of q;
        // most columns keep their maximum (KeepsMaximum).
        int col = 1;
        for (; col + 3 <= q - 1; col += 4) {
            unsigned lanes = Search::Changed(&Max(col), &row_[static_cast<std::size_t>(col)], rowP, rowQ, col, p, q);
            while (lanes != 0) {
                const int c = col + __builtin_ctz(lanes);
                lanes &= lanes - 1;
                if (c != p) Update(c, c < p ? p : 0, q);
            }
        }
        for (; col <= q - 1; ++col)
            if (col != p && !KeepsMaximum(Max(col), row_[static_cast<std::size_t>(col)], rowP[col - 1], rowQ[col - 1], col, p, q))
                Update(col, col < p ? p : 0, q);
        if (p <= n - 1) Rescan(p);
        if (q <= n - 1) Rescan(q);
    }

private:
    Magnitude& Max(int col) { return max_[static_cast<std::size_t>(col)]; }
    const Magnitude& Max(int col) const { return max_[static_cast<std::size_t>(col)]; }

    void Rescan(int col) {
        // Column col below the diagonal, mirrored in row col right of it.
        const auto [best, index] = Search::Largest(&r_.A(col, col + 1), r_.Order() - col);
        Max(col) = best;
        row_[static_cast<std::size_t>(col)] = index < 0 ? 0 : col + 1 + index;
    }

    // rowA may be 0 (no change there); rowB is always a changed row.
    void Update(int col, int rowA, int rowB) {
        int where = row_[static_cast<std::size_t>(col)];
        Magnitude best = Max(col);
        if (where != 0 && (where == rowA || where == rowB)) {
            const Magnitude now = MagnitudeKey(r_.A(where, col));
            if (!(now >= best)) {
                Rescan(col);
                return;
            }
            best = now;
        }
        for (int row : {rowA, rowB}) {
            if (row == 0) continue;
            const Magnitude m = MagnitudeKey(r_.A(row, col));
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
    // One pass: false when it finds nothing to remove.
    auto run = [&](auto pass) {
        int p = 0, q = 0;
        for (;;) {
            if (result.passes == maxPasses) {
                result.converged = false;
                return;
            }
            ++result.passes;
            if (!pass(p, q)) return;
            if (keepPivots) result.pivots.emplace_back(p, q);
        }
    };
    if (search == PivotSearch::Reference) {
        ReferenceRotator rotator(matrix, result);
        run([&](int& p, int& q) { return FullScan(rotator, p, q) && (rotator.Rotate(p, q), true); });
    } else if (search == PivotSearch::FullScan) {
        Rotator rotator(matrix, result);
        run([&](int& p, int& q) { return FullScan(rotator, p, q) && (rotator.Rotate(p, q), true); });
    } else {
        Rotator rotator(matrix, result);
        ColumnMaxima maxima(rotator);
        run([&](int& p, int& q) {
            if (!maxima.Find(p, q)) return false;
            rotator.Rotate(p, q);
            maxima.AfterRotation(p, q);
            return true;
        });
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

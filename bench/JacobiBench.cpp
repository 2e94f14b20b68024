// Diagonalisation of 100-atom molecules: the Jacobi method of this edition
// (with the plain full scan and the element-wise reference beside it) and
// LAPACK's dsyev on the same matrix.
//
// Cost per rotation: O(n) for the rotation itself (rows p and q mirrored
// into their columns in one pass, then the two orbitals: four elements per
// AVX2 step in both editions where the processor has AVX2, one by one
// otherwise; BM_RotatePair measures the two on rows of 100), plus O(n) to
// pick the pivot from the column maxima and O(n) per rescanned column
// (columns p and q always, others only when their maximum shrank; about
// three per rotation on these molecules); the plain search costs n(n-1)/2
// comparisons per rotation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "hmo/Jacobi.h"
#include "hmo/PlaneRotation.h"
#include "hmo/SecularMatrix.h"

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
                       const int* lwork, int* info);

namespace {

struct Graph {
    int n = 0;
    std::vector<double> h;
    std::vector<std::pair<int, int>> bonds;  // from 1
    std::vector<double> k;
};

Graph Ring(int n) {
    Graph g{n, std::vector<double>(static_cast<std::size_t>(n), 0.0), {}, {}};
    for (int i = 1; i <= n; ++i) {
        g.bonds.emplace_back(i, i % n + 1);
        g.k.push_back(1.0);
    }
    return g;
}

Graph Chain(int n) {
    Graph g = Ring(n);
    g.bonds.pop_back();
    g.k.pop_back();
    return g;
}

// The 100 honeycomb sites nearest to the centre of a hexagon, bonded at unit
// distance; every seventh atom a pyridine nitrogen, every eleventh an oxygen.
Graph Flake(int n) {
    std::vector<std::pair<double, double>> sites;
    const double s3 = std::sqrt(3.0);
    for (int i = -12; i <= 12; ++i)
        for (int j = -12; j <= 12; ++j) {
            const double x = 1.5 * i, y = s3 * (j + 0.5 * (i & 1));
            sites.emplace_back(x + 1.0, y);
            sites.emplace_back(x + 0.5, y + s3 / 2);
        }
    std::multiset<std::pair<double, int>> byDistance;
    for (std::size_t i = 0; i < sites.size(); ++i)
        byDistance.emplace(std::hypot(sites[i].first - 0.25, sites[i].second - 0.1), static_cast<int>(i));
    std::vector<std::pair<double, double>> atoms;
    for (auto it = byDistance.begin(); static_cast<int>(atoms.size()) < n; ++it) atoms.push_back(sites[static_cast<std::size_t>(it->second)]);
    Graph g{n, std::vector<double>(static_cast<std::size_t>(n), 0.0), {}, {}};
    for (int i = 0; i < n; ++i) {
        if (i % 7 == 3) g.h[static_cast<std::size_t>(i)] = 0.5;
        if (i % 11 == 5) g.h[static_cast<std::size_t>(i)] = 1.0;
        for (int j = i + 1; j < n; ++j) {
            const double d = std::hypot(atoms[static_cast<std::size_t>(i)].first - atoms[static_cast<std::size_t>(j)].first,
                                        atoms[static_cast<std::size_t>(i)].second - atoms[static_cast<std::size_t>(j)].second);
            if (std::fabs(d - 1.0) < 1e-6) {
                g.bonds.emplace_back(i + 1, j + 1);
                g.k.push_back(g.h[static_cast<std::size_t>(i)] != 0.0 || g.h[static_cast<std::size_t>(j)] != 0.0 ? 0.8 : 1.0);
            }
        }
    }
    return g;
}

Graph Make(int kind) { return kind == 0 ? Ring(100) : kind == 1 ? Chain(100) : Flake(100); }

SecularMatrix MatrixOf(const Graph& g) {
    SecularMatrix m(static_cast<std::int16_t>(g.n));
    m.Clear();
    for (int i = 1; i <= g.n; ++i) m.At(i, i) = FromReal48(Real48::NearestTo(g.h[static_cast<std::size_t>(i - 1)]));
    for (std::size_t b = 0; b < g.bonds.size(); ++b) {
        const Real k = FromReal48(Real48::NearestTo(g.k[b]));
        m.At(g.bonds[b].first, g.bonds[b].second) = k;
        m.At(g.bonds[b].second, g.bonds[b].first) = k;
    }
    return m;
}

void Label(benchmark::State& state) {
    static const char* kNames[] = {"ring", "chain", "flake"};
    state.SetLabel(kNames[state.range(0)]);
}

// Molecule state.range(0) diagonalised with `search`, its rotations counted.
void Diagonalise(benchmark::State& state, PivotSearch search) {
    const SecularMatrix m = MatrixOf(Make(static_cast<int>(state.range(0))));
    int passes = 0;
    for (auto _ : state) {
        JacobiResult r = RunJacobi(m, search);
        passes = r.passes;
        benchmark::DoNotOptimize(r.a.data());
    }
    state.counters["rotations"] = passes - 1;
    Label(state);
}

void BM_Jacobi(benchmark::State& state) { Diagonalise(state, PivotSearch::ColumnMaxima); }
void BM_JacobiFullScan(benchmark::State& state) { Diagonalise(state, PivotSearch::FullScan); }
void BM_JacobiReference(benchmark::State& state) { Diagonalise(state, PivotSearch::Reference); }

void BM_Dsyev(benchmark::State& state) {
    const SecularMatrix m = MatrixOf(Make(static_cast<int>(state.range(0))));
    const int n = m.Order;
    std::vector<double> a0(static_cast<std::size_t>(n * n));
    for (std::size_t i = 0; i < a0.size(); ++i) a0[i] = static_cast<double>(Wide(m.Elements[i]));
    std::vector<double> a, w(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(64 * n));
    const int lwork = 64 * n;
    int info = 0;
    for (auto _ : state) {
        a = a0;
        dsyev_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info);
        benchmark::DoNotOptimize(w.data());
    }
    Label(state);
}

// One rotation of two rows of 100, the vector path against the element-wise
// reference of the edition.
void BM_RotatePair(benchmark::State& state) {
    std::vector<Real> x, y;
    for (int i = 0; i < 100; ++i) {
        x.push_back(FromReal48(Real48::NearestTo(std::sin(i + 0.5L))));
        y.push_back(FromReal48(Real48::NearestTo(std::cos(i * 0.7L))));
    }
    const Real c = FromReal48(Real48::NearestTo(0.8L)), s = FromReal48(Real48::NearestTo(0.6L));
    const bool reference = state.range(0) == 1;
    std::vector<Held> hx, hy;
    for (int i = 0; i < 100; ++i) {
        hx.push_back(Hold(x[static_cast<std::size_t>(i)]));
        hy.push_back(Hold(y[static_cast<std::size_t>(i)]));
    }
    for (auto _ : state) {
        // Forth and back keeps the values in range.
        if (reference) {
            RotatePairElementwise(x.data(), y.data(), 100, c, s);
            RotatePairElementwise(x.data(), y.data(), 100, c, -s);
        } else {
            RotatePair(hx.data(), hy.data(), 100, c, s);
            RotatePair(hx.data(), hy.data(), 100, c, -s);
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(hx.data());
    }
    state.SetLabel(reference ? "element-wise" : "vector");
}

}  // namespace

BENCHMARK(BM_RotatePair)->DenseRange(0, 1);
BENCHMARK(BM_Jacobi)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JacobiFullScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JacobiReference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dsyev)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

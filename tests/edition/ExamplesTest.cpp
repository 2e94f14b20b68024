// The example molecules, computed, against closed forms and the values of the
// HMO literature. Sources of the tabulated figures:
//   [CS] C. A. Coulson, A. Streitwieser, Dictionary of pi-Electron
//        Calculations, Pergamon, 1965 (energies, bond orders, charges).
//   [S]  A. Streitwieser, Molecular Orbital Theory for Organic Chemists,
//        Wiley, 1961 (total pi energies of the hydrocarbons, in beta units).
// Heteroatoms use the parameters of [S], Table 5-1, p. 135 (pyridine N
// h = 0.5, k = 1; pyrrole N h = 1.5, k = 0.8; carbonyl O h = 1, k = 1; furan
// O h = 2, k = 0.8), which are the program's usual values; their molecules
// are checked against closed forms and against their secular determinants
// solved by hand through the molecule's mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "FileTestSupport.h"
#include "molecule/MoleculeFile.h"
#include "results/Reports.h"
#include "support/Molecules.h"
#include "support/ScriptedConsole.h"

namespace {

constexpr double kPrinted = 0.0005;  // half a unit of the three printed decimals

struct Computed {
    Molecule molecule;
    CouplingTable table;
    ScriptedConsole s;
    int electrons = 0;
};

void LoadExample(const std::string& name, Computed& c, int charge = 0) {
    std::ifstream in(std::filesystem::path(ORVANE_EXAMPLES_DIR) / (name + ".MOL"), std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(DecodeMoleculeFile(bytes, c.molecule), FileFault::None) << name;
    EXPECT_EQ(c.molecule.Name, name);
    c.table.LoadUsualValues();
    ASSERT_TRUE(Compute(c.molecule, c.table, c.s.console)) << name;
    c.electrons = PiElectronCount(c.molecule, c.table, charge).value();
}

double X(const Computed& c, int i) { return static_cast<double>(Wide(c.molecule.Energy(i))); }

double BondOrder(const Computed& c, int a, int b) {
    return static_cast<double>(Wide(BondIndex(c.molecule, a, b, c.electrons)));
}

std::vector<double> Levels(const Computed& c) {
    std::vector<double> x;
    for (int i = 1; i <= c.molecule.AtomCount(); ++i) x.push_back(X(c, i));
    return x;  // already ordered from the most bonding
}

struct ClosedForm {
    const char* name;
    int atoms;
    bool ring;
};

class ChainsAndRings : public ::testing::TestWithParam<ClosedForm> {};

// x = 2 cos(2 pi k / n) for rings, 2 cos(pi k / (n + 1)) for chains.
TEST_P(ChainsAndRings, LevelsFollowTheClosedForm) {
    const ClosedForm& f = GetParam();
    Computed c;
    LoadExample(f.name, c);
    ASSERT_EQ(c.molecule.AtomCount(), f.atoms);
    std::vector<double> expected;
    for (int k = 1; k <= f.atoms; ++k)
        expected.push_back(f.ring ? 2 * std::cos(2 * std::numbers::pi * k / f.atoms) : 2 * std::cos(std::numbers::pi * k / (f.atoms + 1)));
    std::sort(expected.rbegin(), expected.rend());
    const std::vector<double> x = Levels(c);
    for (int i = 0; i < f.atoms; ++i) EXPECT_NEAR(x[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], kPrinted) << f.name << " level " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Examples, ChainsAndRings,
                         ::testing::Values(ClosedForm{"ETHYLENE", 2, false}, ClosedForm{"ALLYLE", 3, false}, ClosedForm{"BUTADIENE", 4, false},
                                           ClosedForm{"HEXATRIENE", 6, false}, ClosedForm{"POLYENE100", 100, false},
                                           ClosedForm{"CYCLOBUTADIENE", 4, true}, ClosedForm{"CYCLOPENTADIENYLE", 5, true},
                                           ClosedForm{"BENZENE", 6, true}));

struct Tabulated {
    const char* name;
    int charge;
    double piEnergy;  // [S], [CS]
    double homo;      // [CS]
    double lumo;      // [CS]
};

class Hydrocarbons : public ::testing::TestWithParam<Tabulated> {};

TEST_P(Hydrocarbons, PiEnergyAndFrontierLevelsAsTabulated) {
    const Tabulated& t = GetParam();
    Computed c;
    LoadExample(t.name, c, t.charge);
    EXPECT_NEAR(static_cast<double>(Wide(PiEnergy(c.molecule, c.electrons))), t.piEnergy, kPrinted) << t.name;
    const int homo = (c.electrons + 1) / 2;
    EXPECT_NEAR(X(c, homo), t.homo, kPrinted) << t.name;
    EXPECT_NEAR(X(c, homo + 1), t.lumo, kPrinted) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Examples, Hydrocarbons,
                         ::testing::Values(Tabulated{"ETHYLENE", 0, 2.000, 1.000, -1.000}, Tabulated{"BUTADIENE", 0, 4.472, 0.618, -0.618},
                                           Tabulated{"HEXATRIENE", 0, 6.988, 0.445, -0.445}, Tabulated{"BENZENE", 0, 8.000, 1.000, -1.000},
                                           Tabulated{"CYCLOPENTADIENYLE", -1, 6.472, 0.618, -1.618},
                                           Tabulated{"FULVENE", 0, 7.466, 0.618, -0.254}, Tabulated{"STYRENE", 0, 10.424, 0.662, -0.662},
                                           Tabulated{"NAPHTALENE", 0, 13.683, 0.618, -0.618}, Tabulated{"AZULENE", 0, 13.364, 0.477, -0.400},
                                           Tabulated{"BIPHENYLE", 0, 16.383, 0.705, -0.705}, Tabulated{"ANTHRACENE", 0, 19.314, 0.414, -0.414},
                                           Tabulated{"PHENANTHRENE", 0, 19.448, 0.605, -0.605}, Tabulated{"PYRENE", 0, 22.505, 0.445, -0.445}));

// [CS]: butadiene 0.894 and 0.447; hexatriene 0.871, 0.483, 0.785;
// naphthalene 0.725 (1-2), 0.603 (2-3), 0.555 (1-8a), 0.518 (4a-8a); fulvene
// exocyclic bond 0.759; styrene vinyl bond 0.911.
TEST(Examples, BondOrdersAsTabulated) {
    {
        Computed c;
        LoadExample("BUTADIENE", c);
        EXPECT_NEAR(BondOrder(c, 1, 2), 0.894, kPrinted);
        EXPECT_NEAR(BondOrder(c, 2, 3), 0.447, kPrinted);
    }
    {
        Computed c;
        LoadExample("HEXATRIENE", c);
        EXPECT_NEAR(BondOrder(c, 1, 2), 0.871, kPrinted);
        EXPECT_NEAR(BondOrder(c, 2, 3), 0.483, kPrinted);
        EXPECT_NEAR(BondOrder(c, 3, 4), 0.785, kPrinted);
    }
    {
        Computed c;
        LoadExample("NAPHTALENE", c);
        std::vector<double> orders;
        for (const Bond& b : c.molecule.Bonds()) orders.push_back(std::round(BondOrder(c, b.First, b.Second) * 1000) / 1000);
        std::sort(orders.begin(), orders.end());
        EXPECT_EQ(orders, (std::vector<double>{0.518, 0.555, 0.555, 0.555, 0.555, 0.603, 0.603, 0.725, 0.725, 0.725, 0.725}));
    }
    {
        Computed c;
        LoadExample("FULVENE", c);
        EXPECT_NEAR(BondOrder(c, 1, 6), 0.759, kPrinted);  // the ring atom 1 carries the CH2, atom 6
    }
    {
        Computed c;
        LoadExample("STYRENE", c);
        EXPECT_NEAR(BondOrder(c, 7, 8), 0.911, kPrinted);
    }
}

// Alternant hydrocarbons have a charge of exactly one on every atom
// (Coulson and Rushbrooke); the nonalternant ones do not.
TEST(Examples, AlternantHydrocarbonsHaveUnitCharges) {
    for (const char* name : {"BUTADIENE", "HEXATRIENE", "BENZENE", "STYRENE", "NAPHTALENE", "ANTHRACENE", "PHENANTHRENE", "BIPHENYLE", "PYRENE",
                             "POLYENE100", "GRAPHENE100"}) {
        Computed c;
        LoadExample(name, c);
        for (int r = 1; r <= c.molecule.AtomCount(); ++r)
            EXPECT_NEAR(static_cast<double>(Wide(AtomCharge(c.molecule, r, c.electrons))), 1.0, kPrinted) << name << " atom " << r;
    }
    // Azulene: the atoms of the five-membered ring (right of the shared
    // edge) carry more than one electron, those of the seven-membered ring
    // fewer: the molecule's dipole.
    Computed azulene;
    LoadExample("AZULENE", azulene);
    int five = 0, seven = 0;
    for (int r = 1; r <= 10; ++r) {
        const double x = static_cast<double>(azulene.molecule.AtomAt(r).X.ToLongDouble());
        const double q = static_cast<double>(Wide(AtomCharge(azulene.molecule, r, azulene.electrons)));
        if (x > 0.1) {
            ++five;
            EXPECT_GT(q, 1.0 + kPrinted) << "atom " << r;
        } else if (x < -0.1) {
            ++seven;
            EXPECT_LT(q, 1.0 - kPrinted) << "atom " << r;
        }
    }
    EXPECT_EQ(five, 3);
    EXPECT_EQ(seven, 5);
}

// The heteroatom examples, solved by hand. Each molecule's graph has a mirror
// (acrolein none), which splits the secular determinant into a symmetric and
// an antisymmetric block. Every block here is a path of sites, a site being
// one atom on the mirror or a pair of mirror images, so the block is
// tridiagonal: its secular polynomial is the continuant
//   p_k(x) = (d_k - x) p_{k-1} - e_{k-1}^2 p_{k-2},
// its roots are found by Sturm counts and bisection, and each orbital's
// coefficients follow from the same three-term recurrence. No eigenvalue
// routine is involved. A pair coupled to a single atom couples by sqrt(2) k;
// the two atoms of a pair bonded to each other add +k (symmetric) or -k
// (antisymmetric) to the diagonal. The blocks are written out by hand below
// from the parameters of [S], Table 5-1, p. 135.
struct Site {
    int first;
    int second = 0;  // the mirror image, or 0 for an atom on the mirror
};

struct Block {
    std::vector<Site> sites;
    std::vector<double> diagonal;
    std::vector<double> coupling;  // between consecutive sites
};

struct Orbital {
    double x;
    std::vector<double> c;  // by atom, 1-based
};

// Number of eigenvalues of the block below x: the negative pivots of T - x.
int CountBelow(const Block& b, double x) {
    int count = 0;
    double pivot = 1;
    for (std::size_t i = 0; i < b.diagonal.size(); ++i) {
        const double e2 = i == 0 ? 0 : b.coupling[i - 1] * b.coupling[i - 1];
        pivot = b.diagonal[i] - x - e2 / pivot;
        if (pivot == 0) pivot = -1e-300;
        if (pivot < 0) ++count;
    }
    return count;
}

std::vector<Orbital> SolveBlock(const Block& b, bool antisymmetric, int atoms) {
    std::vector<Orbital> orbitals;
    const int n = static_cast<int>(b.diagonal.size());
    for (int k = 0; k < n; ++k) {
        double lo = -4, hi = 4;  // |x| <= max row sum < 4 for these parameters
        while (hi - lo > 1e-13) {
            const double mid = (lo + hi) / 2;
            (CountBelow(b, mid) <= k ? lo : hi) = mid;
        }
        const double x = (lo + hi) / 2;
        std::vector<double> v(static_cast<std::size_t>(n));
        v[0] = 1;
        for (int i = 0; i + 1 < n; ++i) {
            const double previous = i == 0 ? 0 : b.coupling[static_cast<std::size_t>(i - 1)] * v[static_cast<std::size_t>(i - 1)];
            v[static_cast<std::size_t>(i + 1)] = ((x - b.diagonal[static_cast<std::size_t>(i)]) * v[static_cast<std::size_t>(i)] - previous) /
                                                 b.coupling[static_cast<std::size_t>(i)];
        }
        double norm = 0;
        for (double value : v) norm += value * value;
        Orbital o{x, std::vector<double>(static_cast<std::size_t>(atoms + 1), 0.0)};
        for (int i = 0; i < n; ++i) {
            const Site& s = b.sites[static_cast<std::size_t>(i)];
            const double value = v[static_cast<std::size_t>(i)] / std::sqrt(norm);
            if (s.second == 0) {
                o.c[static_cast<std::size_t>(s.first)] = value;
            } else {
                o.c[static_cast<std::size_t>(s.first)] = value / std::numbers::sqrt2;
                o.c[static_cast<std::size_t>(s.second)] = (antisymmetric ? -value : value) / std::numbers::sqrt2;
            }
        }
        orbitals.push_back(o);
    }
    return orbitals;
}

struct MirrorCase {
    const char* name;
    int electrons;  // N1 and O1 give one pi electron, N2 and O2 two
    std::vector<std::pair<int, int>> bonds;
    Block symmetric;
    Block antisymmetric;
};

constexpr double kRoot2 = std::numbers::sqrt2;

const std::vector<std::pair<int, int>> kHexagon{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {1, 6}};

std::vector<std::pair<int, int>> With(std::vector<std::pair<int, int>> bonds, std::initializer_list<std::pair<int, int>> more) {
    bonds.insert(bonds.end(), more);
    return bonds;
}

const std::vector<MirrorCase>& MirrorCases() {
    static const std::vector<MirrorCase> cases{
        // Pyridine, N1 (h 0.5, k 1) at atom 1: its antisymmetric levels are benzene's, x = +-1.
        MirrorCase{"PYRIDINE", 6, kHexagon,
                   Block{{{1}, {2, 6}, {3, 5}, {4}}, {0.5, 0, 0, 0}, {kRoot2, 1, kRoot2}},
                   Block{{{2, 6}, {3, 5}}, {0, 0}, {1}}},
        // Pyrrole and furan: the antisymmetric levels x^2 + x - 1 = 0 do not see the heteroatom.
        MirrorCase{"PYRROLE", 6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 5}},
                   Block{{{1}, {2, 5}, {3, 4}}, {1.5, 0, 1}, {0.8 * kRoot2, 1}},
                   Block{{{2, 5}, {3, 4}}, {0, -1}, {1}}},
        MirrorCase{"FURANE", 6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 5}},
                   Block{{{1}, {2, 5}, {3, 4}}, {2.0, 0, 1}, {0.8 * kRoot2, 1}},
                   Block{{{2, 5}, {3, 4}}, {0, -1}, {1}}},
        // Acrolein, O1 (h 1, k 1) at the end of the chain 1-2-3-4: no mirror, one path.
        MirrorCase{"ACROLEINE", 4, {{1, 2}, {2, 3}, {3, 4}}, Block{{{4}, {3}, {2}, {1}}, {1, 0, 0, 0}, {1, 1, 1}}, Block{}},
        MirrorCase{"BENZALDEHYDE", 8, With(kHexagon, {{1, 7}, {7, 8}}),
                   Block{{{8}, {7}, {1}, {2, 6}, {3, 5}, {4}}, {1, 0, 0, 0, 0, 0}, {1, 1, kRoot2, 1, kRoot2}},
                   Block{{{2, 6}, {3, 5}}, {0, 0}, {1}}},
        // Aniline, N2 (h 1.5, k 0.8) at atom 7 on ring atom 1.
        MirrorCase{"ANILINE", 8, With(kHexagon, {{1, 7}}),
                   Block{{{7}, {1}, {2, 6}, {3, 5}, {4}}, {1.5, 0, 0, 0, 0}, {0.8, kRoot2, 1, kRoot2}},
                   Block{{{2, 6}, {3, 5}}, {0, 0}, {1}}}};
    return cases;
}

// Both blocks' orbitals, from the most bonding.
std::vector<Orbital> HandSolution(const MirrorCase& m, int atoms) {
    std::vector<Orbital> orbitals = SolveBlock(m.symmetric, false, atoms);
    if (!m.antisymmetric.sites.empty())
        for (Orbital& o : SolveBlock(m.antisymmetric, true, atoms)) orbitals.push_back(o);
    std::sort(orbitals.begin(), orbitals.end(), [](const Orbital& a, const Orbital& b) { return a.x > b.x; });
    return orbitals;
}

// Charge (r = s) or bond order of the closed shell of `electrons`.
double Density(const std::vector<Orbital>& orbitals, int electrons, int r, int s) {
    double sum = 0;
    for (int i = 0; i < electrons / 2; ++i)
        sum += 2 * orbitals[static_cast<std::size_t>(i)].c[static_cast<std::size_t>(r)] * orbitals[static_cast<std::size_t>(i)].c[static_cast<std::size_t>(s)];
    return sum;
}

class MirrorSolved : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorSolved, LevelsChargesAndBondOrdersMatchTheHandSolution) {
    const MirrorCase& m = GetParam();
    Computed c;
    LoadExample(m.name, c);
    const int n = c.molecule.AtomCount();
    ASSERT_EQ(c.electrons, m.electrons);

    // The file is the molecule the blocks describe.
    std::vector<std::pair<int, int>> bonds, expected = m.bonds;
    for (const Bond& b : c.molecule.Bonds()) bonds.emplace_back(std::min(b.First, b.Second), std::max(b.First, b.Second));
    std::sort(bonds.begin(), bonds.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(bonds, expected);

    const std::vector<Orbital> orbitals = HandSolution(m, n);
    ASSERT_EQ(static_cast<int>(orbitals.size()), n);

    const std::vector<double> x = Levels(c);
    double energy = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(x[static_cast<std::size_t>(i)], orbitals[static_cast<std::size_t>(i)].x, kPrinted) << m.name << " level " << i + 1;
        if (i < m.electrons / 2) energy += 2 * orbitals[static_cast<std::size_t>(i)].x;
    }
    EXPECT_NEAR(static_cast<double>(Wide(PiEnergy(c.molecule, c.electrons))), energy, kPrinted) << m.name;

    auto density = [&](int r, int s) { return Density(orbitals, m.electrons, r, s); };
    for (int r = 1; r <= n; ++r)
        EXPECT_NEAR(static_cast<double>(Wide(AtomCharge(c.molecule, r, c.electrons))), density(r, r), kPrinted) << m.name << " atom " << r;
    for (const auto& [a, b] : m.bonds) EXPECT_NEAR(BondOrder(c, a, b), density(a, b), kPrinted) << m.name << " bond " << a << "-" << b;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, MirrorSolved, ::testing::ValuesIn(MirrorCases()),
    [](const ::testing::TestParamInfo<MirrorCase>& c) { return std::string(c.param.name); });

// As a user meets it: PYRIDINE.MOL copied from the examples, loaded from the
// main menu, computed, and its levels, charges and bond indices read off the
// results screens.
class ExampleSession : public filetest::InTemporaryDirectory {};

TEST_F(ExampleSession, PyridineLoadedFromTheMenuShowsTheHandSolution) {
    std::filesystem::copy_file(std::filesystem::path(ORVANE_EXAMPLES_DIR) / "PYRIDINE.MOL", Work() / "PYRIDINE.MOL");
    const SessionResult r = RunSession(filetest::Typed({"", "1", "PYRIDINE", "3", "", "9", "1", "", "6", "0", "", "7", "0", "", "0", "0"}));
    EXPECT_EQ(r.exitCode, 0);
    const MirrorCase& pyridine = MirrorCases().front();
    ASSERT_EQ(std::string(pyridine.name), "PYRIDINE");
    const std::vector<Orbital> orbitals = HandSolution(pyridine, 6);

    // Item 1: the levels from the least bonding, one a row.
    const std::size_t menu = filetest::IndexOfScreenWith(r, "retour au menu");
    ASSERT_LT(menu + 1, r.screens.size());
    const filetest::Rows& levels = r.screens[menu + 1];
    ASSERT_GE(levels.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(std::stod(levels[levels.size() - 1 - i]), orbitals[i].x, kPrinted) << levels[levels.size() - 1 - i];

    // Item 6: "r : q" for every atom.
    const filetest::Rows* charges = r.FirstScreenWith("1 : ");
    ASSERT_NE(charges, nullptr);
    int seen = 0;
    for (const std::string& row : *charges) {
        int atom = 0;
        double q = 0;
        if (std::sscanf(row.c_str(), "%d : %lf", &atom, &q) != 2) continue;
        ++seen;
        EXPECT_NEAR(q, Density(orbitals, pyridine.electrons, atom, atom), kPrinted) << row;
    }
    EXPECT_EQ(seen, 6);

    // Item 7: " a= b : p" for every bond.
    const filetest::Rows* bonds = r.FirstScreenWith(" 1= 2 : ");
    ASSERT_NE(bonds, nullptr);
    seen = 0;
    for (const std::string& row : *bonds) {
        int a = 0, b = 0;
        double p = 0;
        if (std::sscanf(row.c_str(), "%d= %d : %lf", &a, &b, &p) != 3) continue;
        ++seen;
        EXPECT_NEAR(p, Density(orbitals, pyridine.electrons, a, b), kPrinted) << row;
    }
    EXPECT_EQ(seen, 6);
}

// A chain of n atoms whose end atom has h = 1, k = 1 (acrolein's carbonyl
// oxygen) has x = 2 cos((2j - 1) pi / (2n + 1)): the end condition
// sin((n + 1) t) = sin(n t) of the chain's sine solutions.
TEST(Examples, AcroleinFollowsTheClosedFormOfAPerturbedChain) {
    Computed c;
    LoadExample("ACROLEINE", c);
    const std::vector<double> x = Levels(c);
    ASSERT_EQ(x.size(), 4u);
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(x[static_cast<std::size_t>(j - 1)], 2 * std::cos((2 * j - 1) * std::numbers::pi / 9), kPrinted) << "level " << j;
}

// The levels the mirror fixes whatever the heteroatom's parameters.
TEST(Examples, MirrorLevelsIndependentOfTheHeteroatom) {
    const double golden = (std::sqrt(5.0) - 1) / 2;
    for (const char* name : {"PYRROLE", "FURANE"}) {
        Computed c;
        LoadExample(name, c);
        const std::vector<double> x = Levels(c);
        EXPECT_EQ(std::count_if(x.begin(), x.end(), [&](double v) { return std::fabs(v - golden) < kPrinted; }), 1) << name;
        EXPECT_EQ(std::count_if(x.begin(), x.end(), [&](double v) { return std::fabs(v + 1 / golden) < kPrinted; }), 1) << name;
    }
    for (const char* name : {"PYRIDINE", "BENZALDEHYDE", "ANILINE"}) {
        Computed c;
        LoadExample(name, c);
        const std::vector<double> x = Levels(c);
        EXPECT_GE(std::count_if(x.begin(), x.end(), [](double v) { return std::fabs(v - 1) < kPrinted; }), 1) << name;
        EXPECT_GE(std::count_if(x.begin(), x.end(), [](double v) { return std::fabs(v + 1) < kPrinted; }), 1) << name;
    }
}

TEST(Examples, EveryExampleHasBondsOfLengthOne) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".MOL") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Molecule m;
        ASSERT_EQ(DecodeMoleculeFile(bytes, m), FileFault::None) << entry.path();
        EXPECT_GE(m.BondCount(), m.AtomCount() - 1) << entry.path();
        for (const Bond& b : m.Bonds()) {
            const double dx = static_cast<double>(m.AtomAt(b.First).X.ToLongDouble() - m.AtomAt(b.Second).X.ToLongDouble());
            const double dy = static_cast<double>(m.AtomAt(b.First).Y.ToLongDouble() - m.AtomAt(b.Second).Y.ToLongDouble());
            EXPECT_NEAR(std::hypot(dx, dy), 1.0, 1e-5) << entry.path() << " bond " << b.First << "-" << b.Second;
        }
    }
    EXPECT_GE(files, 20);
}

}  // namespace

#include "results/Descriptors.h"

#include <cmath>

#include "molecule/Molecule.h"
#include "results/Reports.h"

inline namespace ORVANE_EDITION {

namespace {

constexpr long double kSameLevel = 0.001L;

long double X(const Molecule& m, int i) { return Wide(m.Energy(i)); }
long double C(const Molecule& m, int j, int r) { return Wide(m.Vector(j)[r]); }

}  // namespace

Occupation Occupy(const Molecule& molecule, int electrons) {
    Occupation o;
    const int n = molecule.AtomCount();
    o.electrons.assign(static_cast<std::size_t>(n), 0);
    int left = electrons;
    for (int j = 1; j <= n && left > 0; ++j) {
        const int here = left >= 2 ? 2 : 1;
        o.electrons[static_cast<std::size_t>(j - 1)] = here;
        left -= here;
        o.homo = j;
    }
    o.openShell = o.homo > 0 && o.electrons[static_cast<std::size_t>(o.homo - 1)] == 1;
    for (int j = 1; j <= n; ++j) {
        if (o.electrons[static_cast<std::size_t>(j - 1)] == 0) {
            o.lumo = j;
            break;
        }
    }
    return o;
}

bool SameLevel(const Molecule& molecule, int i, int k) { return std::fabs(X(molecule, i) - X(molecule, k)) < kSameLevel; }

std::vector<int> LevelOf(const Molecule& molecule, int i) {
    std::vector<int> level;
    for (int k = 1; k <= molecule.AtomCount(); ++k)
        if (SameLevel(molecule, i, k)) level.push_back(k);
    return level;
}

std::optional<long double> HomoLumoGap(const Molecule& molecule, const Occupation& occupation) {
    if (occupation.homo == 0 || occupation.lumo == 0) return std::nullopt;
    return X(molecule, occupation.homo) - X(molecule, occupation.lumo);
}

long double FreeValence(const Molecule& molecule, int atom, int electrons) {
    long double sum = 0;
    for (const Bond& bond : molecule.Bonds())
        if (bond.First == atom || bond.Second == atom) sum += Wide(BondIndex(molecule, bond.First, bond.Second, electrons));
    return std::sqrt(3.0L) - sum;
}

std::optional<long double> Polarizability(const Molecule& molecule, const Occupation& occupation, int r, int s) {
    const int n = molecule.AtomCount();
    long double sum = 0;
    for (int j = 1; j <= n; ++j) {
        for (int k = j + 1; k <= n; ++k) {
            const int difference = occupation.electrons[static_cast<std::size_t>(j - 1)] - occupation.electrons[static_cast<std::size_t>(k - 1)];
            if (difference == 0) continue;
            if (SameLevel(molecule, j, k)) return std::nullopt;
            sum += 2.0L * difference * C(molecule, j, r) * C(molecule, j, s) * C(molecule, k, r) * C(molecule, k, s) / (X(molecule, j) - X(molecule, k));
        }
    }
    return sum;
}

}  // inline namespace ORVANE_EDITION

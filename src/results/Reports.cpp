#include "results/Reports.h"

#include "common/Edition.h"
#include "coupling/CouplingTable.h"
#include "molecule/Molecule.h"

inline namespace ORVANE_EDITION {

std::optional<int> PiElectronCount(const Molecule& molecule, const CouplingTable& table, int charge) {
    int electrons = 0;
    for (const Atom& atom : molecule.Atoms()) {
        const std::optional<std::int16_t> own = table.PiElectrons(atom.TypeName);
        if (!own) return std::nullopt;
        electrons += *own;
    }
    return electrons - charge;
}

// Each partial sum is stored before the next term is added; the doubly
// occupied orbitals first, then the factor 2, then the singly occupied one.
Real AtomCharge(const Molecule& molecule, int r, int electrons) {
    Real sum = Real(0);
    for (int j = 1; j <= electrons / 2; ++j) {
        const Real c = molecule.Vector(j)[r];
        sum = sum + c * c;
    }
    sum = sum * 2;
    if (electrons % 2 == 1) {
        const Real c = molecule.Vector(electrons / 2 + 1)[r];
        sum = sum + c * c;
    }
    return sum;
}

Real BondIndex(const Molecule& molecule, int a, int b, int electrons) {
    Real sum = Real(0);
    for (int j = 1; j <= electrons / 2; ++j) sum = sum + molecule.Vector(j)[a] * molecule.Vector(j)[b];
    sum = sum * 2;
    if (electrons % 2 == 1) {
        const RealVector& v = molecule.Vector(electrons / 2 + 1);
        sum = sum + v[a] * v[b];
    }
    return sum;
}

Real PiEnergy(const Molecule& molecule, int electrons) {
    Real e = Real(0);
    for (int j = 1; j <= electrons / 2; ++j) e = e + molecule.Energy(j);
    e = 2 * e;
    if (electrons % 2 == 1) e = e + molecule.Energy((electrons + 1) / 2);
    return e;
}

void TransitionMoment(const Molecule& molecule, int i, int f, Real& mx, Real& my) {
    mx = Real(0);
    my = Real(0);
    const RealVector& start = molecule.Vector(i);
    const RealVector& arrival = molecule.Vector(f);
    for (int r = 1; r <= molecule.AtomCount(); ++r) {
        const Atom& atom = molecule.AtomAt(r);
        mx = Operand(atom.X) * start[r] * arrival[r] + mx;
        my = Operand(atom.Y) * start[r] * arrival[r] + my;
    }
}

}  // inline namespace ORVANE_EDITION

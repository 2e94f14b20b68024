// The figures the results menu reports, from the ordered levels.
#pragma once

#include <cstdint>
#include <optional>

#include "common/Edition.h"
#include "common/Real.h"

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

// π electrons of the molecule for an overall charge (a cation removes
// electrons). Wider than 16 bits so that absurd charges can be refused.
// Nothing when an atom's type has no row in the table.
std::optional<int> PiElectronCount(const Molecule& molecule, const CouplingTable& table, int charge);

// Orbitals fill by index from orbital 1, two electrons each, degeneracy
// playing no part; these expect 0 <= electrons <= 2n.
Real AtomCharge(const Molecule& molecule, int atom, int electrons);
Real BondIndex(const Molecule& molecule, int a, int b, int electrons);
// E = 2 (x1 + ... + x(N div 2)) [+ x((N+1) div 2) when N is odd], in units of β.
Real PiEnergy(const Molecule& molecule, int electrons);

// The transition dipole moment between orbitals i and f, in coordinate units.
void TransitionMoment(const Molecule& molecule, int i, int f, Real& mx, Real& my);

}  // inline namespace ORVANE_EDITION

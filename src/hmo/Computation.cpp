#include "hmo/Computation.h"

#include "hmo/LevelOrdering.h"
#include "molecule/Molecule.h"

inline namespace ORVANE_EDITION {

Computation ComputeLevels(Molecule& molecule, const CouplingTable& table) {
    Computation computation;
    SecularMatrix matrix(molecule.AtomCount());
    matrix.Clear();
    molecule.AllocateResults();
    computation.faults = matrix.Build(molecule, table);
    if (!computation.faults.empty()) return computation;
    computation.diagonalisation = matrix.Diagonalise(molecule);
    if (computation.Succeeded()) OrderLevels(molecule);
    return computation;
}

}  // inline namespace ORVANE_EDITION

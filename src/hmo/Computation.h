// Choice 3 and the ordering of choice 9 without the screens: the HMO matrix
// built from the table and diagonalised, the levels ordered, orbital 1 the
// lowest.
#pragma once

#include <vector>

#include "common/Edition.h"
#include "hmo/SecularMatrix.h"

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

struct Computation {
    std::vector<MatrixFault> faults;  // the constants the table lacks; then nothing was diagonalised
    Diagonalisation diagonalisation;
    bool Succeeded() const { return faults.empty() && diagonalisation.fault == DiagonalisationFault::None; }
};

// The molecule's results are allocated here; they are to be used only when
// the computation succeeded.
Computation ComputeLevels(Molecule& molecule, const CouplingTable& table);

}  // inline namespace ORVANE_EDITION

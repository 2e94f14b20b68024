#include "hmo/LevelOrdering.h"

#include "common/Edition.h"
#include "molecule/Molecule.h"

inline namespace ORVANE_EDITION {

bool OrderLevels(Molecule& molecule) {
    if (molecule.NoResults()) return false;
    const int n = molecule.AtomCount();
    // Selection sort with a strict comparison: the first of equal largest
    // energies is taken, and the exchanges may reorder equal energies.
    for (int i = 1; i <= n - 1; ++i) {
        Real best = molecule.Energy(i);
        int k = i;
        for (int j = i + 1; j <= n; ++j) {
            if (molecule.Energy(j) > best) {
                best = molecule.Energy(j);
                k = j;
            }
        }
        if (k != i) {
            molecule.SwapVectors(i, k);
            molecule.Energy(k) = molecule.Energy(i);
            molecule.Energy(i) = best;
        }
    }
    return true;
}

}  // inline namespace ORVANE_EDITION

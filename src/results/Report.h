// The report of a computed molecule without the screens: the molecule, the
// constants used, the orbitals with their occupations, the coefficients at the
// edition's full precision and the descriptors, in French, as aligned text.
#pragma once

#include <ostream>

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

struct ReportOptions {
    int charge = 0;
    bool allTransitions = false;  // every occupied -> virtual pair, not only HOMO -> LUMO
};

// `molecule` holds its ordered levels (OrderLevels) for `table`; the charge
// has been checked (0 <= electrons <= 2n).
void WriteTextReport(std::ostream& out, const Molecule& molecule, const CouplingTable& table, int electrons, const ReportOptions& options);

}  // inline namespace ORVANE_EDITION

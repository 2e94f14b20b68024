#pragma once

#include "common/Edition.h"

class Console;
class Presentation;

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

// The results menu of a computed molecule whose levels are ordered; its
// pictures are shown by `presentation`.
void ResultsMenu(const CouplingTable& table, Molecule& molecule, Console& console, Presentation& presentation);

}  // inline namespace ORVANE_EDITION

#pragma once

#include "common/Edition.h"

class Console;

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

// The results menu of a computed molecule whose levels are ordered.
void ResultsMenu(const CouplingTable& table, Molecule& molecule, Console& console);

}  // inline namespace ORVANE_EDITION

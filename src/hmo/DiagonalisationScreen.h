// Main-menu choice 3 on the console: the faults of the building as the
// table's look-ups report them, the diagonalisation's tables, the ordering's
// refusal.
#pragma once

#include "common/Edition.h"

class Console;

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;
class SecularMatrix;

// Builds the matrix; each missing constant is reported (and waited for) in
// the order it was met. False when one was missing.
bool BuildOnScreen(SecularMatrix& matrix, const Molecule& molecule, const CouplingTable& table, Console& console);

// Diagonalises, then prints the coefficient table, the energy table and the
// pass count. False, after a message and a wait for Enter, when the rotations
// did not end within `maxPasses` passes or gave no finite result.
bool DiagonaliseOnScreen(const SecularMatrix& matrix, Molecule& molecule, Console& console, int maxPasses);
bool DiagonaliseOnScreen(const SecularMatrix& matrix, Molecule& molecule, Console& console);

// Orders the levels; a molecule without results is refused with a message.
void OrderLevelsOnScreen(Molecule& molecule, Console& console);

}  // inline namespace ORVANE_EDITION

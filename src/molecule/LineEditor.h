// The line editor (main-menu choice 6): the molecule's name, atoms and bonds
// above a small menu, changed from the keyboard until choice 0.
#pragma once

#include "common/Edition.h"

class Console;

inline namespace ORVANE_EDITION {

class Molecule;

void EditLines(Molecule& molecule, Console& console);

}  // inline namespace ORVANE_EDITION

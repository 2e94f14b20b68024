#pragma once

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

class Molecule;

// Sorts the molecule's levels by decreasing x, each energy with its vector:
// orbital 1 becomes the lowest level. False for a molecule without results.
bool OrderLevels(Molecule& molecule);

}  // inline namespace ORVANE_EDITION

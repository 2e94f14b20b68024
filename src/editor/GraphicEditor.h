#pragma once

#include <cstdint>

#include "common/Edition.h"
#include "common/Real.h"

class Console;
class Presentation;

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

// Builds or changes the molecule with the mouse on the graphics screen, over
// an optional PCX picture, shown by `presentation` and pointed at with its
// pointer; returns on Esc with every change kept.
void GraphicEditor(const CouplingTable& table, Molecule& molecule, Console& console, Presentation& presentation);

// The atom under the pixel (px, py) at the display scale: the nearest one
// closer than half a unit, the lowest number among equals.
bool NearestAtom(const Molecule& molecule, std::int16_t px, std::int16_t py, Real scale, std::int16_t& atom);

}  // inline namespace ORVANE_EDITION

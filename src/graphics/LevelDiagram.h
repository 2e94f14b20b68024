// The energy-level diagram: the levels as horizontal bars on an axis of x in
// E = α + xβ (the most bonding at the foot), degenerate orbitals side by side,
// the electrons of the chosen charge as up and down arrows, HOMO and LUMO
// labelled.
#pragma once

#include <vector>

#include "common/Edition.h"

class Framebuffer;

inline namespace ORVANE_EDITION {

class Molecule;

// On the whole graphics screen, over what is there; `electrons` per orbital
// from orbital 1, `homo` and `lumo` 0 for none.
void DrawLevelDiagram(Framebuffer& screen, const Molecule& molecule, const std::vector<int>& electrons, int homo, int lumo);

}  // inline namespace ORVANE_EDITION

// The molecule's skeleton and its orbitals on the graphics screen.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Edition.h"
#include "common/Real.h"

class Framebuffer;

inline namespace ORVANE_EDITION {

class Molecule;

inline constexpr std::uint8_t kPlain = 0;
inline constexpr std::uint8_t kFramed = 1;

void MoleculeBounds(const Molecule& molecule, Real& xmin, Real& xmax, Real& ymin, Real& ymax);
void MoleculeSize(const Molecule& molecule, Real& width, Real& height);
void DrawMolecule(Framebuffer& screen, const Molecule& molecule, std::int16_t a, std::int16_t b, Real scale, std::uint8_t placement, Real margin);
void DrawOrbital(Framebuffer& screen, const Molecule& molecule, std::int16_t a, std::int16_t b, std::int16_t orbital, Real scale, Real lobeFactor,
                 std::uint8_t placement, Real margin);
// Every orbital in a grid of cells that fills the screen.
void DrawAllOrbitals(Framebuffer& screen, const Molecule& molecule, Real margin);

// The grid of the all-orbitals view: cells of cellWidth x cellHeight
// coordinate units (the molecule's box widened by the margin) at `scale`
// pixels a unit.
struct OrbitalGrid {
    int columns = 1;
    int rows = 1;
    Real scale;
    Real cellWidth;
    Real cellHeight;
};
// The grid covering the most of the screen; `candidates` receives every grid
// that was weighed, fewest rows first.
OrbitalGrid ChooseOrbitalGrid(const Molecule& molecule, Real margin, std::vector<OrbitalGrid>* candidates = nullptr);
// The upper-left pixel of orbital p's cell.
void OrbitalCellCorner(const Molecule& molecule, const OrbitalGrid& grid, int p, std::int16_t& x0, std::int16_t& y0);

}  // inline namespace ORVANE_EDITION

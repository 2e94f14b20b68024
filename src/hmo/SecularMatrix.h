// The HMO matrix of a molecule, in units of β relative to α: the atoms'
// Coulomb coefficients on the diagonal, the bonds' resonance coefficients at
// bonded pairs, zero elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Real.h"

class Console;
class CouplingTable;
class Molecule;

// The pass counter is a 16-bit number: no molecule of 100 atoms with
// constants in the editor's range comes near it.
inline constexpr int kMaxJacobiPasses = 32767;

class SecularMatrix {
public:
    explicit SecularMatrix(std::int16_t order) : Order(order), Elements(static_cast<std::size_t>(order) * static_cast<std::size_t>(order)) {}
    virtual ~SecularMatrix() = default;

    // Rows and columns count from 1, stored row by row.
    Real& At(int r, int c) { return Elements[static_cast<std::size_t>((r - 1) * Order + (c - 1))]; }
    const Real& At(int r, int c) const { return Elements[static_cast<std::size_t>((r - 1) * Order + (c - 1))]; }

    void Clear();
    // False when an atom type or a bonded pair has no coupling constant; every
    // missing one has been reported (and waited for) by the table.
    bool Build(const Molecule& molecule, const CouplingTable& table, Console& console);
    // Jacobi rotations until no off-diagonal element exceeds 1.0e-5; prints
    // the coefficient and energy tables and the pass count, and stores the
    // energies and vectors in the molecule, in the order the rotations leave
    // them. False, after a message and a wait for Enter, when the rotations
    // did not end within `maxPasses` passes or gave no finite result: the
    // molecule's results are then not to be used.
    bool Diagonalise(Molecule& molecule, Console& console, int maxPasses = kMaxJacobiPasses) const;

    std::int16_t Order;
    std::vector<Real> Elements;
};

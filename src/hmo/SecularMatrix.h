// The HMO matrix of a molecule, in units of β relative to α: the atoms'
// Coulomb coefficients on the diagonal, the bonds' resonance coefficients at
// bonded pairs, zero elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Edition.h"
#include "common/Real.h"

inline namespace ORVANE_EDITION {

class CouplingTable;
class Molecule;

// The pass counter is a 16-bit number: no molecule of 100 atoms with
// constants in the editor's range comes near it.
inline constexpr int kMaxJacobiPasses = 32767;

// A constant the table lacks, as the building met it.
struct MatrixFault {
    enum class Kind { UnknownAtomType, UnknownPair };
    Kind kind;
    std::string name1;  // the atom type, or the pair's first type
    std::string name2;  // the pair's second type
};

// How a diagonalisation ended.
enum class DiagonalisationFault {
    None,
    NoConvergence,  // the pass limit came before the threshold
    NotFinite,      // a result overflowed the edition's numbers
};

struct Diagonalisation {
    DiagonalisationFault fault = DiagonalisationFault::None;
    int passes = 0;  // including the last, which found nothing to remove
};

class SecularMatrix {
public:
    explicit SecularMatrix(std::int16_t order) : Order(order), Elements(static_cast<std::size_t>(order) * static_cast<std::size_t>(order)) {}
    virtual ~SecularMatrix() = default;

    // Rows and columns count from 1, stored row by row.
    Real& At(int r, int c) { return Elements[static_cast<std::size_t>((r - 1) * Order + (c - 1))]; }
    const Real& At(int r, int c) const { return Elements[static_cast<std::size_t>((r - 1) * Order + (c - 1))]; }

    void Clear();
    // The atoms' h on the diagonal, then the bonds' k; the constants the
    // table lacks, in the order they were looked up (none: the matrix is
    // built). After an unknown atom type no bond is looked up.
    std::vector<MatrixFault> Build(const Molecule& molecule, const CouplingTable& table);
    // Jacobi rotations until no off-diagonal element exceeds 1.0e-5; the
    // energies and vectors go into the molecule (whose results exist), in the
    // order the rotations leave them. With a fault the molecule's results are
    // not to be used.
    Diagonalisation Diagonalise(Molecule& molecule, int maxPasses = kMaxJacobiPasses) const;

    std::int16_t Order;
    std::vector<Real> Elements;
};

}  // inline namespace ORVANE_EDITION

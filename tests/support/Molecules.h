// Small molecules and their computation, for tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "coupling/CouplingTable.h"
#include "hmo/DiagonalisationScreen.h"
#include "hmo/LevelOrdering.h"
#include "hmo/SecularMatrix.h"
#include "molecule/Molecule.h"
#include "platform/Console.h"

inline void AddChain(Molecule& m, int atoms, bool ring = false) {
    for (int i = 1; i <= atoms; ++i) m.AddAtom("C    ", static_cast<std::int16_t>(m.AtomCount() + 1), Real(i), Real(0));
    for (int i = 1; i < atoms; ++i) m.AddBond(static_cast<std::int16_t>(i), static_cast<std::int16_t>(i + 1));
    if (ring) m.AddBond(static_cast<std::int16_t>(atoms), 1);
}

// Builds and diagonalises as main-menu choice 3 does, then orders the levels.
// False when the table lacks a coupling constant.
inline bool Compute(Molecule& m, const CouplingTable& table, Console& console, bool order = true) {
    SecularMatrix matrix(m.AtomCount());
    matrix.Clear();
    m.AllocateResults();
    if (!BuildOnScreen(matrix, m, table, console)) {
        m.FreeResults();
        return false;
    }
    if (!DiagonaliseOnScreen(matrix, m, console)) {
        m.FreeResults();
        return false;
    }
    if (order) OrderLevelsOnScreen(m, console);
    return true;
}

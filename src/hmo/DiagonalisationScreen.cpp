#include "hmo/DiagonalisationScreen.h"

#include <string>
#include <vector>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "hmo/LevelOrdering.h"
#include "hmo/SecularMatrix.h"
#include "molecule/Molecule.h"
#include "platform/Console.h"

inline namespace ORVANE_EDITION {

bool BuildOnScreen(SecularMatrix& matrix, const Molecule& molecule, const CouplingTable& table, Console& console) {
    const std::vector<MatrixFault> faults = matrix.Build(molecule, table);
    for (const MatrixFault& fault : faults) {
        if (fault.kind == MatrixFault::Kind::UnknownAtomType) {
            console.Notice("Atome d'énergie inconnu"_cp);
        } else {
            console.Write("Liaison d'énergie inconnue"_cp);
            console.WriteLn();
            console.Notice(fault.name1 + " " + fault.name2);
        }
    }
    return faults.empty();
}

bool DiagonaliseOnScreen(const SecularMatrix& matrix, Molecule& molecule, Console& console) {
    return DiagonaliseOnScreen(matrix, molecule, console, kMaxJacobiPasses);
}

bool DiagonaliseOnScreen(const SecularMatrix& matrix, Molecule& molecule, Console& console, int maxPasses) {
    const Diagonalisation outcome = matrix.Diagonalise(molecule, maxPasses);
    console.WriteLn();
    switch (outcome.fault) {
        case DiagonalisationFault::NoConvergence:
            console.Notice(std::string("Diagonalisation impossible : pas de convergence en "_cp) + std::to_string(maxPasses) + " passes.");
            return false;
        case DiagonalisationFault::NotFinite:
            console.Notice("Diagonalisation impossible : les constantes de couplage dépassent les nombres du calcul."_cp);
            return false;
        case DiagonalisationFault::None:
            break;
    }
    const int n = matrix.Order;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            console.WriteFixed(Wide(molecule.Vector(i)[j]), 2, 3);
            console.Write("  ");
        }
        console.WriteLn();
    }
    console.WriteLn();
    for (int i = 1; i <= n; ++i) {
        console.WriteFixed(Wide(molecule.Energy(i)), 2, 3);
        console.Write("  ");
    }
    console.WriteLn();
    console.WriteInteger(outcome.passes);
    console.WriteLn();
    return true;
}

void OrderLevelsOnScreen(Molecule& molecule, Console& console) {
    if (!OrderLevels(molecule)) console.Notice("Tentative de classement sur une molécule non calculée"_cp);
}

}  // inline namespace ORVANE_EDITION

// Everything the run works on: the current molecule, the coupling constants
// and, while the molecule is computed, its HMO matrix.
#pragma once

#include <optional>
#include <string>

#include "common/Edition.h"
#include "coupling/CouplingTable.h"
#include "hmo/SecularMatrix.h"
#include "molecule/ImportScreen.h"
#include "molecule/Molecule.h"

class Console;
class Presentation;

inline namespace ORVANE_EDITION {


class Workbench {
public:
    // Shows the title screen and waits for a key. Pictures and the graphic
    // editor are shown by `presentation`.
    Workbench(Console& console, Presentation& presentation);
    virtual ~Workbench() = default;

    // The main menu, until the user chooses 0; the named molecule file, if
    // any, is loaded first as choice 1 loads it.
    // `couplings`, when given, stands in for the usual coupling constants.
    // `import`, when given, names a file of another format or a SMILES to
    // convert first, and its options serve choice 1's molfiles.
    void Run(const std::optional<std::string>& initialMolecule = std::nullopt, const CouplingTable* couplings = nullptr,
             const ImportRequest* import = nullptr);

    bool Computed() const { return Matrix.has_value(); }

    CouplingTable Couplings;
    // Present exactly while the molecule is computed.
    std::optional<SecularMatrix> Matrix;

private:
    void DrawMenu();
    void ResetMolecule();
    void LeaveComputedState();
    void PrepareDiagonalisation();
    void Diagonalise();
    void AskAndLoadMolecule();
    void ListMoleculeFiles();

    Console& console_;
    Presentation& presentation_;
    ImportOptions importOptions_;
    std::optional<Molecule> molecule_;  // emptied by destroying and constructing it again
};

}  // inline namespace ORVANE_EDITION

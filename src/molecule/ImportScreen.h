// Molecules of other formats on the console: the molecule of the command line
// (a file or a SMILES) and choice 1's MDL molfiles named ".MOL". A fault is
// said in one line, then waited for, and the molecule stays empty.
#pragma once

#include <string>
#include <string_view>

#include "common/Edition.h"
#include "molecule/Import.h"

class Console;

inline namespace ORVANE_EDITION {

class Molecule;

// What the command line asks to import: a file, or a SMILES string.
struct ImportRequest {
    std::string file;    // UTF-8 path
    std::string smiles;  // used when `file` is empty
    ImportOptions options;
};

// The first molecule of the request into the empty molecule.
void ImportMolecule(Molecule& molecule, const ImportRequest& request, Console& console);

// Choice 1: "<fileName>.MOL" as Molecule::Load reads it; a file that is an
// MDL molfile rather than ORVANE's own is converted instead of refused.
void LoadOrImportMolecule(Molecule& molecule, std::string_view fileName, const ImportOptions& options, Console& console);

}  // inline namespace ORVANE_EDITION

// Saving and loading on the console: what the main menu and the line editor
// say when a file cannot be written or read.
#pragma once

#include <string_view>

#include "common/Edition.h"

class Console;

inline namespace ORVANE_EDITION {

class Molecule;
struct LoadResult;

// Saves the molecule; a refusal or a failed write is said, then waited for.
void SaveMolecule(const Molecule& molecule, Console& console);
// Loads "<fileName>.MOL" into the empty molecule; a file that cannot be read
// is said, then waited for, and the molecule stays empty.
void LoadMolecule(Molecule& molecule, std::string_view fileName, Console& console);
// What choice 1 says of a load: nothing when the molecule was loaded.
void SayLoadResult(const LoadResult& result, Console& console);

}  // inline namespace ORVANE_EDITION

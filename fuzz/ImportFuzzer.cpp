// Any bytes as the conversion reads them: as an MDL molfile when they look
// like one (choice 1 converts such a ".MOL" file), as SMILES otherwise. The
// conversion, in its child process, says one line of fault, or gives
// molecules that every reader can rely on: at most 100 atoms of
// five-character types, finite coordinates, bonds between existing atoms, a
// name usable as a file name, and a molecule file that reads back as the same
// molecule. When Open Babel survived the bytes in the child, the conversion
// runs again in this process, under the sanitizers and with coverage, and
// must give the same result.
#include <pthread.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "molecule/Import.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFile.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

std::vector<std::uint8_t> FileOf(const ImportedMolecule& m) {
    Molecule molecule;
    PlaceImported(m, molecule);
    return EncodeMoleculeFile(molecule);
}

bool Same(const ImportResult& a, const ImportResult& b) {
    if (a.fault != b.fault || a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const ImportEntry& x = a.entries[i];
        const ImportEntry& y = b.entries[i];
        if (x.fault != y.fault || x.position != y.position || x.molecule.has_value() != y.molecule.has_value()) return false;
        if (x.molecule && (x.molecule->charge != y.molecule->charge || x.molecule->drawn != y.molecule->drawn ||
                           FileOf(*x.molecule) != FileOf(*y.molecule)))
            return false;
    }
    return true;
}

void RequireOneLine(const std::string& fault) {
    Require(!fault.empty(), "an empty fault");
    Require(fault.find('\n') == std::string::npos, "a fault of several lines");
}

}  // namespace

// Open Babel's readers leave what they built behind on some malformed input
// (a bond of OBMol::AddBond): its blocks, not the conversion's, and in the
// program they stay in the child process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libopenbabel.so\nleak:/openbabel/\n"; }

// A reader that reads out of bounds in the conversion's child is caught there
// by the sanitizer, and the child's end is the fault the conversion reports;
// the fuzzer's own death callback would leave a crash file for it all the same.
extern "C" void __sanitizer_set_death_callback(void (*callback)());
const int kQuietChildren = pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ImportOptions options;
    options.newTypes = size % 2 == 0;
    const char* format = LooksLikeMolfile(bytes) ? "mol" : "smi";
    const ImportResult result = ImportText(bytes, format, options);
    if (result.fault.rfind("Open Babel s'est arrêté", 0) != 0 && result.fault.rfind("la conversion dure", 0) != 0)
        Require(Same(result, ImportTextHere(bytes, format, options)), "the child and this process disagree");
    if (!result.fault.empty()) {
        RequireOneLine(result.fault);
        Require(result.entries.empty(), "molecules beside a fault of the whole input");
        return 0;
    }
    Require(result.entries.size() <= ImportOptions::kLargestImportCount, "too many molecules");
    for (const ImportEntry& entry : result.entries) {
        if (!entry.molecule) {
            RequireOneLine(entry.fault);
            continue;
        }
        const ImportedMolecule& m = *entry.molecule;
        Require(!m.name.empty() && m.name.size() <= 64, "name length");
        Require(m.name.find_first_of("/\\?* .") == std::string::npos, "a name that is no file name");
        Require(!m.atoms.empty() && m.atoms.size() <= static_cast<std::size_t>(kMaxAtoms), "atom count");
        for (const Atom& atom : m.atoms) {
            Require(atom.TypeName.size() == 5, "type name length");
            Require(std::isfinite(static_cast<double>(atom.X.ToLongDouble())) && std::isfinite(static_cast<double>(atom.Y.ToLongDouble())),
                    "coordinates");
        }
        for (const Bond& bond : m.bonds)
            Require(bond.First >= 1 && bond.First <= static_cast<int>(m.atoms.size()) && bond.Second >= 1 &&
                        bond.Second <= static_cast<int>(m.atoms.size()) && bond.First != bond.Second,
                    "bond atoms");
        const std::vector<std::uint8_t> written = FileOf(m);
        Molecule again;
        Require(DecodeMoleculeFile(written, again) == FileFault::None, "written file refused");
        Require(EncodeMoleculeFile(again) == written, "written file reads as another molecule");
    }
    return 0;
}

#include "molecule/ImportScreen.h"

#include <optional>
#include <utility>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFile.h"
#include "molecule/MoleculeFileScreen.h"
#include "platform/Console.h"
#include "platform/Memory.h"

inline namespace ORVANE_EDITION {

namespace {

// The largest molfile choice 1 converts: far beyond a molecule of 100 π atoms.
constexpr std::size_t kLargestMolfile = 16u << 20;

// Open Babel's tables, plug-ins and molecules are not the program's blocks:
// the conversion runs outside the end-of-run memory count, and only the
// molecule it gives is copied into counted memory.
template <typename Read>
void ConvertOutsideCount(Molecule& molecule, Read read, Console& console) {
    std::optional<ImportResult> result;
    {
        UncountedAllocations outside;
        result.emplace(read());
    }
    std::string fault = result->fault;
    if (fault.empty() && result->entries.empty()) fault = "aucune molécule";
    if (fault.empty() && !result->entries.front().molecule) fault = result->entries.front().fault;
    if (fault.empty()) PlaceImported(*result->entries.front().molecule, molecule);
    {
        UncountedAllocations outside;
        result.reset();
    }
    if (!fault.empty()) console.Notice(cp437::FromUtf8("Molécule refusée : " + fault + "."));
}

ImportOptions FirstOnly(ImportOptions options) {
    options.largestCount = 1;
    return options;
}

}  // namespace

void ImportMolecule(Molecule& molecule, const ImportRequest& request, Console& console) {
    ConvertOutsideCount(
        molecule,
        [&] {
            return request.file.empty() ? ImportText(request.smiles, "smi", FirstOnly(request.options))
                                        : ImportFile(request.file, FirstOnly(request.options));
        },
        console);
}

void LoadOrImportMolecule(Molecule& molecule, std::string_view fileName, const ImportOptions& options, Console& console) {
    const LoadResult loaded = molecule.Load(fileName);
    if (loaded.status == LoadResult::Status::Refused) {
        const std::optional<std::vector<std::uint8_t>> bytes = ReadMoleculeFile(fileName, kLargestMolfile);
        if (bytes && LooksLikeMolfile(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) {
            ImportOptions named = FirstOnly(options);
            named.untitledName = cp437::ToUtf8(fileName);
            if (const std::size_t slash = named.untitledName.rfind('/'); slash != std::string::npos) named.untitledName.erase(0, slash + 1);
            ConvertOutsideCount(molecule, [&] { return ImportText(std::string(bytes->begin(), bytes->end()), "mol", named); }, console);
            return;
        }
    }
    SayLoadResult(loaded, console);
}

}  // inline namespace ORVANE_EDITION

// Molecule files: "<name>.MOL" in the current directory, the same bytes in
// both editions. Little-endian, no header: the name field (a length byte and
// 255 characters), the atom count, 20-byte atom records, the bond count,
// 4-byte bond records, the Reserved byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

class Molecule;

inline constexpr std::size_t kNameFieldSize = 256;
inline constexpr std::size_t kAtomRecordSize = 20;
inline constexpr std::size_t kBondRecordSize = 4;
// The largest file a reader needs: 100 atoms and 32767 bonds.
inline constexpr std::size_t kLargestMoleculeFile = kNameFieldSize + 2 + 100 * kAtomRecordSize + 2 + 32767 * kBondRecordSize + 1;

// Base names (without ".MOL", in code page 437) of the regular, non-hidden
// files of the current directory whose names end in ".MOL" in any case, in
// the order the directory gives them.
std::vector<std::string> MoleculeFileNames();

// The file's bytes: 261 + 20n + 4m of them.
std::vector<std::uint8_t> EncodeMoleculeFile(const Molecule& molecule);


// Why a file was refused. The file is read in its own order and the first
// fault found is the one reported.
enum class FileFault {
    None,
    TooShort,       // shorter than its counts announce
    BadAtomCount,   // negative or above 100
    BadBondCount,   // negative
    BadTypeName,    // a type name length above 5
    BadBondAtom,    // a bond names an atom outside 1 to the atom count
};

// Why the bytes are no molecule file, in French (UTF-8), lower case and
// without a full stop: "il est trop court".
std::string FileFaultText(FileFault fault);

// The name ends in ".MOL", in any case.
bool HasMoleculeExtension(std::string_view fileName);

// What a save did.
enum class SaveResult {
    Saved,
    Unnamed,       // no name, no file name
    UnusableName,  // a name that would put the file elsewhere or match others
    WriteFailed,   // the file could not be written; any earlier file is intact
};

// What a load did. After anything but Loaded the molecule is empty, without
// a name.
struct LoadResult {
    enum class Status {
        Loaded,
        NotEmpty,    // called on a molecule that holds atoms or bonds: nothing read
        CannotOpen,  // no such regular file
        CannotRead,
        Refused,     // the bytes are no molecule file: `fault` says why
    };
    Status status;
    FileFault fault = FileFault::None;
};

// Up to `limit` bytes of the file that Molecule::Load(typedName) opens, or
// nothing when it opens none.
std::optional<std::vector<std::uint8_t>> ReadMoleculeFile(std::string_view typedName, std::size_t limit);

// Reads the file's bytes into `molecule` (name, atoms, bonds, Reserved);
// bytes after the Reserved byte are ignored. On a fault the molecule is left
// as it was.
FileFault DecodeMoleculeFile(std::span<const std::uint8_t> bytes, Molecule& molecule);

}  // inline namespace ORVANE_EDITION

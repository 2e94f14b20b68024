// Any bytes as a molecule file: the reader refuses them without touching the
// molecule, or gives a molecule that every reader of it can rely on (at most
// 100 atoms, bonds between existing atoms), that writes back to a file of the
// announced size reading as the same molecule, and that the line editor shows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "molecule/LineEditor.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFile.h"
#include "platform/Console.h"
#include "platform/ConsoleDevice.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// The user leaves the line editor at once.
class LeaveAtOnce : public ConsoleDevice {
public:
    int ReadByte() override { return position_ < kInput.size() ? kInput[position_++] : -1; }
    bool ByteWaiting(int) override { return true; }
    void Show(const Screen&) override {}
    void Bell() override {}
    void Finish(const Screen&) override {}
    bool Live() const override { return false; }

private:
    static constexpr std::string_view kInput = "0\n";
    std::size_t position_ = 0;
};

bool SameMolecule(const Molecule& a, const Molecule& b) {
    if (a.Name != b.Name || a.Reserved != b.Reserved || a.AtomCount() != b.AtomCount() || a.BondCount() != b.BondCount()) return false;
    for (int i = 1; i <= a.AtomCount(); ++i) {
        const Atom& x = a.AtomAt(i);
        const Atom& y = b.AtomAt(i);
        if (x.Number != y.Number || x.TypeName != y.TypeName || x.X.Bytes() != y.X.Bytes() || x.Y.Bytes() != y.Y.Bytes()) return false;
    }
    for (int j = 1; j <= a.BondCount(); ++j)
        if (a.BondAt(j).First != b.BondAt(j).First || a.BondAt(j).Second != b.BondAt(j).Second) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Molecule m;
    if (DecodeMoleculeFile(bytes, m) != FileFault::None) {
        Require(m.Name.empty() && m.AtomCount() == 0 && m.BondCount() == 0 && m.Reserved == 0, "a refused file changed the molecule");
        return 0;
    }
    Require(m.Name.size() <= 255, "name length");
    Require(m.AtomCount() >= 0 && m.AtomCount() <= kMaxAtoms, "atom count");
    for (const Atom& atom : m.Atoms()) Require(atom.TypeName.size() <= 5, "type name length");
    for (const Bond& bond : m.Bonds())
        Require(bond.First >= 1 && bond.First <= m.AtomCount() && bond.Second >= 1 && bond.Second <= m.AtomCount(), "bond atoms");

    const std::vector<std::uint8_t> written = EncodeMoleculeFile(m);
    Require(written.size() == 261 + 20 * static_cast<std::size_t>(m.AtomCount()) + 4 * static_cast<std::size_t>(m.BondCount()), "written size");
    Require(written.size() <= size, "written more than was read");
    Molecule again;
    Require(DecodeMoleculeFile(written, again) == FileFault::None, "written file refused");
    Require(SameMolecule(m, again), "written file reads as another molecule");
    Require(EncodeMoleculeFile(again) == written, "writing is not stable");

    LeaveAtOnce device;
    Console console(device);
    EditLines(m, console);
    return 0;
}

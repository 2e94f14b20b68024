#include "molecule/Molecule.h"

#include "common/Cp437.h"

#include <utility>

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

std::string UpperTypeName(std::string_view name) { return cp437::AsciiUpperCase(name); }

void Molecule::AddAtom(std::string_view typeName, std::int16_t number, Real x, Real y) {
    typeName = typeName.substr(0, 5);
    if (AtomCount() >= kMaxAtoms) return;
    Atom atom;
    atom.Number = number;
    atom.TypeName = UpperTypeName(typeName);
    atom.X = ToReal48(x);
    atom.Y = ToReal48(y);
    atoms_.push_back(std::move(atom));
}

void Molecule::DeleteAtom(std::int16_t n) {
    std::int16_t i = 1;
    while (i <= BondCount()) {
        const Bond& bond = BondAt(i);
        if (bond.First == n || bond.Second == n) {
            DeleteBond(i);  // another bond moved into place i: test it again
        } else {
            ++i;
        }
    }
    const std::int16_t last = AtomCount();
    for (Bond& bond : bonds_) {
        if (bond.First == last) bond.First = n;
        if (bond.Second == last) bond.Second = n;
    }
    AtomAt(n) = AtomAt(last);
    AtomAt(n).Number = n;
    atoms_.pop_back();
}

void Molecule::AddBond(std::int16_t first, std::int16_t second) { bonds_.push_back(Bond{first, second}); }

void Molecule::DeleteBond(std::int16_t n) {
    bonds_[static_cast<std::size_t>(n - 1)] = bonds_.back();
    bonds_.pop_back();
}

std::int16_t Molecule::FindBond(std::int16_t a, std::int16_t b) const {
    for (std::int16_t n = BondCount(); n >= 1; --n) {
        const Bond& bond = BondAt(n);
        if ((bond.First == a && bond.Second == b) || (bond.First == b && bond.Second == a)) return n;
    }
    return 0;
}

void Molecule::AllocateResults() {
    noResults_ = false;
    const std::int16_t n = AtomCount();
    energies_.assign(static_cast<std::size_t>(n), Real());
    vectors_.clear();
    vectors_.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) vectors_.push_back(std::make_unique<RealVector>(n));
}

void Molecule::FreeResults() {
    if (noResults_) return;
    // Give the blocks back, not just empty them: the end-of-run check counts them.
    std::vector<Real>().swap(energies_);
    std::vector<std::unique_ptr<RealVector>>().swap(vectors_);
    noResults_ = true;
}

void Molecule::SetContents(std::vector<Atom> atoms, std::vector<Bond> bonds) {
    atoms_ = std::move(atoms);
    bonds_ = std::move(bonds);
}

}  // inline namespace ORVANE_EDITION

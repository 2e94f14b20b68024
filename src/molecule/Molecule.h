// The program's one document: a named planar molecule of numbered atoms and
// bonds, its orbital results once diagonalised, and the graphics screen's
// figures that the pictures need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Edition.h"
#include "common/Real.h"

inline namespace ORVANE_EDITION {

enum class SaveResult;
struct LoadResult;

struct Atom {
    std::int16_t Number = 0;  // kept equal to the atom's position
    std::string TypeName;     // code page 437, at most 5 characters
    Real48 X;
    Real48 Y;
};

struct Bond {
    std::int16_t First = 0;
    std::int16_t Second = 0;
};

class RealVector {
public:
    explicit RealVector(std::int16_t count) : Count(count), Items(static_cast<std::size_t>(count < 0 ? 0 : count)) {}
    virtual ~RealVector() = default;

    // Elements count from 1.
    Real& operator[](int i) { return Items[static_cast<std::size_t>(i - 1)]; }
    const Real& operator[](int i) const { return Items[static_cast<std::size_t>(i - 1)]; }

    std::int16_t Count;
    std::vector<Real> Items;
};

inline constexpr int kMaxAtoms = 100;

// Only a to z are upper-cased; accented letters stay as they are.
std::string UpperTypeName(std::string_view name);

class Molecule {
public:
    Molecule() = default;
    virtual ~Molecule() = default;
    Molecule(const Molecule&) = delete;
    Molecule& operator=(const Molecule&) = delete;

    std::int16_t AtomCount() const { return static_cast<std::int16_t>(atoms_.size()); }
    std::int16_t BondCount() const { return static_cast<std::int16_t>(bonds_.size()); }
    bool NoResults() const { return noResults_; }

    // Atoms, bonds, energies and vectors count from 1.
    Atom& AtomAt(int n) { return atoms_[static_cast<std::size_t>(n - 1)]; }
    const Atom& AtomAt(int n) const { return atoms_[static_cast<std::size_t>(n - 1)]; }
    const Bond& BondAt(int n) const { return bonds_[static_cast<std::size_t>(n - 1)]; }
    const std::vector<Atom>& Atoms() const { return atoms_; }
    const std::vector<Bond>& Bonds() const { return bonds_; }

    Real& Energy(int i) { return energies_[static_cast<std::size_t>(i - 1)]; }
    const Real& Energy(int i) const { return energies_[static_cast<std::size_t>(i - 1)]; }
    RealVector& Vector(int i) { return *vectors_[static_cast<std::size_t>(i - 1)]; }
    const RealVector& Vector(int i) const { return *vectors_[static_cast<std::size_t>(i - 1)]; }
    // The level ordering moves whole vectors, not their contents.
    void SwapVectors(int i, int k) { vectors_[static_cast<std::size_t>(i - 1)].swap(vectors_[static_cast<std::size_t>(k - 1)]); }

    // Appends an atom; a 101st is refused silently. The name is cut to five
    // characters and upper-cased.
    void AddAtom(std::string_view typeName, std::int16_t number, Real x, Real y);
    // Removes atom n and its bonds; the last atom takes its place and number.
    void DeleteAtom(std::int16_t n);
    void AddBond(std::int16_t first, std::int16_t second);
    // The last bond takes the place of bond n.
    void DeleteBond(std::int16_t n);
    // The highest-numbered bond joining a and b in either order, or 0.
    std::int16_t FindBond(std::int16_t a, std::int16_t b) const;

    void AllocateResults();
    void FreeResults();

    // Ready-made benzene, on an empty molecule.
    void MakeBenzene();
    // The file named after the molecule, "<Name>.MOL" in the current
    // directory (molecule/MoleculeFile.h).
    SaveResult Save() const;
    // Reads "<fileName>.MOL" into this empty molecule.
    LoadResult Load(std::string_view fileName);

    // Replaces atoms and bonds wholesale (the file reader, which checked them).
    void SetContents(std::vector<Atom> atoms, std::vector<Bond> bonds);

    std::string Name;            // code page 437, at most 255 characters
    std::uint8_t Reserved = 0;   // carried unchanged from and to the file
    std::int16_t MaxX = 0;       // view fields, set when graphics opens
    std::int16_t MaxY = 0;
    Real Aspect;

private:
    std::vector<Atom> atoms_;
    std::vector<Bond> bonds_;
    bool noResults_ = true;
    std::vector<Real> energies_;
    std::vector<std::unique_ptr<RealVector>> vectors_;
};

}  // inline namespace ORVANE_EDITION

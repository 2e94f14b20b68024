// What the engine alone computes for a molecule file, as plain numbers, so
// that one test program can hold both editions' engines and compare them.
#pragma once

#include <string>
#include <vector>

struct EngineFigures {
    bool loaded = false;
    bool built = false;
    bool diagonalised = false;
    std::vector<double> levels;       // x of orbital 1 (the lowest) upwards
    std::vector<double> populations;  // per atom, for the neutral molecule
    std::vector<double> bondIndices;  // per bond, in the file's order
    double piEnergy = 0;
    int electrons = 0;
};

// Each edition's namespace is inline where its code is built; calls here name
// the edition.
inline namespace extended_edition {
EngineFigures ComputeWithEngine(const std::string& fileWithoutExtension);
}
inline namespace soft_edition {
EngineFigures ComputeWithEngine(const std::string& fileWithoutExtension);
}

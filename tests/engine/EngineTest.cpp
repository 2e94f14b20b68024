// Both editions' engines in one program: the levels, populations, bond
// indices and π energy of every example, computed without any screen, agree
// between the editions and with the closed forms where there are some.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineProbe.h"

namespace {

namespace fs = std::filesystem;

double Sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

// Levels i and k (from 0) exist and are equal.
bool Degenerate(const EngineFigures& f, std::size_t i, std::size_t k) {
    return i < f.levels.size() && k < f.levels.size() && std::fabs(f.levels[i] - f.levels[k]) < 1e-3;
}

std::string Example(const std::string& name) { return (fs::path(ORVANE_EXAMPLES_DIR) / name).string(); }

TEST(Engine, BenzeneByTheEngineAloneInBothEditions) {
    for (const EngineFigures& f : {extended_edition::ComputeWithEngine(Example("BENZENE")), soft_edition::ComputeWithEngine(Example("BENZENE"))}) {
        ASSERT_TRUE(f.diagonalised);
        EXPECT_EQ(f.electrons, 6);
        const double expected[] = {2, 1, 1, -1, -1, -2};
        ASSERT_EQ(f.levels.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.levels[static_cast<std::size_t>(i)], expected[i], 1e-4);
        for (double q : f.populations) EXPECT_NEAR(q, 1.0, 1e-4);
        for (double p : f.bondIndices) EXPECT_NEAR(p, 2.0 / 3.0, 1e-4);
        EXPECT_NEAR(f.piEnergy, 8.0, 1e-4);
    }
}

TEST(Engine, TheEditionsAgreeOnEveryExample) {
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(ORVANE_EXAMPLES_DIR)) {
        const fs::path file = entry.path();
        if (file.extension() != ".MOL") continue;
        const std::string base = (file.parent_path() / file.stem()).string();
        SCOPED_TRACE(file.filename().string());
        const EngineFigures a = extended_edition::ComputeWithEngine(base);
        const EngineFigures b = soft_edition::ComputeWithEngine(base);
        ASSERT_TRUE(a.loaded && b.loaded);
        // orvane-soft's table lacks the heteroatom pairs of edition 1.11.
        if (!a.diagonalised || !b.diagonalised) continue;
        ++compared;
        EXPECT_EQ(a.electrons, b.electrons);
        ASSERT_EQ(a.levels.size(), b.levels.size());
        for (std::size_t i = 0; i < a.levels.size(); ++i) EXPECT_NEAR(a.levels[i], b.levels[i], 1e-4) << "level " << i + 1;
        EXPECT_NEAR(Sum(a.populations), a.electrons, 1e-3);
        EXPECT_NEAR(Sum(b.populations), b.electrons, 1e-3);
        // A shell filled in part among degenerate orbitals leaves the
        // populations to the rotations' rounding: those are not compared.
        const std::size_t n = a.levels.size();
        const std::size_t lastFilled = static_cast<std::size_t>((a.electrons + 1) / 2);
        const bool partShell = lastFilled >= 1 && lastFilled <= n &&
                               ((a.electrons % 2 == 1 && (Degenerate(a, lastFilled - 1, lastFilled) || Degenerate(a, lastFilled - 1, lastFilled - 2))) ||
                                (a.electrons % 2 == 0 && Degenerate(a, lastFilled - 1, lastFilled)));
        if (partShell) continue;
        for (std::size_t i = 0; i < a.populations.size(); ++i) EXPECT_NEAR(a.populations[i], b.populations[i], 1e-4) << "atom " << i + 1;
        for (std::size_t i = 0; i < a.bondIndices.size(); ++i) EXPECT_NEAR(a.bondIndices[i], b.bondIndices[i], 1e-4) << "bond " << i + 1;
        EXPECT_NEAR(a.piEnergy, b.piEnergy, 1e-3);
    }
    EXPECT_GE(compared, 20);
}

}  // namespace

// The molecule and orbital pictures and the all-orbitals layout, read back
// from the framebuffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/Format.h"
#include "graphics/Graph.h"
#include "graphics/GraphicsMode.h"
#include "graphics/Pictures.h"
#include "graphics/Presentation.h"
#include "support/Frame.h"
#include "support/Molecules.h"
#include "support/ScriptedConsole.h"
#include "support/ScriptedPresentation.h"

namespace {

double D(const Real& v) { return static_cast<double>(Wide(v)); }

class Pictures : public ::testing::Test {
protected:
    void SetUp() override { table.LoadUsualValues(); }
    void TearDown() override { CloseGraphics(m, s.console, display_->presentation); }

    void Open() { ASSERT_TRUE(OpenGraphics(m, s.console, display_->presentation)); }
    void Benzene() {
        m.MakeBenzene();
        ASSERT_TRUE(Compute(m, table, s.console));
    }

    std::unique_ptr<ScriptedDisplay> display_ = std::make_unique<ScriptedDisplay>();
    Framebuffer& g = display_->frame;
    ScriptedConsole s;
    CouplingTable table;
    Molecule m;
};

// Benzene's atoms at scale 20 around (320, 240): 20 cos 60° = 10 and
// 20 sin 60° = 17.3 pixels.
struct Point {
    int x, y;
};
const Point kBenzeneAt20[] = {{330, 257}, {310, 257}, {300, 240}, {310, 223}, {330, 223}, {340, 240}};

double OutwardAngle(Point p, Point centre) { return std::atan2(-(p.y - centre.y), p.x - centre.x) * 180 / std::numbers::pi; }

// What is drawn at an atom, looking outwards from the ring, where neither the
// bonds nor the other atoms reach.
enum class Lobe { Outline, Disc, Other };
Lobe LobeAt(const Framebuffer& g, Point p, double outward, int radius) {
    const Sector inner = CountSector(g, p.x, p.y, 2.5, radius - 0.6, outward);
    const Sector edge = CountSector(g, p.x, p.y, radius - 0.5, radius + 0.5, outward);
    const Sector beyond = CountSector(g, p.x, p.y, radius + 1.0, radius + 4.0, outward);
    if (beyond.lit != 0) return Lobe::Other;
    if (inner.lit == 0 && edge.lit >= radius) return Lobe::Outline;
    if (inner.lit == inner.total && edge.lit >= radius) return Lobe::Disc;
    return Lobe::Other;
}

TEST_F(Pictures, BenzeneLowestOrbitalShowsSixEqualCirclesOfRadiusEight) {
    Benzene();
    Open();
    DrawMolecule(g, m, 320, 240, Real(20), kPlain, Real(2));
    DrawOrbital(g, m, 320, 240, 1, Real(20), Real(1), kPlain, Real(2));
    const Lobe first = LobeAt(g, kBenzeneAt20[0], OutwardAngle(kBenzeneAt20[0], {320, 240}), 8);
    EXPECT_NE(first, Lobe::Other);
    for (const Point& p : kBenzeneAt20) EXPECT_EQ(LobeAt(g, p, OutwardAngle(p, {320, 240}), 8), first) << p.x << "," << p.y;
    // Bonds join the atoms: their middles, outside the circles, are drawn.
    for (int k = 0; k < 6; ++k) {
        const Point a = kBenzeneAt20[k], b = kBenzeneAt20[(k + 1) % 6];
        const Sector middle = CountSector(g, (a.x + b.x) / 2, (a.y + b.y) / 2, 0, 1.5, 0, 180);
        EXPECT_GT(middle.lit, 0) << "bond " << k + 1;
    }
    // The energy, 2.000, centred at the foot of the screen.
    PixelSet foot;
    for (auto p : LitPixels(g))
        if (p.second > 400) foot.insert(p);
    EXPECT_EQ(foot, TextInk(320 - 20, 477 - 7, "2.000", 1));
}

TEST_F(Pictures, ACoefficientThatChangesSignGivesOutlinesOnOneSetAndDiscsOnTheOther) {
    Benzene();
    Open();
    DrawMolecule(g, m, 320, 240, Real(20), kPlain, Real(2));
    DrawOrbital(g, m, 320, 240, 6, Real(20), Real(1), kPlain, Real(2));  // x = -2: alternating signs
    int outlines = 0;
    for (int r = 1; r <= 6; ++r) {
        const Point p = kBenzeneAt20[r - 1];
        const bool positive = Wide(m.Vector(6)[r]) > 0;
        EXPECT_EQ(positive, Wide(m.Vector(6)[r % 6 + 1]) < 0) << "signs alternate round the ring";
        EXPECT_EQ(LobeAt(g, p, OutwardAngle(p, {320, 240}), 8), positive ? Lobe::Outline : Lobe::Disc) << "atom " << r;
        outlines += positive ? 1 : 0;
    }
    EXPECT_EQ(outlines, 3);
}

TEST_F(Pictures, AtScale45TextsAreOfSizeTwoAndDotsOfRadiusTwo) {
    m.MakeBenzene();
    m.AtomAt(6).TypeName = "N1   ";
    Open();
    DrawMolecule(g, m, 320, 240, Real(45), kPlain, Real(2));
    // Atom 3 at (275, 240): a disc five pixels across; its bonds leave to the right.
    for (int i = -2; i <= 2; ++i) {
        EXPECT_EQ(g.GetPixel(275 + i, 240), kWhite);
        EXPECT_EQ(g.GetPixel(275, 240 + i), kWhite);
    }
    EXPECT_EQ(g.GetPixel(272, 240), kBlack);
    EXPECT_EQ(g.GetPixel(275, 237), kBlack);
    EXPECT_EQ(g.GetPixel(275, 243), kBlack);
    // Atom 6 at (365, 240) is labelled N in 16 x 16 cells, over its bonds.
    const PixelSet lit = LitPixels(g);
    for (auto p : TextInk(365 - 8, 240 - 8, "N", 2)) EXPECT_TRUE(lit.count(p)) << p.first << "," << p.second;
    EXPECT_FALSE(lit.count({365 + 8, 240})) << "no wider than size 2";
}

TEST_F(Pictures, HeteroatomsAreLabelledWithTheLettersOfTheirType) {
    m.AddAtom("N1   ", 1, Real(-3), Real(0));
    m.AddAtom("CL   ", 2, Real(0), Real(0));
    m.AddAtom("O2   ", 3, Real(3), Real(0));
    m.AddAtom("12   ", 4, Real(0), Real(3));  // no letters: nothing at all
    Open();
    DrawMolecule(g, m, 320, 240, Real(20), kPlain, Real(0));
    PixelSet expected = TextInk(260 - 4, 236, "N", 1);
    expected.merge(TextInk(320 - 8, 236, "CL", 1));
    expected.merge(TextInk(380 - 4, 236, "O", 1));
    EXPECT_EQ(LitPixels(g), expected);
}

// A carbon atom at (0.125, -0.625) on (320, 240) lands on halves of a pixel
// at scale 20: orvane rounds them to even, orvane-soft away from zero.
TEST_F(Pictures, PixelPositionsRoundAsTheEditionRounds) {
    m.AddAtom("C    ", 1, Real(0.125f), Real(-0.625f));
    Open();
    DrawMolecule(g, m, 320, 240, Real(20), kPlain, Real(0));
    const Point centre = kSoftEdition ? Point{323, 227} : Point{322, 228};
    EXPECT_EQ(LitPixels(g), (PixelSet{{centre.x, centre.y}, {centre.x - 1, centre.y}, {centre.x + 1, centre.y},
                                     {centre.x, centre.y - 1}, {centre.x, centre.y + 1}}));
}

struct SizeCase {
    const char* scale;
    int dotRadius;   // round(s / 30)
    int labelSize;   // round(s / 20), 0 drawn as 1
};

TEST_F(Pictures, DotAndLabelSizesRoundAsTheEditionRounds) {
    m.AddAtom("C    ", 1, Real(0), Real(0));
    m.AddAtom("O2   ", 2, Real(-6), Real(0));
    const std::vector<SizeCase> cases = {
        {"15", kSoftEdition ? 1 : 0, 1},  // 0.5 and 0.75
        {"45", 2, 2},                     // 1.5 and 2.25
        {"50", 2, kSoftEdition ? 3 : 2},  // 1.67 and 2.5
        {"8.8888", 0, 1},                 // 0.3 and 0.44: size 0 drawn as size 1
    };
    Open();
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.scale);
        const Real scale = RealConstant(c.scale);
        g.ClearDevice();
        g.PieSlice(320, 400, 0, 360, c.dotRadius);
        const PixelSet disc = LitPixels(g);
        g.ClearDevice();
        DrawMolecule(g, m, 320, 400, scale, kPlain, Real(0));
        PixelSet dot, label;
        for (auto p : LitPixels(g)) (p.first >= 300 ? dot : label).insert(p);
        EXPECT_EQ(dot, disc);
        const int labelX = 320 + static_cast<int>(std::lround(-6 * D(scale)));
        EXPECT_EQ(label, TextInk(labelX - 4 * c.labelSize, 400 - 4 * c.labelSize, "O", c.labelSize));
    }
}

TEST_F(Pictures, FramedPlacementPutsTheWidenedBoxCornerOnThePoint) {
    AddChain(m, 2);  // (1, 0) and (2, 0)
    ASSERT_TRUE(Compute(m, table, s.console));
    Open();
    // Corner (1 - 1, 0 - 1) on (100, 50): atoms at (120, 70) and (140, 70).
    DrawMolecule(g, m, 100, 50, Real(20), kFramed, Real(1));
    DrawOrbital(g, m, 100, 50, 1, Real(20), RealConstant("0.5"), kFramed, Real(1));
    for (int x = 120; x <= 140; ++x) EXPECT_EQ(g.GetPixel(x, 70), kWhite) << "the bond, x = " << x;
    EXPECT_EQ(g.GetPixel(119 - 8, 70), kBlack);
    // The energy, 1.000, centred under the middle and standing one unit below the atoms.
    PixelSet text;
    for (auto p : LitPixels(g))
        if (p.second >= 80) text.insert(p);
    EXPECT_EQ(text, TextInk(130 - 20, 90 - 7, "1.000", 1));
}

TEST_F(Pictures, PlainPlacementWritesTheEnergyAtTheFootOfTheScreen) {
    AddChain(m, 2);
    ASSERT_TRUE(Compute(m, table, s.console));
    Open();
    DrawOrbital(g, m, 200, 100, 2, Real(20), Real(1), kPlain, Real(2));
    PixelSet text;
    for (auto p : LitPixels(g))
        if (p.second >= 400) text.insert(p);
    EXPECT_EQ(text, TextInk(200 - 24, 477 - 7, "-1.000", 1));
}

TEST_F(Pictures, BoundsAndSize) {
    m.AddAtom("C    ", 1, Real(2), Real(-3));
    Real xmin, xmax, ymin, ymax;
    MoleculeBounds(m, xmin, xmax, ymin, ymax);
    EXPECT_EQ(D(xmin), 2);
    EXPECT_EQ(D(xmax), 2);
    EXPECT_EQ(D(ymin), -3);
    EXPECT_EQ(D(ymax), -3);
    Real w, h;
    MoleculeSize(m, w, h);
    EXPECT_EQ(D(w), 0);
    EXPECT_EQ(D(h), 0);

    Molecule benzene;
    benzene.MakeBenzene();
    MoleculeBounds(benzene, xmin, xmax, ymin, ymax);
    EXPECT_EQ(D(xmin), -1);
    EXPECT_EQ(D(xmax), 1);
    EXPECT_NEAR(D(ymax), std::sqrt(3.0) / 2, 1e-7);
    EXPECT_NEAR(D(ymin), -std::sqrt(3.0) / 2, 1e-7);
    MoleculeSize(benzene, w, h);
    EXPECT_EQ(D(w), 2);
    EXPECT_NEAR(D(h), std::sqrt(3.0), 2e-7);
}

TEST_F(Pictures, BenzeneOnAVgaScreenIsLaidOutThreeByTwo) {
    m.MakeBenzene();
    Open();
    std::vector<OrbitalGrid> candidates;
    const OrbitalGrid grid = ChooseOrbitalGrid(m, Real(1), &candidates);
    ASSERT_EQ(candidates.size(), 4u);
    const struct {
        int columns, rows;
        double scale;
    } expected[] = {{6, 1, 26.625}, {3, 2, 53.25}, {2, 3, 42.78}, {1, 6, 21.39}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(candidates[i].columns, expected[i].columns);
        EXPECT_EQ(candidates[i].rows, expected[i].rows);
        EXPECT_NEAR(D(candidates[i].scale), expected[i].scale, 0.005);
    }
    EXPECT_EQ(grid.columns, 3);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(D(grid.scale), 53.25);
    const Point corners[] = {{0, 0}, {213, 0}, {426, 0}, {0, 199}, {213, 199}, {426, 199}};
    for (int p = 1; p <= 6; ++p) {
        std::int16_t x0 = -1, y0 = -1;
        OrbitalCellCorner(m, grid, p, x0, y0);
        EXPECT_EQ(x0, corners[p - 1].x) << "cell " << p;
        EXPECT_EQ(y0, corners[p - 1].y) << "cell " << p;
    }
}

TEST_F(Pictures, FiveAtomsNeverTryFourRows) {
    AddChain(m, 5);
    Open();
    std::vector<OrbitalGrid> candidates;
    (void)ChooseOrbitalGrid(m, Real(1), &candidates);
    std::vector<std::pair<int, int>> shapes;
    for (const OrbitalGrid& grid : candidates) shapes.emplace_back(grid.columns, grid.rows);
    EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{5, 1}, {3, 2}, {2, 3}, {1, 5}}));
}

TEST_F(Pictures, OneAtomFillsTheScreenInOneCell) {
    m.AddAtom("C    ", 1, Real(0), Real(0));
    Open();
    std::vector<OrbitalGrid> candidates;
    const OrbitalGrid grid = ChooseOrbitalGrid(m, Real(1), &candidates);
    EXPECT_EQ(candidates.size(), 1u);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(D(grid.scale), 239.5);  // min(639 / 2, 479 / 2)
}

TEST_F(Pictures, OfEqualAreasTheGridWithFewerRowsStays) {
    m.AddAtom("C    ", 1, Real(0), Real(0));
    m.AddAtom("C    ", 2, Real(1), Real(1));
    m.MaxX = 600;  // square cells on a square screen: 2 x 1 and 1 x 2 cover the same
    m.MaxY = 600;
    m.Aspect = Real(1);
    std::vector<OrbitalGrid> candidates;
    const OrbitalGrid grid = ChooseOrbitalGrid(m, Real(1), &candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(D(candidates[0].scale), 100);
    EXPECT_EQ(D(candidates[1].scale), 100);
    EXPECT_EQ(grid.columns, 2);
    EXPECT_EQ(grid.rows, 1);
}

TEST_F(Pictures, VerticalDistancesFollowTheAspect) {
    m.AddAtom("C    ", 1, Real(0), Real(1));
    m.AddAtom("C    ", 2, Real(0), Real(-1));
    m.AddBond(1, 2);
    Open();
    m.Aspect = RealConstant("0.75");
    DrawMolecule(g, m, 320, 240, Real(40), kPlain, Real(0));
    int top = 480, bottom = -1;
    for (auto [x, y] : LitPixels(g)) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(top, 240 - 30 - 1);  // the dot of radius 1 above the atom at row 210
    EXPECT_EQ(bottom, 240 + 30 + 1);
}

TEST_F(Pictures, ZoomingFarDoesNotBreakTheDrawing) {
    Benzene();
    Open();
    Real far = Real(20);
    for (int i = 0; i < 60; ++i) far = far * RealConstant("1.5");  // about 7e11
    DrawMolecule(g, m, 319, 239, far, kPlain, Real(2));
    DrawOrbital(g, m, 319, 239, 1, far, Real(1), kPlain, Real(2));
    Real tiny = Real(20);
    for (int i = 0; i < 60; ++i) tiny = tiny / RealConstant("1.5");
    g.ClearDevice();
    DrawMolecule(g, m, 319, 239, tiny, kPlain, Real(2));
    DrawOrbital(g, m, 319, 239, 1, tiny, Real(1), kPlain, Real(2));
    EXPECT_EQ(g.GetPixel(319, 239), kWhite) << "every atom on the centre pixel";
}

// A bond from C(-1, -0.5) to C(2, 1) runs through the origin with slope 1/2:
// however far "+" zooms, the pixels drawn are those of that line.
TEST_F(Pictures, ABondZoomedFarIsDrawnWhereItLies) {
    m.AddAtom("C    ", 1, RealConstant("-1"), RealConstant("-0.5"));
    m.AddAtom("C    ", 2, Real(2), Real(1));
    m.AddBond(1, 2);
    Open();
    const double slope = 0.5 * D(m.Aspect);
    for (const int presses : {0, 10, 16, 17, 20, 30, 60}) {
        SCOPED_TRACE(std::to_string(presses) + " presses of +");
        Real zoom = Real(20);
        for (int i = 0; i < presses; ++i) zoom = zoom * RealConstant("1.5");
        g.ClearDevice();
        DrawMolecule(g, m, 319, 239, zoom, kPlain, Real(2));
        const double scale = D(zoom);
        int columns = 0;
        for (int x = 0; x < kScreenWidth; ++x) {
            const double ideal = 239 + (x - 319) * slope;
            const bool onTheBond = x >= 319 - scale && x <= 319 + 2 * scale;
            int lit = 0;
            for (int y = 0; y < kScreenHeight; ++y) {
                if (g.GetPixel(x, y) == 0) continue;
                ++lit;
                // The carbon dots at the ends are near the line as well.
                if (std::fabs(y - ideal) > 1.0 + scale / 30 + 1) ADD_FAILURE() << "pixel (" << x << ", " << y << ") off the line";
            }
            if (lit > 0) ++columns;
            if (onTheBond && presses >= 10) {
                EXPECT_GE(lit, 1) << "column " << x << " misses the bond";
            }
        }
        if (presses >= 10) {
            EXPECT_EQ(columns, kScreenWidth) << "the bond crosses the whole screen";
        }
        EXPECT_EQ(g.GetPixel(319, 239), kWhite) << "through the origin";
    }
}

// An orbital's lobes far beyond the screen stay there, however large: the
// picture holds the bond and the energy at the foot, nothing else.
TEST_F(Pictures, LobesZoomedFarStayWhereTheyAre) {
    m.AddAtom("C    ", 1, RealConstant("-1"), RealConstant("-0.5"));
    m.AddAtom("C    ", 2, Real(2), Real(1));
    m.AddBond(1, 2);
    ASSERT_TRUE(Compute(m, table, s.console));
    Open();
    for (const int presses : {20, 24, 30}) {
        SCOPED_TRACE(std::to_string(presses) + " presses of +");
        Real scale = Real(20);
        for (int i = 0; i < presses; ++i) scale = scale * RealConstant("1.5");
        for (std::int16_t j = 1; j <= 2; ++j) {
            g.ClearDevice();
            DrawMolecule(g, m, 319, 239, scale, kPlain, Real(2));
            g.SetTextJustify(kCenterText, kBottomText);
            g.SetTextStyle(kDefaultFont, kHorizontalDirection, static_cast<int>(std::min(32767.0, std::round(D(scale) / 20))));
            g.OutTextXY(319, m.MaxY - 2, FormatFixed(Wide(m.Energy(j)), 1, 3));
            const PixelSet expected = LitPixels(g);
            g.ClearDevice();
            DrawMolecule(g, m, 319, 239, scale, kPlain, Real(2));
            DrawOrbital(g, m, 319, 239, j, scale, Real(1), kPlain, Real(2));
            EXPECT_EQ(LitPixels(g), expected) << "orbital " << j;
        }
    }
}

}  // namespace

// The graphics operations on the framebuffer: what each one lights.
#include "graphics/Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/Cp437.h"
#include "graphics/Font8x8.h"
#include "support/Frame.h"

namespace {

class Graph : public ::testing::Test {
protected:
    void SetUp() override { g.InitGraph(); }
    Framebuffer g;
};

TEST_F(Graph, InitGraphPutsEverySettingBack) {
    g.SetColor(4);
    g.SetFillStyle(kEmptyFill, 2);
    g.SetTextJustify(kRightText, kBottomText);
    g.SetTextStyle(kDefaultFont, kHorizontalDirection, 3);
    g.SetAspectRatio(3, 4);
    g.PutPixel(5, 5, 9);
    g.InitGraph();

    EXPECT_EQ(g.GetMaxX(), 639);
    EXPECT_EQ(g.GetMaxY(), 479);
    std::uint16_t xasp = 0, yasp = 0;
    g.GetAspectRatio(xasp, yasp);
    EXPECT_EQ(xasp, yasp);
    EXPECT_TRUE(LitPixels(g).empty());

    g.Line(10, 300, 20, 300);
    EXPECT_EQ(g.GetPixel(15, 300), kWhite);
    g.PieSlice(100, 100, 0, 360, 5);
    EXPECT_EQ(g.GetPixel(100, 100), kWhite);  // solid fill in white
    EXPECT_EQ(g.GetPixel(100, 95), kWhite);   // round again: vertical radius 5
    g.ClearDevice();
    g.OutTextXY(0, 0, "A");  // left and top, size 1
    EXPECT_EQ(LitPixels(g), TextInk(0, 0, "A", 1));
}

struct LineCase {
    int x1, y1, x2, y2;
};

TEST_F(Graph, LineLightsOnePixelPerStepAlongTheLongerAxis) {
    for (const LineCase& c : {LineCase{10, 10, 50, 10}, LineCase{30, 5, 30, 60}, LineCase{0, 0, 20, 20}, LineCase{3, 4, 40, 17},
                              LineCase{40, 17, 3, 4}, LineCase{100, 100, 90, 160}, LineCase{200, 50, 150, 70}, LineCase{5, 5, 5, 5}}) {
        g.ClearDevice();
        g.Line(c.x1, c.y1, c.x2, c.y2);
        const PixelSet lit = LitPixels(g);
        const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        const bool shallow = std::abs(dx) >= std::abs(dy);
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " - " + std::to_string(c.x2) + "," + std::to_string(c.y2));
        EXPECT_EQ(lit.size(), static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy)) + 1));
        EXPECT_TRUE(lit.count({c.x1, c.y1}));
        EXPECT_TRUE(lit.count({c.x2, c.y2}));
        for (auto [x, y] : lit) {
            if (dx == 0 && dy == 0) break;
            // Within half a pixel of the ideal line across the longer axis.
            const double off = shallow ? y - (c.y1 + static_cast<double>(dy) * (x - c.x1) / dx) : x - (c.x1 + static_cast<double>(dx) * (y - c.y1) / dy);
            EXPECT_LE(std::fabs(off), 0.5) << x << "," << y;
        }
    }
}

TEST_F(Graph, LineOfSlopeOneThird) {
    g.Line(0, 0, 6, 2);
    EXPECT_EQ(LitPixels(g), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}));
}

TEST_F(Graph, LinesAreClippedToTheScreenKeepingTheirPixels) {
    g.Line(-60, -20, 120, 40);  // y = x / 3 where it is visible
    PixelSet expected;
    for (int x = 0; x <= 120; ++x) expected.insert({x, static_cast<int>(std::lround(x / 3.0))});
    EXPECT_EQ(LitPixels(g), expected);

    g.ClearDevice();
    g.Line(-1000, 479, 2000, 479);
    EXPECT_EQ(LitPixels(g).size(), 640u);
    g.Line(-30000, -5, 30000, -5);   // wholly above
    g.Line(700, -30000, 700, 30000);  // wholly to the right
    EXPECT_EQ(LitPixels(g).size(), 640u);
}

TEST_F(Graph, CircleHasItsRadiusAndIsRound) {
    for (int r : {1, 2, 8, 50}) {
        g.ClearDevice();
        g.Circle(320, 240, r);
        const PixelSet lit = LitPixels(g);
        SCOPED_TRACE("radius " + std::to_string(r));
        for (auto p : {std::pair{320 + r, 240}, {320 - r, 240}, {320, 240 - r}, {320, 240 + r}}) EXPECT_TRUE(lit.count(p));
        for (auto [x, y] : lit) {
            const int dx = x - 320, dy = y - 240;
            EXPECT_LE(std::fabs(std::hypot(dx, dy) - r), 0.5) << dx << "," << dy;
            EXPECT_TRUE(lit.count({320 - dy, 240 + dx})) << "a quarter turn changes nothing";
        }
        for (int dy = -r; dy <= r; ++dy) {
            bool rowLit = false;
            for (int dx = -r; dx <= r; ++dx) rowLit = rowLit || lit.count({320 + dx, 240 + dy}) > 0;
            EXPECT_TRUE(rowLit) << "the outline is closed at row " << dy;
        }
    }
    g.ClearDevice();
    g.Circle(100, 100, 0);
    EXPECT_EQ(LitPixels(g), (PixelSet{{100, 100}}));
}

TEST_F(Graph, CircleVerticalRadiusFollowsTheAspectRatio) {
    g.SetAspectRatio(3, 4);  // pixels 4/3 as high as wide
    g.Circle(320, 240, 20);
    int top = 480, bottom = -1, left = 640, right = -1;
    for (auto [x, y] : LitPixels(g)) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
    }
    EXPECT_EQ(left, 300);
    EXPECT_EQ(right, 340);
    EXPECT_EQ(top, 225);
    EXPECT_EQ(bottom, 255);
}

TEST_F(Graph, PieSliceIsADiscFilledInTheFillStyleAndOutlined) {
    g.Circle(100, 100, 10);
    const PixelSet outline = LitPixels(g);
    g.ClearDevice();
    g.SetColor(4);
    g.SetFillStyle(kSolidFill, 2);
    g.PieSlice(100, 100, 0, 360, 10);
    for (int y = 85; y <= 115; ++y) {
        for (int x = 85; x <= 115; ++x) {
            const double d = std::hypot(x - 100, y - 100);
            if (outline.count({x, y}))
                EXPECT_EQ(g.GetPixel(x, y), 4) << x << "," << y;
            else if (d <= 9.5)
                EXPECT_EQ(g.GetPixel(x, y), 2) << x << "," << y;
            else
                EXPECT_EQ(g.GetPixel(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(Graph, PieSliceOfRadiusZeroIsOnePixel) {
    g.PieSlice(50, 60, 0, 360, 0);
    EXPECT_EQ(LitPixels(g), (PixelSet{{50, 60}}));
}

TEST_F(Graph, EmptyFillErasesTheDiscInside) {
    g.SetFillStyle(kSolidFill, 6);
    g.PieSlice(100, 100, 0, 360, 30);
    g.SetFillStyle(kEmptyFill, 6);
    g.PieSlice(100, 100, 0, 360, 10);
    EXPECT_EQ(g.GetPixel(100, 100), 0);
    EXPECT_EQ(g.GetPixel(110, 100), kWhite);  // the outline
    EXPECT_EQ(g.GetPixel(115, 100), 6);       // the first disc outside
}

TEST_F(Graph, PieSliceOfAQuarterStaysInItsQuarter) {
    g.PieSlice(100, 100, 0, 90, 10);
    for (auto [x, y] : LitPixels(g)) {
        EXPECT_GE(x, 100);
        EXPECT_LE(y, 100);
    }
    EXPECT_EQ(g.GetPixel(104, 96), kWhite);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(g.GetPixel(100 + i, 100), kWhite) << "radius along 0 degrees";
        EXPECT_EQ(g.GetPixel(100, 100 - i), kWhite) << "radius along 90 degrees";
    }
}

TEST_F(Graph, DiscsAreClippedAtTheEdges) {
    g.PieSlice(0, 0, 0, 360, 20);
    const PixelSet lit = LitPixels(g);
    EXPECT_TRUE(lit.count({0, 0}));
    EXPECT_TRUE(lit.count({20, 0}));
    EXPECT_TRUE(lit.count({0, 20}));
    EXPECT_FALSE(lit.count({639, 0})) << "nothing wraps round";
    EXPECT_FALSE(lit.count({0, 479}));
    // A disc far larger than the screen covers it, without drawing for ages.
    g.PieSlice(320, 240, 0, 360, 30000);
    EXPECT_EQ(LitPixels(g).size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
}

struct Justified {
    int horizontal, vertical;
    int left, top;  // where "AB" at size 2, written at (200, 100), must start
};

TEST_F(Graph, TextIsPlacedByItsJustification) {
    // "AB" at size 2 is 32 pixels wide and 16 high.
    for (const Justified& j : {Justified{kLeftText, kTopText, 200, 100}, Justified{kCenterText, kCenterText, 184, 92},
                               Justified{kCenterText, kBottomText, 184, 85}, Justified{kRightText, kTopText, 169, 100},
                               Justified{kLeftText, kBottomText, 200, 85}, Justified{kRightText, kCenterText, 169, 92}}) {
        g.ClearDevice();
        g.SetTextJustify(j.horizontal, j.vertical);
        g.SetTextStyle(kDefaultFont, kHorizontalDirection, 2);
        g.OutTextXY(200, 100, "AB");
        EXPECT_EQ(LitPixels(g), TextInk(j.left, j.top, "AB", 2)) << j.horizontal << "," << j.vertical;
    }
}

TEST_F(Graph, TextSizesMakeCellsOfEightTimesTheSize) {
    g.SetTextStyle(kDefaultFont, kHorizontalDirection, 3);
    EXPECT_EQ(g.TextWidth("ab"), 48);
    EXPECT_EQ(g.TextHeight("ab"), 24);
    g.OutTextXY(10, 10, "I");
    EXPECT_EQ(LitPixels(g), TextInk(10, 10, "I", 3));

    g.ClearDevice();
    g.SetTextStyle(kDefaultFont, kHorizontalDirection, 0);
    g.OutTextXY(10, 10, "-1.414");
    EXPECT_EQ(LitPixels(g), TextInk(10, 10, "-1.414", 1)) << "size 0 draws as size 1";
    EXPECT_EQ(g.TextWidth("-1.414"), 48);
}

TEST_F(Graph, TextIsClippedAtTheEdges) {
    g.OutTextXY(636, 476, "WW");
    EXPECT_EQ(LitPixels(g), TextInk(636, 476, "WW", 1));
    EXPECT_FALSE(LitPixels(g).empty());
    g.ClearDevice();
    g.SetTextStyle(kDefaultFont, kHorizontalDirection, 4);
    g.OutTextXY(-12, -20, "W8");
    EXPECT_EQ(LitPixels(g), TextInk(-12, -20, "W8", 4));
}

TEST(Font, DrawsEveryCharacterTheProgramWrites) {
    std::string texts = "0123456789-.+*/:'() ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (std::string_view label : {"Création : C"_cp, "Suppression d'atome"_cp, "Création de liaison"_cp, "Suppression de liaison"_cp,
                                   "Définition de l'unitée"_cp, "éèêëàâäçôöûùüîïÉÇ"_cp})
        texts += label;
    for (char ch : texts) {
        const auto c = static_cast<unsigned char>(ch);
        EXPECT_TRUE(FontHasGlyph(c)) << "character " << int{c};
        bool ink = false;
        for (std::uint8_t row : FontGlyph(c)) ink = ink || row != 0;
        EXPECT_EQ(ink, c != ' ') << "character " << int{c};
    }
}

TEST(Font, NoTwoCharactersLookAlike) {
    std::vector<unsigned char> drawn;
    for (int c = 0x21; c <= 0xFF; ++c)
        if (FontHasGlyph(static_cast<unsigned char>(c))) drawn.push_back(static_cast<unsigned char>(c));
    EXPECT_GT(drawn.size(), 120u);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t k = i + 1; k < drawn.size(); ++k)
            EXPECT_NE(FontGlyph(drawn[i]), FontGlyph(drawn[k])) << int{drawn[i]} << " and " << int{drawn[k]};
}

TEST_F(Graph, AQuarterOfTheScreenSavesBelow64KAndComesBackUnchanged) {
    const unsigned size = g.ImageSize(0, 0, 319, 239);
    EXPECT_LT(size, 65536u);
    std::mt19937 random(5);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) g.PutPixel(x, y, static_cast<int>(random() % 16));
    const std::vector<std::uint8_t> before(g.Pixels().begin(), g.Pixels().end());
    std::vector<std::vector<std::uint8_t>> quarters;
    for (auto [x, y] : {std::pair{0, 0}, {320, 0}, {0, 240}, {320, 240}}) {
        quarters.emplace_back(g.ImageSize(x, y, x + 319, y + 239));
        g.GetImage(x, y, x + 319, y + 239, quarters.back().data());
    }
    g.ClearDevice();
    int i = 0;
    for (auto [x, y] : {std::pair{0, 0}, {320, 0}, {0, 240}, {320, 240}}) g.PutImage(x, y, quarters[static_cast<std::size_t>(i++)].data(), kCopyPut);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g.Pixels().begin()));
}

TEST_F(Graph, PutImageCopiesAnOddRectangleElsewhereAndClips) {
    g.SetColor(12);
    g.Line(10, 10, 14, 12);
    g.PutPixel(12, 10, 3);
    std::vector<std::uint8_t> image(g.ImageSize(10, 10, 14, 12));  // 5 x 3
    g.GetImage(10, 10, 14, 12, image.data());
    g.PutImage(100, 200, image.data(), kCopyPut);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(g.GetPixel(100 + x, 200 + y), g.GetPixel(10 + x, 10 + y)) << x << "," << y;
    g.PutImage(100, 200, image.data(), kXorPut);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(g.GetPixel(100 + x, 200 + y), 0);
    g.PutImage(637, 478, image.data(), kCopyPut);  // partly off the screen
    EXPECT_EQ(g.GetPixel(637, 478), g.GetPixel(10, 10));
    EXPECT_EQ(g.GetPixel(639, 479), g.GetPixel(12, 11));
    EXPECT_EQ(g.GetPixel(0, 479), 0) << "nothing wraps round";
}

TEST_F(Graph, PutPixelStaysOnTheScreen) {
    g.PutPixel(639, 479, kLightRed);
    EXPECT_EQ(g.GetPixel(639, 479), kLightRed);
    g.PutPixel(640, 0, kLightRed);
    g.PutPixel(-1, 1, kLightRed);
    g.PutPixel(0, 480, kLightRed);
    EXPECT_EQ(LitPixels(g).size(), 1u);
    EXPECT_EQ(g.GetPixel(700, 0), 0);
}

TEST(Palette, IsTheEgaOne) {
    EXPECT_EQ(PaletteRgb(0), 0x000000u);
    EXPECT_EQ(PaletteRgb(1), 0x0000AAu);
    EXPECT_EQ(PaletteRgb(6), 0xAA5500u);  // brown, not dark yellow
    EXPECT_EQ(PaletteRgb(7), 0xAAAAAAu);
    EXPECT_EQ(PaletteRgb(8), 0x555555u);
    EXPECT_EQ(PaletteRgb(12), 0xFF5555u);
    EXPECT_EQ(PaletteRgb(15), 0xFFFFFFu);
}

}  // namespace

#include "editor/Pcx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "support/ScopedDirectory.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

struct Header {
    int bitsPerPixel = 1;
    int xmax = 0;
    int ymax = 0;
    int planes = 1;
    int bytesPerLine = 0;
};

std::string Picture(const Header& h, const std::string& data) {
    std::string bytes(128, '\0');
    bytes[0] = 10;
    bytes[2] = 1;
    bytes[3] = static_cast<char>(h.bitsPerPixel);
    bytes[8] = static_cast<char>(h.xmax & 0xFF);
    bytes[9] = static_cast<char>(h.xmax >> 8);
    bytes[10] = static_cast<char>(h.ymax & 0xFF);
    bytes[11] = static_cast<char>(h.ymax >> 8);
    bytes[65] = static_cast<char>(h.planes);
    bytes[66] = static_cast<char>(h.bytesPerLine & 0xFF);
    bytes[67] = static_cast<char>(h.bytesPerLine >> 8);
    return bytes + data;
}

Pixels Draw(const std::string& bytes, Real48 scale = Real48(1), Real48 aspect = Real48(1), int maxX = 639, int maxY = 479) {
    Pixels pixels;
    PcxScreen screen{maxX, maxY, [&](int x, int y) { pixels.emplace(x, y); }};
    DecodePcx(bytes, scale, aspect, screen);
    return pixels;
}

TEST(Pcx, AFullScreenOneBitPictureLandsPixelForPixel) {
    // 640 x 480, all ink: each line is 80 bytes of 0, written as runs.
    std::string line;
    line += static_cast<char>(0xC0 + 63);
    line += '\0';
    line += static_cast<char>(0xC0 + 17);
    line += '\0';
    std::string data;
    for (int r = 0; r < 480; ++r) data += line;
    const Pixels pixels = Draw(Picture({1, 639, 479, 1, 80}, data));
    EXPECT_EQ(pixels.size(), 638u * 478u);  // columns 1..638, rows 1..478
    EXPECT_TRUE(pixels.count({1, 1}));
    EXPECT_TRUE(pixels.count({638, 478}));
    EXPECT_FALSE(pixels.count({639, 100}));  // the screen's last column stays empty
    EXPECT_FALSE(pixels.count({100, 479}));
    EXPECT_FALSE(pixels.count({0, 0}));
}

TEST(Pcx, OnlyInkIsDrawn) {
    // 8-bit: 127 is ink, 128 is not; a run byte 0xC0 repeats nothing.
    std::string row;
    row += static_cast<char>(127);
    row += static_cast<char>(0xC0);
    row += static_cast<char>(5);  // consumed by the empty run
    row += static_cast<char>(0xC1);
    row += static_cast<char>(128);
    row += static_cast<char>(0xC2);
    row += static_cast<char>(0);
    const Pixels pixels = Draw(Picture({8, 4, 1, 1, 4}, row), Real48(1), Real48(1), 10, 10);
    // Columns 1 (127), 2 (128: none), 3 and 4 (0): x = 5 + c - 2, y = 5 + 1 - 0.
    EXPECT_EQ(pixels, (Pixels{{4, 6}, {6, 6}, {7, 6}}));
}

TEST(Pcx, ScaleAndAspectRoundHalvesAwayFromZero) {
    // One row, 8 one-bit pixels, only column 1 and 3 ink.
    std::string row(1, static_cast<char>(0b01011111));
    const Pixels pixels = Draw(Picture({1, 8, 2, 1, 1}, row + row), Real48(3) / Real48(2), Real48(2), 100, 100);
    // sx = 50 + round((c - 4) * 1.5): c = 1 gives -4.5 -> -5, c = 3 gives -1.5 -> -2
    // sy = 50 + round((r - 1) * 1.5 * 2): r = 1 gives 0, r = 2 gives 3
    EXPECT_EQ(pixels, (Pixels{{45, 50}, {48, 50}, {45, 53}, {48, 53}}));
}

TEST(Pcx, AFileThatEndsEarlyDrawsWhatItHeld) {
    std::string data(1, '\0');  // 8 ink pixels of row 1 of 100
    const Pixels pixels = Draw(Picture({1, 7, 100, 1, 1}, data), Real48(1), Real48(1), 100, 100);
    EXPECT_EQ(pixels.size(), 7u);  // columns 1..7 (Xmax)
    EXPECT_TRUE(Draw(std::string(50, '\0')).empty());  // not even a header
}

TEST(Pcx, AHugeHeaderCostsOnlyWhatTheFileHolds) {
    std::string data(2000, static_cast<char>(0xFF));  // runs of 63 non-ink pixels
    const Pixels pixels = Draw(Picture({8, 65535, 65535, 255, 65535}, data));
    EXPECT_TRUE(pixels.empty());
}

TEST(Pcx, TheExtensionIsAlwaysAppended) {
    const ScopedDirectory dir("orvane-pcx");
    std::ofstream("PLAN.PCX") << Picture({1, 8, 1, 1, 1}, std::string(1, '\0'));
    EXPECT_TRUE(PcxExists("PLAN"));
    EXPECT_FALSE(PcxExists("PLAN.PCX"));  // looked for as PLAN.PCX.PCX
    EXPECT_FALSE(PcxExists(""));
    Pixels pixels;
    DrawPcx("PLAN", Real48(1), Real48(1), PcxScreen{20, 20, [&](int x, int y) { pixels.emplace(x, y); }});
    EXPECT_EQ(pixels.size(), 8u);
}

// What is no regular file, or is larger than any picture the editor can use,
// is a file that cannot be opened: found at once, never waited on, never read.
TEST(Pcx, FifosDevicesAndHugeFilesCannotBeOpened) {
    namespace fs = std::filesystem;
    const ScopedDirectory dir("orvane-pcx-odd");
    ASSERT_EQ(::mkfifo("FIFO.PCX", 0600), 0);
    fs::create_symlink("/dev/zero", "ZERO.PCX");
    {
        std::ofstream sparse("SPARSE.PCX", std::ios::binary);
        sparse << Picture({1, 8, 1, 1, 1}, std::string(1, '\0'));
    }
    fs::resize_file("SPARSE.PCX", std::uintmax_t{8} << 30);  // 8 GB, holes but for the header
    {
        std::ofstream large("LARGE.PCX", std::ios::binary);
        large << Picture({1, 8, 1, 1, 1}, std::string(1, '\0'));
    }
    fs::resize_file("LARGE.PCX", kLargestPcxFile + 1);
    {
        std::ofstream limit("LIMIT.PCX", std::ios::binary);
        limit << Picture({1, 8, 1, 1, 1}, std::string(1, '\0'));
    }
    fs::resize_file("LIMIT.PCX", kLargestPcxFile);
    fs::create_directory("DIR.PCX");
    for (const char* name : {"FIFO", "ZERO", "SPARSE", "LARGE", "DIR"}) {
        EXPECT_FALSE(PcxExists(name)) << name;
        int plotted = 0;
        DrawPcx(name, Real48(1), Real48(1), PcxScreen{20, 20, [&](int, int) { ++plotted; }});
        EXPECT_EQ(plotted, 0) << name;
    }
    EXPECT_TRUE(PcxExists("LIMIT"));
    Pixels pixels;
    DrawPcx("LIMIT", Real48(1), Real48(1), PcxScreen{20, 20, [&](int x, int y) { pixels.emplace(x, y); }});
    EXPECT_EQ(pixels.size(), 8u);
}

// Any scale, however large: far pixels are dropped, never converted (the
// undefined-behaviour sanitizer watches the conversions). Only the pixel at
// the picture's centre, (Xmax div 2, Ymax div 2), stays where it is.
TEST(Pcx, HugeScalesPutEveryOtherPixelOffTheScreen) {
    const std::string picture = Picture({1, 16, 2, 1, 2}, std::string(4, '\0'));  // all ink
    for (const char* scale : {"1e30", "-1e30", "1.7e38", "-1.7e38", "1e6", "-1e6"})
        EXPECT_EQ(Draw(picture, *Real48::Parse(scale)), (Pixels{{319, 239}})) << scale;
    EXPECT_EQ(Draw(picture, *Real48::Parse("1e5")), (Pixels{{319, 239}}));
    EXPECT_EQ(Draw(picture, *Real48::Parse("3")).size(), 32u) << "columns 1 to 16, rows 1 and 2";
}

}  // namespace

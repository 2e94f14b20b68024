// The PNG files F12 and the golden images are made of.
#include "graphics/Png.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "graphics/Graph.h"
#include "support/PngRead.h"

namespace {

struct Size {
    int width, height;
};

TEST(Png, ImagesReadBackPixelForPixel) {
    std::mt19937 random(11);
    for (const Size& size : {Size{640, 480}, Size{1, 1}, Size{3, 2}, Size{321, 7}}) {
        for (bool noisy : {true, false}) {
            // Noise defeats the runs; a sparse picture is almost all runs.
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width * size.height));
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<std::uint8_t>(noisy ? random() % 16 : (i % 97 == 0 || i % 641 < 3) ? 15 : 0);
            std::string error;
            const auto image = DecodePng(EncodePng(pixels, size.width, size.height, EgaPalette()), &error);
            ASSERT_TRUE(image) << error;
            EXPECT_EQ(image->width, size.width);
            EXPECT_EQ(image->height, size.height);
            EXPECT_EQ(image->indices, pixels);
            EXPECT_EQ(image->palette, EgaPalette());
        }
    }
}

TEST(Png, APictureOfLinesIsSmall) {
    const auto g = std::make_unique<Framebuffer>();
    g->Line(0, 0, 639, 479);
    g->Circle(320, 240, 100);
    g->OutTextXY(10, 10, "ORVANE");
    const auto png = EncodePng(g->Pixels(), kScreenWidth, kScreenHeight, EgaPalette());
    EXPECT_LT(png.size(), 8000u);  // 4 bits a pixel unpacked: 150 kB
    const auto image = DecodePng(png);
    ASSERT_TRUE(image);
    EXPECT_TRUE(std::equal(image->indices.begin(), image->indices.end(), g->Pixels().begin()));
}

TEST(Png, TheReaderRefusesADamagedFile) {
    std::vector<std::uint8_t> pixels(64 * 64, 7);
    auto png = EncodePng(pixels, 64, 64, EgaPalette());
    png[png.size() / 2] ^= 0x10;
    std::string error;
    EXPECT_FALSE(DecodePng(png, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(DecodePng(std::span(png).first(png.size() / 3), &error)) << "cut short";
}

}  // namespace

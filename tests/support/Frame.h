// Reading the framebuffer in tests.
#pragma once

#include <cmath>
#include <numbers>
#include <set>
#include <string_view>
#include <utility>

#include "graphics/Graph.h"

using PixelSet = std::set<std::pair<int, int>>;

// Every pixel that is not black, as (x, y).
inline PixelSet LitPixels(const Framebuffer& screen) {
    PixelSet lit;
    const auto frame = screen.Pixels();
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (frame[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] != 0) lit.insert({x, y});
    return lit;
}

// Pixels around (cx, cy) at a distance in [r0, r1] and within `spread`
// degrees of the direction `angle` (counter-clockwise from the right, as on
// paper, rows growing downwards): lit ones and all of them.
struct Sector {
    int lit = 0;
    int total = 0;
};
inline Sector CountSector(const Framebuffer& screen, int cx, int cy, double r0, double r1, double angle, double spread = 80) {
    Sector s;
    const int reach = static_cast<int>(std::ceil(r1));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double d = std::hypot(dx, dy);
            if (d < r0 || d > r1) continue;
            double diff = std::atan2(-dy, dx) * 180 / std::numbers::pi - angle;
            while (diff > 180) diff -= 360;
            while (diff < -180) diff += 360;
            if (std::fabs(diff) > spread) continue;
            ++s.total;
            if (screen.GetPixel(cx + dx, cy + dy) != 0) ++s.lit;
        }
    }
    return s;
}

// The ink of a text drawn with OutTextXY at size `size` whose first cell has
// its upper-left corner at (left, top), clipped to the screen.
PixelSet TextInk(int left, int top, std::string_view cp437Text, int size);

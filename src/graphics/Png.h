// PNG files of the 16-colour screen, written with libpng: a 4-bit palette
// image, the palette the screen's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The whole file: one colour index (0..15) a pixel, row by row. Empty if
// libpng refused (which it does only when out of memory).
std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> indices, int width, int height,
                                    const std::array<std::uint32_t, 16>& paletteRgb);

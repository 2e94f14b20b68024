// Reads PNG files with libpng, independently of the program's writer, to
// compare pictures by their decoded pixels.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // one colour index a pixel, row by row
    std::array<std::uint32_t, 16> palette{};
};

// Palette images of up to 16 colours; anything else, or a damaged file, is
// refused with libpng's reason in `error`.
std::optional<PngImage> DecodePng(std::span<const std::uint8_t> file, std::string* error = nullptr);
std::optional<PngImage> ReadPngFile(const std::filesystem::path& path, std::string* error = nullptr);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

#include "graphics/Png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports failures by longjmp: everything with a destructor is made
// before the jump point, and nothing after it but C calls.
bool Write(std::vector<std::uint8_t>& out, std::vector<png_bytep>& rows,
           const std::array<png_color, 16>& palette, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    // The pictures are runs of black with a few lines: run-length matching
    // finds what there is to find, far faster than the deepest search.
    png_set_compression_level(png, 9);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> indices, int width, int height,
                                    const std::array<std::uint32_t, 16>& paletteRgb) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 1) / 2;
    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(height), 0);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = packed.data() + static_cast<std::size_t>(y) * rowBytes;
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t c = indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] & 15;
            row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 == 0 ? c << 4 : c));
        }
    }
    std::array<png_color, 16> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<png_byte>(paletteRgb[i] >> 16), static_cast<png_byte>(paletteRgb[i] >> 8), static_cast<png_byte>(paletteRgb[i])};
    std::vector<std::uint8_t> out;
    if (!Write(out, rows, palette, width, height)) return {};
    return out;
}

#include "support/PngRead.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
    std::string error;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->position < length) png_error(png, "the file ends early");
    std::memcpy(data, source->bytes.data() + source->position, length);
    source->position += length;
}

void OnError(png_structp png, png_const_charp message) {
    static_cast<Source*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything with a destructor is made before libpng's jump point.
bool Read(Source& source, PngImage& image, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not a palette image");
    png_set_packing(png);  // one byte a pixel
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0 || count > 16) png_error(png, "no palette of at most 16 colours");
    for (int i = 0; i < count; ++i)
        image.palette[static_cast<std::size_t>(i)] = (std::uint32_t{colours[i].red} << 16) | (std::uint32_t{colours[i].green} << 8) | colours[i].blue;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) png_error(png, "an unlikely size");
    png_read_update_info(png, info);
    image.indices.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    rows.resize(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) rows[static_cast<std::size_t>(y)] = image.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<PngImage> DecodePng(std::span<const std::uint8_t> file, std::string* error) {
    Source source;
    source.bytes = file;
    PngImage image;
    std::vector<png_bytep> rows;
    if (!Read(source, image, rows)) {
        if (error != nullptr) *error = source.error.empty() ? "libpng could not start" : source.error;
        return std::nullopt;
    }
    return image;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<PngImage> ReadPngFile(const std::filesystem::path& path, std::string* error) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    if (bytes.empty()) {
        if (error != nullptr) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return DecodePng(bytes, error);
}

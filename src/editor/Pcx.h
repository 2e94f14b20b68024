// A scanned drawing in PCX format laid under the molecule: found by name and
// drawn centred and scaled, in one colour, ink pixels only.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "common/Edition.h"
#include "common/Real48.h"

inline namespace ORVANE_EDITION {

// The largest picture file taken: a drawing scanned at 600 dpi on an A4 sheet,
// one byte a pixel, is half of it. What is larger, and what is no regular
// file (a FIFO, a device), counts as a file that cannot be opened.
inline constexpr std::size_t kLargestPcxFile = std::size_t{64} << 20;

// True when "<name>.PCX" can be opened for reading; ".PCX" is always appended.
bool PcxExists(std::string_view name);

// Where the decoder puts its ink pixels: the screen's largest column and row
// and the pixel operation.
struct PcxScreen {
    int maxX = 0;
    int maxY = 0;
    std::function<void(int x, int y)> plot;
};

// Decodes "<name>.PCX" onto the screen: picture pixel (c, r) lands at
// maxX div 2 + round((c - Xmax div 2) * scale), maxY div 2 + round((r - Ymax
// div 2) * scale * aspect), halves away from zero; the screen's border rows and
// columns are never drawn. A file that ends early draws what it held.
void DrawPcx(std::string_view name, Real48 scale, Real48 aspect, const PcxScreen& screen);

// The same from bytes already read (the decoder reads them in order).
void DecodePcx(std::string_view bytes, Real48 scale, Real48 aspect, const PcxScreen& screen);

}  // inline namespace ORVANE_EDITION

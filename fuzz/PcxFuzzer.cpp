// Any bytes as a PCX picture, at a few scales: the decoder stays on the
// screen, never plots on its border, and its work is bounded by the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "editor/Pcx.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the aspect and either a usual scale or, with the
    // next six bytes, any Real48 at all (huge, tiny, negative); the rest is
    // the file.
    static const char* kScales[] = {"1", "0.5", "2.5", "0.01", "7", "-3", "1e30", "-1e30"};
    const Real48 aspect = *Real48::Parse(data[0] & 0x80 ? "1" : "0.75");
    Real48 scale = *Real48::Parse(kScales[data[0] % 8]);
    std::size_t start = 1;
    if ((data[0] & 0x40) != 0 && size >= 7) {
        std::array<std::uint8_t, 6> raw{};
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = data[1 + i];
        scale = Real48::FromBytes(raw);
        start = 7;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + start), size - start);
    long plotted = 0;
    PcxScreen screen{639, 479, [&](int x, int y) {
                         Require(x > 0 && x < 639 && y > 0 && y < 479, "pixel off the screen or on its border");
                         ++plotted;
                     }};
    DecodePcx(bytes, scale, aspect, screen);
    // At most 504 pixels per two bytes of a one-bit run.
    Require(plotted <= 252L * static_cast<long>(size) + 8, "more pixels than the file can describe");
    return 0;
}

// Text inside the program is code page 437, one byte a character, as in the
// molecule files and the type names. The terminal speaks UTF-8; conversion
// happens only at that edge. Source code spells its texts in UTF-8 and turns
// them into code page 437 at compile time with the `_cp` literal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// Unicode code points of bytes 0x80..0xFF. 0xE1 is shown as β: the program
// writes it for the resonance integral.
inline constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,};

// Control codes are shown as the code page's pictures, so nothing written to
// a terminal or a record can act as a control character.
inline constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t ToUnicode(unsigned char byte) {
    if (byte < 0x20) return kLow[byte];
    if (byte == 0x7F) return 0x2302;
    return byte < 0x80 ? static_cast<char32_t>(byte) : kHigh[byte - 0x80];
}

// '?' for characters the code page lacks. ß also maps to 0xE1.
constexpr unsigned char FromUnicode(char32_t code) {
    if (code < 0x80) return static_cast<unsigned char>(code);
    if (code == 0x00DF) return 0xE1;
    if (code == 0x2302) return 0x7F;
    for (std::size_t i = 1; i < kLow.size(); ++i)
        if (kLow[i] == code) return static_cast<unsigned char>(i);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == code) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence starting at text[pos]; advances pos. Malformed
// bytes decode as U+FFFD one at a time.
constexpr char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    auto b0 = static_cast<unsigned char>(text[pos]);
    int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra == 0) {
        ++pos;
        return b0;
    }
    if (extra < 0 || pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t code = b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        code = (code << 6) | (b & 0x3F);
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return code;
}

std::string ToUtf8(std::string_view cp437Text);
// A name padded with blanks (an atom type, "N1   "), in UTF-8 without them.
std::string ToUtf8Trimmed(std::string_view cp437Text);

// Upper case as the program makes it everywhere: only a to z change, accented
// letters and every other byte stay.
constexpr char AsciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
std::string AsciiUpperCase(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string FromUtf8(std::string_view utf8Text);
void AppendUtf8(std::string& out, unsigned char cp437Byte);

template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N]) {  // NOLINT: literal wrapper
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

template <std::size_t N>
struct Cp437Text {
    char bytes[N]{};
    std::size_t size = 0;
    constexpr std::string_view View() const { return {bytes, size}; }
};

template <Utf8Literal L>
consteval auto Convert() {
    constexpr std::string_view utf8(L.text, sizeof(L.text) - 1);
    Cp437Text<sizeof(L.text)> out;
    std::size_t pos = 0;
    while (pos < utf8.size()) out.bytes[out.size++] = static_cast<char>(FromUnicode(DecodeUtf8(utf8, pos)));
    return out;
}

template <Utf8Literal L>
inline constexpr auto kConverted = Convert<L>();

}  // namespace cp437

// "Molécule"_cp is the code page 437 text of the UTF-8 literal, made once.
template <cp437::Utf8Literal L>
constexpr std::string_view operator""_cp() {
    return cp437::kConverted<L>.View();
}

#include "common/Cp437.h"

namespace cp437 {

void AppendUtf8(std::string& out, unsigned char byte) {
    char32_t c = ToUnicode(byte);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) out += static_cast<char>(FromUnicode(DecodeUtf8(text, pos)));
    return out;
}

std::string ToUtf8Trimmed(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return ToUtf8(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string AsciiUpperCase(std::string_view text) {
    std::string upper(text);
    for (char& ch : upper) ch = AsciiUpper(ch);
    return upper;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

}  // namespace cp437

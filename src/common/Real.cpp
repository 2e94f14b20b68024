#include "common/Real.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

#if !ORVANE_SOFT
namespace {

// Same grammar as Real48::Parse, so both editions accept the same texts.
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++digits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++expDigits; }
        if (expDigits == 0) return false;
    }
    return i == text.size();
}

}  // namespace
#endif

std::optional<Real> ParseReal(std::string_view text) {
#if ORVANE_SOFT
    return Real48::Parse(text);
#else
    if (!IsDecimalNumber(text)) return std::nullopt;
    // strtof rounds the decimal correctly to the nearest float.
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    if (std::isinf(value) || std::isnan(value)) return std::nullopt;
    return Float32x(value);
#endif
}

Real RealConstant(std::string_view decimal) {
    std::optional<Real> value = ParseReal(decimal);
    return value ? *value : Real();
}

#if !ORVANE_SOFT
long double OperandConstant(std::string_view decimal) {
    const std::string copy(decimal);
    return std::strtold(copy.c_str(), nullptr);
}
#endif

}  // inline namespace ORVANE_EDITION

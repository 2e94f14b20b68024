// The edition's real type and the few helpers that algorithm code needs to be
// written once for both editions: orvane keeps 32-bit floats evaluated in
// extended precision, orvane-soft computes everything in Real48.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

#include "common/Edition.h"
#include "common/Float32x.h"
#include "common/Real48.h"

inline namespace ORVANE_EDITION {

#if ORVANE_SOFT
using Real = Real48;
#else
using Real = Float32x;
#endif

inline constexpr bool kSoftEdition = ORVANE_SOFT != 0;

// The value exactly, for formatting and tests.
inline long double Wide(Float32x v) { return static_cast<long double>(v); }
inline long double Wide(Real48 v) { return v.ToLongDouble(); }
inline long double Wide(long double v) { return v; }

inline long double Sqrt(long double v) { return std::sqrt(v); }
inline Real48 Sqrt(Real48 v) { return sqrt(v); }
inline long double Abs(long double v) { return std::fabs(v); }
inline Real48 Abs(Real48 v) { return abs(v); }

// Rounding to an integer: the coprocessor rounds halves to even, the software
// arithmetic rounds them away from zero.
inline long RoundToInteger(long double v) { return std::lrint(v); }
inline long RoundToInteger(Real48 v) { return v.RoundToInteger(); }
inline long TruncToInteger(long double v) { return static_cast<long>(v); }
inline long TruncToInteger(Real48 v) { return v.TruncToInteger(); }

// Coordinates are Real48 in both editions.
inline Real48 ToReal48(Float32x v) { return Real48(v.Value()); }
inline Real48 ToReal48(Real48 v) { return v; }
inline Real FromReal48(Real48 v) {
#if ORVANE_SOFT
    return v;
#else
    return v.ToFloat();
#endif
}

// A Real48 coordinate as an operand of the edition's arithmetic: exact in
// extended precision for orvane, itself for orvane-soft.
#if ORVANE_SOFT
inline Real48 Operand(Real48 v) { return v; }
#else
inline long double Operand(Real48 v) { return v.ToLongDouble(); }
#endif

// Decimal text read as the edition's real, correctly rounded; nullopt when the
// text is not a number or the edition cannot hold it.
std::optional<Real> ParseReal(std::string_view text);

// A decimal constant, the edition's nearest real to it.
Real RealConstant(std::string_view decimal);

}  // inline namespace ORVANE_EDITION

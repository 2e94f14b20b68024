// The floating-point exceptions raised over a scope, by the SSE and the x87
// units alike: cleared on entry, and the flags the caller had put back on
// exit. Inexact results, which nearly every operation gives, do not count.
#pragma once

#include <cfenv>

class FloatingFlags {
public:
    FloatingFlags() {
        std::fegetexceptflag(&saved_, FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
    }
    ~FloatingFlags() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
    FloatingFlags(const FloatingFlags&) = delete;
    FloatingFlags& operator=(const FloatingFlags&) = delete;

    // An underflow, an overflow, an invalid operation or a division by zero
    // since entry.
    bool Raised() const { return std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO) != 0; }

private:
    std::fexcept_t saved_;
};

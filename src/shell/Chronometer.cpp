#include "shell/Chronometer.h"

Real48 Chronometer::SecondsOfDay(const TimeOfDay& t) {
    const Real48 a = Real48(static_cast<int>(t.hundredths)) / Real48(100);
    const Real48 b = Real48(static_cast<int>(t.hours)) * Real48(3600) + Real48(static_cast<int>(t.minutes)) * Real48(60);
    return (b + Real48(static_cast<int>(t.seconds))) + a;
}

Real48 Chronometer::ElapsedBetween(Real48 start, Real48 now) {
    Real48 elapsed = now - start;
    if (elapsed < Real48(0)) elapsed = elapsed + Real48(86400);
    return elapsed;
}

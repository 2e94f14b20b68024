// Times the diagonalisation on the platform's time of day.
#pragma once

#include "common/Real48.h"
#include "platform/Clock.h"

class Chronometer {
public:
    Chronometer() : Start(SecondsOfDay(CurrentTimeOfDay())) {}
    // Seconds since construction. A measurement across midnight adds a day
    // rather than going negative.
    Real48 Elapsed() const { return ElapsedBetween(Start, SecondsOfDay(CurrentTimeOfDay())); }

    static Real48 SecondsOfDay(const TimeOfDay& time);
    static Real48 ElapsedBetween(Real48 start, Real48 now);

    Real48 Start;
};

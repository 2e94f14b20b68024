#include "shell/Chronometer.h"

#include <gtest/gtest.h>

namespace {

long double Elapsed(TimeOfDay from, TimeOfDay to) {
    return Chronometer::ElapsedBetween(Chronometer::SecondsOfDay(from), Chronometer::SecondsOfDay(to)).ToLongDouble();
}

TEST(Chronometer, MeasuresSecondsAndHundredths) {
    EXPECT_NEAR(static_cast<double>(Elapsed({10, 0, 0, 0}, {10, 0, 1, 25})), 1.25, 1e-9);
    EXPECT_EQ(Elapsed({10, 0, 0, 0}, {10, 0, 0, 0}), 0.0L);
    EXPECT_EQ(Chronometer::SecondsOfDay({23, 59, 59, 0}).ToLongDouble(), 86399.0L);
}

TEST(Chronometer, AMeasurementAcrossMidnightStaysPositive) {
    EXPECT_NEAR(static_cast<double>(Elapsed({23, 59, 59, 50}, {0, 0, 0, 50})), 1.0, 1e-9);
}

TEST(Chronometer, ElapsedDoesNotRestart) {
    Chronometer c;
    long double first = c.Elapsed().ToLongDouble();
    long double second = c.Elapsed().ToLongDouble();
    EXPECT_GE(second, first);
    EXPECT_LT(second, 5.0L);
}

}  // namespace

#include <numbers>

#include "molecule/Molecule.h"

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

// A regular hexagon of radius 1 (sides of length 1), counter-clockwise from
// 60 degrees; atom 6 lies on the positive x axis.
void Molecule::MakeBenzene() {
    for (std::int16_t i = 1; i <= 6; ++i) {
#if ORVANE_SOFT
        const Real48 angle = (Real48(i) / Real48(3)) * Real48::NearestTo(std::numbers::pi_v<long double>);
        AddAtom("C    ", i, cos(angle), sin(angle));
#else
        // The widest type for the angle, then the cosine and sine each rounded
        // to a float.
        const long double angle = (static_cast<long double>(i) / 3.0L) * std::numbers::pi_v<long double>;
        AddAtom("C    ", i, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
#endif
        AddBond(i, static_cast<std::int16_t>(i % 6 + 1));
    }
    Name = "BENZENE";
}

}  // inline namespace ORVANE_EDITION

#include "molecule/Molecule.h"

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

// A regular hexagon of radius 1 (sides of length 1), counter-clockwise from
// 60 degrees; atom 6 lies on the positive x axis.
void Molecule::MakeBenzene() {
    for (std::int16_t i = 1; i <= 6; ++i) {
        // In the edition's operands (orvane: the widest type, the cosine and
        // sine each rounded to a float as they are stored).
        const auto angle = (IntOperand(i) / IntOperand(3)) * PiOperand();
        AddAtom("C    ", i, Cos(angle), Sin(angle));
        AddBond(i, static_cast<std::int16_t>(i % 6 + 1));
    }
    Name = "BENZENE";
}

}  // inline namespace ORVANE_EDITION

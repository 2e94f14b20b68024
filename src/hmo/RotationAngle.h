// The scalars of the rotation that removes A(q, p): with
//   theta = (A(q, q) - A(p, p)) / (2 A(q, p)),
//   t = +-sqrt(theta^2 + 1) - theta (the sign of theta; the smaller angle),
//   c = 1 / sqrt(t^2 + 1),  s = t c,
// each stored in the edition's real before the next is computed, bit for bit
// as the edition evaluates them.
#pragma once

#include <optional>

#include "common/Real.h"

inline namespace ORVANE_EDITION {

struct Angle {
    Real t, c, s;
};

// In the edition's arithmetic, operation by operation.
Angle AngleForReference(Real app, Real aqq, Real aqp);

// The same bits in double arithmetic, where the processor has FMA and every
// rounding can be told to come out as the edition's; nullopt otherwise.
std::optional<Angle> AngleInDoubles(Real app, Real aqq, Real aqp);

// AngleInDoubles, or AngleForReference where it gives nothing.
Angle AngleFor(Real app, Real aqq, Real aqp);

}  // inline namespace ORVANE_EDITION

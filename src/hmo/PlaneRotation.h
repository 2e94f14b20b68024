// One plane rotation applied to two vectors of stored reals:
//   x[i] <- c x[i] - s y[i],   y[i] <- s x[i] + c y[i].
// Each new value is its right-hand side evaluated as the edition evaluates
// it (orvane: in extended precision, rounded once to a float on storing;
// orvane-soft: in Real48, rounding after every operation), bit for bit.
#pragma once

#include "common/Edition.h"
#include "common/Real.h"

inline namespace ORVANE_EDITION {

void RotatePair(Real* x, Real* y, int n, Real c, Real s);

// The same, and each new x[i] and y[i] also stored at xColumn[i * stride] and
// yColumn[i * stride]: a matrix kept in both triangles rotates its rows p and
// q and mirrors them into columns p and q in one pass. The columns may cross
// x and y only where the caller overwrites the result afterwards.
void RotatePairMirrored(Real* x, Real* y, int n, Real c, Real s, Real* xColumn, Real* yColumn, int stride);

// The same evaluated element by element in the edition's arithmetic: the
// reference that RotatePair's vector path reproduces, and its path where the
// processor has no AVX2 or a value needs it.
void RotatePairElementwise(Real* x, Real* y, int n, Real c, Real s);

}  // inline namespace ORVANE_EDITION

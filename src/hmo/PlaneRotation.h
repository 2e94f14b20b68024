// One plane rotation applied to two vectors of held reals (hmo/HeldReal.h):
//   x[i] <- c x[i] - s y[i],   y[i] <- s x[i] + c y[i].
// Each new value is its right-hand side evaluated as the edition evaluates
// it (orvane: in extended precision, rounded once to a float on storing;
// orvane-soft: in Real48, rounding after every operation), bit for bit.
#pragma once

#include "common/Edition.h"
#include "common/Real.h"
#include "hmo/HeldReal.h"

inline namespace ORVANE_EDITION {

// How a vector path makes sure that its evaluation is the edition's where
// elements are extreme. Checked: every group's elements are tested, and the
// rotation is exact on its own. Watched (orvane): that test is left out,
// and the rotation is exact unless it raised the underflow, overflow or
// invalid flag (common/FloatingFlags.h) or met an element that is not
// finite; the caller then does its work again Checked.
enum class Range { Checked, Watched };

// Whether Watched leaves anything out: orvane's vector path. Elsewhere it is
// Checked.
bool RangeCanBeWatched();

void RotatePair(Held* x, Held* y, int n, Real c, Real s, Range range = Range::Checked);

// The same, and each new x[i] and y[i] also stored at xColumn[i * stride] and
// yColumn[i * stride]: a matrix kept in both triangles rotates its rows p and
// q and mirrors them into columns p and q in one pass. The columns may cross
// x and y only where the caller overwrites the result afterwards.
void RotatePairMirrored(Held* x, Held* y, int n, Real c, Real s, Held* xColumn, Held* yColumn, int stride, Range range = Range::Checked);

// The same on the edition's reals, evaluated element by element: the
// reference that RotatePair reproduces.
void RotatePairElementwise(Real* x, Real* y, int n, Real c, Real s);

}  // inline namespace ORVANE_EDITION

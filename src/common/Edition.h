// Each edition's code lives in a namespace of its own, chosen at compile time
// and inline, so that it is written without qualification while the two
// editions' symbols never meet: both engines can be linked into one program
// (the tests that compare them do). See doc/ARCHITECTURE.md.
#pragma once

#ifndef ORVANE_SOFT
#error "ORVANE_SOFT must be defined to 0 (orvane) or 1 (orvane-soft)"
#endif

#if ORVANE_SOFT
#define ORVANE_EDITION soft_edition
#else
#define ORVANE_EDITION extended_edition
#endif

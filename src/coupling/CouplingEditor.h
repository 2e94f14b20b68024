// The coupling-constant editor (main-menu choice 5): the listing of every
// atom and bond type above a small menu, one choice a turn, until choice 0.
#pragma once

#include "common/Edition.h"

class Console;

inline namespace ORVANE_EDITION {

class CouplingTable;

void Edit(CouplingTable& table, Console& console);

}  // inline namespace ORVANE_EDITION

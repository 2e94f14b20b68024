#pragma once

#include "common/Edition.h"

class Console;

inline namespace ORVANE_EDITION {


// The banner and title lines, then one key press.
void ShowTitleScreen(Console& console);

}  // inline namespace ORVANE_EDITION

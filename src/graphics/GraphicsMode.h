// Entering and leaving graphics mode around a picture or the graphic editor.
#pragma once

#include "common/Edition.h"

class Console;
class Presentation;

inline namespace ORVANE_EDITION {

class Molecule;

// Opens the graphics screen of `presentation` and writes its largest column and row and its
// aspect ratio into the molecule's view fields. False when no display can be
// opened: nothing was drawn and the view fields are untouched.
bool OpenGraphics(Molecule& molecule, Console& console, Presentation& presentation);
// Back to the text console; the caller redraws its text screen.
void CloseGraphics(Molecule& molecule, Console& console, Presentation& presentation);

// The one line the callers write when graphics cannot be opened.
inline constexpr const char* kNoGraphicsMessage = "Impossible d'ouvrir l'\x82" "cran graphique.";

}  // inline namespace ORVANE_EDITION

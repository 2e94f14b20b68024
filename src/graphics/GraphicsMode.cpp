#include "graphics/GraphicsMode.h"

#include <cstdint>

#include "common/Edition.h"
#include "graphics/Graph.h"
#include "graphics/Presentation.h"
#include "molecule/Molecule.h"
#include "platform/Console.h"

inline namespace ORVANE_EDITION {

bool OpenGraphics(Molecule& molecule, Console& console) {
    if (!OpenPresentation(molecule.Name)) return false;
    InitGraph();
    molecule.MaxX = static_cast<std::int16_t>(GetMaxX());
    molecule.MaxY = static_cast<std::int16_t>(GetMaxY());
    std::uint16_t xasp = 0;
    std::uint16_t yasp = 0;
    GetAspectRatio(xasp, yasp);
    molecule.Aspect = IntOperand(xasp) / IntOperand(yasp);
    console.SetExtraKeys(&PresentationKeys());
    return true;
}

void CloseGraphics(Molecule& /*molecule*/, Console& console) {
    console.SetExtraKeys(nullptr);
    ClosePresentation();
    CloseGraph();
}

}  // inline namespace ORVANE_EDITION

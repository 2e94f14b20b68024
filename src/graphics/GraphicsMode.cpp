#include "graphics/GraphicsMode.h"

#include <cstdint>

#include "common/Edition.h"
#include "graphics/Graph.h"
#include "graphics/Presentation.h"
#include "molecule/Molecule.h"
#include "platform/Console.h"

inline namespace ORVANE_EDITION {

bool OpenGraphics(Molecule& molecule, Console& console, Presentation& presentation) {
    if (!presentation.Open(molecule.Name)) return false;
    Framebuffer& screen = presentation.Frame();
    screen.InitGraph();
    molecule.MaxX = static_cast<std::int16_t>(screen.GetMaxX());
    molecule.MaxY = static_cast<std::int16_t>(screen.GetMaxY());
    std::uint16_t xasp = 0;
    std::uint16_t yasp = 0;
    screen.GetAspectRatio(xasp, yasp);
    molecule.Aspect = IntOperand(xasp) / IntOperand(yasp);
    console.SetExtraKeys(&presentation.Keys());
    return true;
}

void CloseGraphics(Molecule& /*molecule*/, Console& console, Presentation& presentation) {
    console.SetExtraKeys(nullptr);
    presentation.Close();
    presentation.Frame().CloseGraph();
}

}  // inline namespace ORVANE_EDITION

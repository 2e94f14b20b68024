#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Edition.h"
#include "platform/Processor.h"

class Console;
class Presentation;

inline namespace ORVANE_EDITION {

class CouplingTable;
struct ImportRequest;

// The whole program on the given console, its pictures shown by
// `presentation`: title screen, main menu, memory check. Returns the exit
// code. orvane needs the processor's extended floating
// point and refuses to start without it. `initialMolecule` (code page 437,
// without extension) is loaded after the title screen, as choice 1 would.
// `couplings`, when given, replaces the usual coupling constants at the start.
// `import`, when given, is converted in place of `initialMolecule`.
int RunProgram(Console& console, Presentation& presentation, const std::optional<std::string>& initialMolecule = std::nullopt,
               bool coprocessorPresent = HasNumericCoprocessor(), const CouplingTable* couplings = nullptr,
               const ImportRequest* import = nullptr);

// The end-of-run check: the bell and both figures when they differ, then a
// wait for Enter; nothing when they agree.
void ReportMemoryDifference(Console& console, std::int32_t startFreeMemory, std::int32_t freeMemory);

}  // inline namespace ORVANE_EDITION

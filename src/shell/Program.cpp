#include "shell/Program.h"

#include <cstdint>
#include <optional>

#include "common/Edition.h"
#include "common/Real.h"
#include "platform/Console.h"
#include "platform/Memory.h"
#include "shell/Workbench.h"

inline namespace ORVANE_EDITION {

void ReportMemoryDifference(Console& console, std::int32_t startFreeMemory, std::int32_t freeMemory) {
    if (freeMemory == startFreeMemory) return;
    console.WriteChar('\a');
    console.WriteInteger(startFreeMemory);
    console.WriteLn();
    console.WriteInteger(freeMemory);
    console.WriteLn();
    console.WaitForEnter();
}

int RunProgram(Console& console, Presentation& presentation, const std::optional<std::string>& initialMolecule, bool coprocessorPresent, const CouplingTable* couplings,
               const ImportRequest* import) {
    try {
        if (Edition::kNeedsCoprocessor && !coprocessorPresent) {
            console.Write("Numeric co-processor required");
            console.WriteLn();
            return 255;
        }
        console.NoSound();
        console.ClearScreen();
        const std::int32_t startFreeMemory = FreeDynamicMemory();
        {
            std::optional<Workbench> workbench;  // not on the heap: it would count as held memory
            workbench.emplace(console, presentation);
            workbench->Run(initialMolecule, couplings, import);
        }
        ReportMemoryDifference(console, startFreeMemory, FreeDynamicMemory());
        return 0;
    } catch (const HaltRequest& halt) {
        console.SetProblem(halt.problem);
        return halt.exitCode;
    } catch (const EndOfInput&) {
        return 0;
    } catch (const Interrupted& interrupted) {
        return 128 + interrupted.signal;
    }
}

}  // inline namespace ORVANE_EDITION

// `--report`: each molecule file loaded, computed as choice 3 computes it, and
// reported without the screens.
#pragma once

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

struct CommandLine;
class CouplingTable;

// 0 when every file was reported; 1 when one could not be (said on standard
// error, the others reported all the same).
int RunReports(const CommandLine& command, const CouplingTable& table);

}  // inline namespace ORVANE_EDITION

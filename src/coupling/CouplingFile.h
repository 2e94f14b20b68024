// A coupling-constant table in a small text file, so that a teacher can hand
// out a parameter set. One line per atom type, "NAME h electrons", one per
// pair, "NAME NAME k"; blank lines and what follows "#" are ignored. Names
// are upper-cased (a to z) and cut to five characters, as the editor does;
// h and k lie within ±1000, as the editor asks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/Edition.h"
#include "coupling/CouplingTable.h"

inline namespace ORVANE_EDITION {

struct CouplingFileFault {
    int line = 0;      // from 1
    std::string what;  // in French
};

// The whole table, or the first fault; nothing of a table half read.
std::optional<CouplingTable> ReadCouplings(std::string_view utf8Text, CouplingFileFault& fault);

// The table in that format, a line per row, with a heading comment.
std::string WriteCouplings(const CouplingTable& table);

}  // inline namespace ORVANE_EDITION

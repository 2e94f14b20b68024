// Read real (the console's rule for numbers) in the edition's own type. For
// the screens of the edition-built code only: it needs the edition's Real.
#pragma once

#include <optional>
#include <string_view>

#include "common/Edition.h"
#include "common/Real.h"
#include "platform/Console.h"

inline namespace ORVANE_EDITION {

// Blanks and empty lines skipped, the rest of the line dropped, anything
// that is not a number asked again.
inline Real ReadReal(Console& console) {
    Real value{};
    console.ReadNumber([&](std::string_view token) {
        const std::optional<Real> parsed = ParseReal(token);
        if (parsed) value = *parsed;
        return parsed.has_value();
    });
    return value;
}

}  // inline namespace ORVANE_EDITION

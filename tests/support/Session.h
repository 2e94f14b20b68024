// Drives the whole program in-process with scripted input and reads back what
// the user would have seen.
#pragma once

#include <string>
#include <vector>

#include "graphics/Presentation.h"
#include "support/ScriptedPresentation.h"
#include "platform/Screen.h"

struct SessionResult {
    int exitCode = -1;
    // Every screen shown while the program waited for input, then the last
    // one; rows in UTF-8, trailing blanks and trailing empty rows removed.
    std::vector<std::vector<std::string>> screens;
    Screen finalScreen;
    std::string record;

    // Row r (from 1) of the final screen in UTF-8, trailing blanks removed.
    std::string FinalRow(int r) const;
    // The first screen holding `text`, or nullptr.
    const std::vector<std::string>* FirstScreenWith(const std::string& text) const;
};

// `input` is what the user types: "\n" ends a line. Pictures go to
// `presentation`, or to a scripted display of the session's own.
SessionResult RunSession(const std::string& input, Presentation& presentation);
SessionResult RunSession(const std::string& input);

// Splits a screen record (the output of a piped run) into screens.
std::vector<std::vector<std::string>> SplitRecord(const std::string& record);

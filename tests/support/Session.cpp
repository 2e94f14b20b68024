#include "support/Session.h"

#include <memory>
#include <sstream>

#include "common/Cp437.h"
#include "platform/Console.h"
#include "platform/Devices.h"
#include "shell/Program.h"

std::vector<std::vector<std::string>> SplitRecord(const std::string& record) {
    std::vector<std::vector<std::string>> screens;
    std::vector<std::string> current;
    std::istringstream in(record);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "\f") {
            screens.push_back(current);
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return screens;
}

SessionResult RunSession(const std::string& input) {
    const auto display = std::make_unique<ScriptedDisplay>();
    return RunSession(input, display->presentation);
}

SessionResult RunSession(const std::string& input, Presentation& presentation) {
    std::ostringstream output;
    PipeDevice device(input, output);
    Console console(device);
    SessionResult result;
    result.exitCode = RunProgram(console, presentation);
    console.Finish();
    result.finalScreen = console.GetScreen();
    result.record = output.str();
    result.screens = SplitRecord(result.record);
    return result;
}

std::string SessionResult::FinalRow(int r) const { return cp437::ToUtf8(finalScreen.Row(r)); }

const std::vector<std::string>* SessionResult::FirstScreenWith(const std::string& text) const {
    for (const auto& screen : screens)
        for (const auto& row : screen)
            if (row.find(text) != std::string::npos) return &screen;
    return nullptr;
}

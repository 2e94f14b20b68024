#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Devices.h"
#include "platform/DisplayLoss.h"
#include "shell/CommandLine.h"
#include "shell/Program.h"
#include "shell/ReportRun.h"

int main(int argc, char** argv) {
    // The command line is read before the terminal is taken over, so that a
    // refused argument leaves it untouched.
    const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case CommandLine::Action::Help:
            std::cout << UsageText();
            return std::cout.flush() ? 0 : 1;
        case CommandLine::Action::Version:
            std::cout << VersionLine();
            return std::cout.flush() ? 0 : 1;
        case CommandLine::Action::Report:
            return RunReports(command);
        case CommandLine::Action::Fault:
            std::fprintf(stderr, "%s: %s\n", ProgramName(), command.fault.c_str());
            return 2;
        case CommandLine::Action::Run:
            break;
    }

    SetProgramNameForMessages(ProgramName());
    InstallSignalHandlers();
    std::unique_ptr<ConsoleDevice> device;
    if (StandardStreamsAreTerminal())
        device = std::make_unique<TerminalDevice>();
    else
        device = std::make_unique<PipeDevice>(STDIN_FILENO, std::cout);
    Console console(*device);
    std::optional<std::string> initialMolecule;
    if (command.moleculeFile) initialMolecule = MoleculeNameFromArgument(*command.moleculeFile);
    int exitCode = 1;
    try {
        exitCode = RunProgram(console, initialMolecule);
        console.Finish();
        if (!console.Problem().empty()) {
            device.reset();  // the terminal first, then the message
            std::fprintf(stderr, "%s: %s\n", ProgramName(), console.Problem().c_str());
        }
    } catch (const std::exception& error) {
        device.reset();  // the terminal first, then the message
        std::fprintf(stderr, "%s: %s\n", ProgramName(), error.what());
        return 1;
    }
    return exitCode;
}

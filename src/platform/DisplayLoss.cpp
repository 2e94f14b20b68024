#include "platform/DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <string_view>

#include "platform/TerminalRestore.h"

namespace {

const char* programName = "orvane";

int OnDisplayLost(Display*) {
    RestoreTerminalAtOnce();
    const std::string_view name = programName;
    const std::string_view tail = ": l'écran graphique a été perdu, fin du programme.\n";
    ssize_t ignored = ::write(STDERR_FILENO, name.data(), name.size());
    ignored = ::write(STDERR_FILENO, tail.data(), tail.size());
    (void)ignored;
    ::_exit(kDisplayLostExitCode);
}

}  // namespace

void SetProgramNameForMessages(const char* name) { programName = name; }

void EndTheRunWhenTheDisplayIsLost() { XSetIOErrorHandler(OnDisplayLost); }

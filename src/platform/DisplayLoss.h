// The end of the run when the X server goes away under an open window.
#pragma once

// A lost display ends the run at once with this exit code, after one line on
// standard error that begins with the program's name.
inline constexpr int kDisplayLostExitCode = 3;

void SetProgramNameForMessages(const char* name);

// Xlib would call exit(), whose destructors would call into the dead
// connection and spin: from now on, the terminal is given back, the line is
// written and the process ends, with nothing more said to the server.
void EndTheRunWhenTheDisplayIsLost();

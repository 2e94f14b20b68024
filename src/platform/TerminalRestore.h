// The terminal given back at once, for the ways out that cannot unwind.
#pragma once

// Leaves raw mode and the alternate screen, if the program holds the
// terminal. Async-signal-safe.
void RestoreTerminalAtOnce();

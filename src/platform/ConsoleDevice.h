// What stands behind the console: a live terminal, a pipe, or a test script.
#pragma once

#include <string>

#include "platform/Screen.h"

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    // The next input byte, waiting for it; -1 at the end of input. Throws
    // Interrupted when a signal asked the program to stop.
    virtual int ReadByte() = 0;
    // True when a byte can be read within `timeoutMs` (0: without waiting).
    virtual bool ByteWaiting(int timeoutMs) = 0;
    // The program waits for input, or a live terminal echoes a key: make the
    // screen visible.
    virtual void Show(const Screen& screen) = 0;
    virtual void Bell() = 0;
    // The program ends: the last view of the screen.
    virtual void Finish(const Screen& screen) = 0;
    // A terminal the user types on: keys arrive one by one and are echoed by
    // the program, escape sequences may follow Esc.
    virtual bool Live() const = 0;
};

// Another place keys may come from (the graphics window).
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool KeyWaiting() = 0;
    // Only called when KeyWaiting() said so: a code page 437 key, or kCloseKey.
    virtual int TakeKey() = 0;
};

// The keys the program reads by their codes.
inline constexpr int kBackspaceKey = 8;
inline constexpr int kTabKey = 9;
inline constexpr int kEnterKey = 13;
inline constexpr int kEscapeKey = 27;

// The window's close button: Esc to ReadKey, the end of the line to line
// input, so that whatever the picture waits for ends it.
inline constexpr int kCloseKey = 0x100;

// End of the input stream: the program ends in an orderly way.
struct EndOfInput {};
// A signal (Ctrl-C, SIGTERM, SIGHUP) asked the program to end.
struct Interrupted {
    int signal;
};
// The program ends at once with this exit code; a problem, if any, is said
// on standard error.
struct HaltRequest {
    int exitCode;
    std::string problem;
};

// An internal check failed (a state the program never makes).
inline constexpr int kInternalFaultExitCode = 70;

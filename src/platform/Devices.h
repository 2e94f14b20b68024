// The console's devices: a pipe (or file) and a live terminal.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "platform/ConsoleDevice.h"
#include "platform/TerminalRestore.h"

// Input from a file descriptor or a string; output is a record of what a user
// would have seen: the screen each time the program waits for input and the
// screen changed since the last print, and once at the end, each followed by
// a line holding only a form feed.
class PipeDevice : public ConsoleDevice {
public:
    // Reads the file descriptor (standard input in the program).
    PipeDevice(int inputFd, std::ostream& output);
    // Reads the given bytes (tests).
    PipeDevice(std::string input, std::ostream& output);

    int ReadByte() override;
    bool ByteWaiting(int timeoutMs) override;
    void Show(const Screen& screen) override;
    // The record shows the bell where it rang.
    void Bell() override;
    void Finish(const Screen& screen) override;
    bool Live() const override { return false; }

private:
    bool Fill(int timeoutMs);
    void Print(const Screen& screen);

    static constexpr std::size_t kChunk = 4096;
    int fd_ = -1;
    std::string buffer_;
    std::size_t position_ = 0;
    bool ended_ = false;
    std::ostream& output_;
    Screen shown_;
    bool printedOnce_ = false;
};

// A terminal the program owns: raw mode, the screen drawn with ANSI sequences
// in the upper-left corner of the alternate screen, restored on every way out.
class TerminalDevice : public ConsoleDevice {
public:
    TerminalDevice();
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    int ReadByte() override;
    bool ByteWaiting(int timeoutMs) override;
    void Show(const Screen& screen) override;
    void Bell() override;
    void Finish(const Screen& screen) override;
    bool Live() const override { return true; }

    // Leaves the terminal as it was found; safe to call more than once.
    void Restore();

private:
    void EnterRawMode();
    static bool TerminalTooSmall(int& columns, int& rows);
    // After a resize or a stop: raw mode again and the whole screen drawn.
    void CatchUp();
    void WaitForRoom();
    void Draw(const Screen& screen, bool waitForRoom);

    Screen shown_;
    bool shownOnce_ = false;
    bool drawn_ = false;
    bool restored_ = false;
};

// Standard input and output are both terminals.
bool StandardStreamsAreTerminal();
// Installs the handlers that turn SIGINT, SIGTERM, SIGHUP into Interrupted at
// the next read, restore the terminal before a crash signal ends the run or a
// stop (SIGTSTP) gives it back, and have it drawn again after a resize or a
// continue.
void InstallSignalHandlers();

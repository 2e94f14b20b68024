// Showing the framebuffer while graphics is open, and the input of the window
// it is shown in: keys for the console, the mouse for the graphic editor, and
// F12, which saves the picture as a PNG file and never reaches the program.
//
// The window backend opens a real window; the headless one shows nothing and
// takes its window input from the tests, so whole sessions run without a
// display.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ConsoleDevice.h"

enum class GraphicsBackend { Window, Headless };

// The window backend unless a test chose otherwise.
void SetGraphicsBackend(GraphicsBackend backend);
GraphicsBackend GetGraphicsBackend();

// `pictureName` (code page 437, the molecule's name) names the files F12
// saves. False when no window can be opened; nothing is open then.
bool OpenPresentation(std::string_view pictureName);
void ClosePresentation();
bool PresentationIsOpen();

// The window's keys for Console::SetExtraKeys; the close button arrives as
// kCloseKey.
KeySource& PresentationKeys();

// Handles the window's events and shows the framebuffer when it changed.
// Every read of keys or of the mouse does this.
void PumpPresentation();

struct MouseState {
    int x = 0;  // framebuffer pixels
    int y = 0;
    int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
MouseState PresentationMouse();

// Drawn over a copy of the framebuffer each time it is shown, never into it:
// the mouse pointer.
class PresentationOverlay {
public:
    virtual ~PresentationOverlay() = default;
    virtual void Draw(std::span<std::uint8_t> pixels, int width, int height) = 0;
};
// Null for none. The presentation does not own it. An overlay hides the
// desktop's pointer over the window, since it draws the program's own.
void SetPresentationOverlay(PresentationOverlay* overlay);
// The overlay has changed (the pointer moved): show again at the next pump.
void RefreshPresentation();

// Draws a view of its own on the whole framebuffer (the energy-level
// diagram); F11 in the window shows it in place of the picture and F11 again
// brings the picture back, as F12 saves: the program never sees the key. Null
// for none; a function and its context, so that setting one takes no memory.
using DiagramDrawer = void (*)(const void* context);
void SetPresentationDiagram(DiagramDrawer draw, const void* context);

// What was shown last, overlay included.
std::span<const std::uint8_t> PresentedPixels();
// The window's title (UTF-8) as last set; kept after closing.
std::string_view PresentationTitle();

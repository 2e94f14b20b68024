// Showing a framebuffer while graphics is open, and the input of the window
// it is shown in: keys for the console, the mouse for the graphic editor, and
// F12, which saves the picture as a PNG file and never reaches the program.
//
// `Presentation` holds what every way of showing shares (the keys waiting,
// the pointer overlay, the level diagram on F11, the saved pictures, the
// title); a display implements the few operations underneath. The window
// presentation opens a real window; the headless one shows nothing and has no
// input of its own, so whole sessions run without a display.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/ConsoleDevice.h"
#include "platform/GraphicsWindow.h"
#include "platform/MouseDriver.h"

class Framebuffer;

struct MouseState {
    int x = 0;  // framebuffer pixels
    int y = 0;
    int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// Drawn over a copy of the framebuffer each time it is shown, never into it:
// the mouse pointer.
class PresentationOverlay {
public:
    virtual ~PresentationOverlay() = default;
    virtual void Draw(std::span<std::uint8_t> pixels, int width, int height) = 0;
};

// Draws a view of its own on the whole framebuffer (the energy-level
// diagram); a function and its context, so that setting one takes no memory.
using DiagramDrawer = void (*)(Framebuffer& screen, const void* context);

class Presentation;

// The mouse of a presentation as the graphic editor's mouse driver, and its
// pointer drawn over the shown picture, never into the framebuffer.
class PresentationPointer : public MouseDriver, public PresentationOverlay {
public:
    explicit PresentationPointer(Presentation& presentation) : presentation_(presentation) {}
    void Show() override;
    void Hide() override;
    void SetShape(const PointerShape& shape) override;
    // (screen AND ScreenMask) XOR CursorMask on each pixel of the 16 x 16
    // picture, its hot spot on the pointer's position.
    void Draw(std::span<std::uint8_t> pixels, int width, int height) override;

protected:
    bool Present() override;
    void Read(int& buttons, int& x, int& y) override;

private:
    Presentation& presentation_;
    int x_ = 0;
    int y_ = 0;
};

class Presentation {
public:
    // Shows `frame`, which outlives the presentation.
    explicit Presentation(Framebuffer& frame);
    virtual ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    Framebuffer& Frame() { return frame_; }

    // `pictureName` (code page 437, the molecule's name) names the files F12
    // saves. False when no display can be opened; nothing is open then.
    bool Open(std::string_view pictureName);
    void Close();
    bool IsOpen() const { return open_; }

    // The window's keys for Console::SetExtraKeys; the close button arrives as
    // kCloseKey.
    KeySource& Keys();

    // Handles the display's events and shows the framebuffer when it changed.
    // Every read of keys or of the mouse does this.
    void Pump();
    MouseState Mouse();

    // Null for none; the presentation does not own it. An overlay hides the
    // desktop's pointer over the window, since it draws the program's own.
    void SetOverlay(PresentationOverlay* overlay);
    // The overlay has changed (the pointer moved): show again at the next pump.
    void Refresh() { refresh_ = true; }

    // F11 shows the diagram in place of the picture and F11 again brings the
    // picture back, as F12 saves: the program never sees the key. Null for
    // none.
    void SetDiagram(DiagramDrawer draw, const void* context);

    // The graphic editor's pointing device: the display's mouse, its pointer
    // drawn as the overlay.
    virtual MouseDriver& Pointer() { return pointer_; }
    // Called by a reader polling the mouse in a loop that saw no change.
    virtual void Idle() {}

    // What was shown last, overlay included.
    std::span<const std::uint8_t> PresentedPixels() const;
    // The window's title (UTF-8) as last set; kept after closing.
    std::string_view Title() const { return title_.data(); }

protected:
    // The operations of the display underneath.
    virtual bool OpenDisplay(const char* utf8Title, int width, int height) = 0;
    virtual void CloseDisplay() = 0;
    virtual void SetDisplayTitle(const char* utf8Title) = 0;
    virtual void ShowSystemPointer(bool shown) = 0;
    // Delivers the waiting events to `events` while it is ready for them.
    virtual void PollDisplay(WindowEvents& events) = 0;
    virtual void ShowOnDisplay(std::span<const std::uint8_t> pixels) = 0;
    virtual MouseState DisplayMouse() = 0;

private:
    class Events;
    class WindowKeys;
    class Queue;
    struct Pictures;

    std::span<const std::uint8_t> ShownSource();
    void ToggleDiagram();
    void SetTitle(std::string_view utf8);
    void SavePicture();
    void Present();

    Framebuffer& frame_;
    bool open_ = false;
    bool refresh_ = false;
    std::uint64_t shownGeneration_ = 0;
    PresentationOverlay* overlay_ = nullptr;
    DiagramDrawer diagramDrawer_ = nullptr;
    const void* diagramContext_ = nullptr;
    bool diagramShown_ = false;
    std::uint64_t diagramOver_ = 0;  // the framebuffer's generation it was drawn over
    std::array<char, 64> name_{};  // longer molecule names are cut in the saved files' names
    std::size_t nameLength_ = 0;
    std::array<char, 512> title_{};
    // Made with the presentation, never while graphics is open: the run's
    // memory figures count what is taken in between.
    std::unique_ptr<Queue> keys_;
    std::unique_ptr<WindowKeys> windowKeys_;
    std::unique_ptr<Pictures> pictures_;
    PresentationPointer pointer_{*this};
};

// Shown in a real window.
class WindowPresentation final : public Presentation {
public:
    explicit WindowPresentation(Framebuffer& frame) : Presentation(frame) {}
    ~WindowPresentation() override;
    // Polled in a loop by the editor: give the processor back meanwhile.
    void Idle() override;

protected:
    bool OpenDisplay(const char* utf8Title, int width, int height) override;
    void CloseDisplay() override;
    void SetDisplayTitle(const char* utf8Title) override;
    void ShowSystemPointer(bool shown) override;
    void PollDisplay(WindowEvents& events) override;
    void ShowOnDisplay(std::span<const std::uint8_t> pixels) override;
    MouseState DisplayMouse() override;

private:
    GraphicsWindow window_;
};

// Shown nowhere: it always opens, delivers no events and its mouse rests at
// the top left with no button down.
class HeadlessPresentation : public Presentation {
public:
    explicit HeadlessPresentation(Framebuffer& frame) : Presentation(frame) {}
    ~HeadlessPresentation() override;

protected:
    bool OpenDisplay(const char* /*utf8Title*/, int /*width*/, int /*height*/) override { return true; }
    void CloseDisplay() override {}
    void SetDisplayTitle(const char* /*utf8Title*/) override {}
    void ShowSystemPointer(bool /*shown*/) override {}
    void PollDisplay(WindowEvents& /*events*/) override {}
    void ShowOnDisplay(std::span<const std::uint8_t> /*pixels*/) override {}
    MouseState DisplayMouse() override { return {}; }
};

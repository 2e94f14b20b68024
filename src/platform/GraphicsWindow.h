// The window the graphics screen is shown in: a picture of 16-colour pixels
// scaled by the largest whole factor that fits the desktop, with its keys and
// its mouse. Only this file and its source know SDL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// What the window reports while it is polled.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // A key as the program reads it (code page 437; Esc 27, Enter 13,
    // Backspace 8, Tab 9). Function and cursor keys are not passed on.
    virtual void Key(int code) = 0;
    // F12, the window's own key for saving the picture.
    virtual void SaveKey() = 0;
    // F11, the window's own key for the energy-level diagram.
    virtual void DiagramKey() {}
    // The close button of the window.
    virtual void CloseButton() = 0;
    // False until the program has taken the last key: later events wait, so
    // that F12 pressed after a key saves the picture that key leads to.
    virtual bool Ready() { return true; }
};

struct WindowMouse {
    int x = 0;  // picture pixels, inside the picture
    int y = 0;
    int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

class GraphicsWindow {
public:
    GraphicsWindow() = default;
    ~GraphicsWindow() { Close(); }
    GraphicsWindow(const GraphicsWindow&) = delete;
    GraphicsWindow& operator=(const GraphicsWindow&) = delete;

    // False when no window can be opened (no display server, SDL fails).
    bool Open(const char* utf8Title, int width, int height);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    void SetTitle(const char* utf8Title);
    // The desktop's own pointer over the window; the graphic editor draws its own.
    void ShowSystemPointer(bool shown);
    // Handles the waiting events while `events` is ready for them.
    void Poll(WindowEvents& events);
    // Shows `pixels` (width x height colour indices, row by row).
    void Show(std::span<const std::uint8_t> pixels, const std::array<std::uint32_t, 16>& paletteRgb);
    WindowMouse Mouse() const;
    int Scale() const { return scale_; }

private:
    void Redraw();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    bool initialised_ = false;
};

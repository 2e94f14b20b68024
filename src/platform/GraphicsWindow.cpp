#include "platform/GraphicsWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "common/Cp437.h"
#include "platform/ConsoleDevice.h"
#include "platform/DisplayLoss.h"
#include "platform/Memory.h"

namespace {

// Room left for the window's frame and title bar.
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 48;

int FittingScale(int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return std::max(1, std::min((usable.w - kDecorationWidth) / width, (usable.h - kDecorationHeight) / height));
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The display servers the environment names, for SDL to try; null when there
// is none. Left alone, SDL would fall back on drivers that show nothing (and
// the Wayland client writes over the terminal when it finds no server). A
// driver the user names in SDL_VIDEODRIVER is SDL's to honour.
const char* DisplayDrivers() {
    const bool x11 = Set("DISPLAY");
    const bool wayland = Set("WAYLAND_DISPLAY");
    if (x11 && wayland) return "x11,wayland";
    if (x11) return "x11";
    if (wayland) return "wayland";
    return nullptr;
}

bool ShowsNothing(const char* driver) {
    const std::string_view name = driver != nullptr ? driver : "";
    return name.empty() || name == "offscreen" || name == "dummy";
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(ORVANE_ADDRESS_SANITIZER)
// libdbus, which SDL starts, keeps its bus data until dbus_shutdown(), and
// SDL 2.26 never calls it: not a block of the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

// SDL and the libraries it loads are not the program: what they allocate
// through operator new stays out of the end-of-run memory check. Every call
// into SDL is made inside one of these.
using OutsideProgram = UncountedAllocations;

bool GraphicsWindow::Open(const char* title, int width, int height) {
    Close();
    OutsideProgram outside;
    // The terminal's Ctrl-C stays the program's: SDL would turn it into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A small picture shown when it changes needs no GPU, and the GL drivers
    // (some compile shaders with LLVM) keep caches after SDL has quit.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!Set("SDL_VIDEODRIVER")) {
        const char* drivers = DisplayDrivers();
        if (drivers == nullptr) return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    }
    initialised_ = true;  // even a failed start is undone by SDL_Quit
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || ShowsNothing(SDL_GetCurrentVideoDriver())) {
        Close();
        return false;
    }
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") EndTheRunWhenTheDisplayIsLost();
    width_ = width;
    height_ = height;
    scale_ = FittingScale(width, height);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale_, height * scale_, SDL_WINDOW_SHOWN);
    if (window_ != nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ != nullptr) texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) {
        Close();
        return false;
    }
    SDL_StartTextInput();
    SDL_RaiseWindow(window_);
    return true;
}

void GraphicsWindow::Close() {
    OutsideProgram outside;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (initialised_) SDL_Quit();
    initialised_ = false;
}

void GraphicsWindow::SetTitle(const char* title) {
    OutsideProgram outside;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title);
}

void GraphicsWindow::ShowSystemPointer(bool shown) {
    OutsideProgram outside;
    if (window_ != nullptr) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void GraphicsWindow::Poll(WindowEvents& events) {
    if (window_ == nullptr) return;
    SDL_Event e;
    while (events.Ready()) {
        {
            OutsideProgram outside;
            if (SDL_PollEvent(&e) == 0) break;
        }
        switch (e.type) {
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) events.CloseButton();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
                break;
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_F12:
                        if (e.key.repeat == 0) events.SaveKey();
                        break;
                    case SDLK_F11:
                        if (e.key.repeat == 0) events.DiagramKey();
                        break;
                    case SDLK_ESCAPE: events.Key(kEscapeKey); break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: events.Key(kEnterKey); break;
                    case SDLK_BACKSPACE: events.Key(kBackspaceKey); break;
                    case SDLK_TAB: events.Key(kTabKey); break;
                    default: break;  // printable keys arrive as text
                }
                break;
            case SDL_TEXTINPUT: {
                const std::string_view text(e.text.text);
                std::size_t pos = 0;
                while (pos < text.size()) events.Key(cp437::FromUnicode(cp437::DecodeUtf8(text, pos)));
                break;
            }
            default: break;
        }
    }
}

void GraphicsWindow::Show(std::span<const std::uint8_t> pixels, const std::array<std::uint32_t, 16>& paletteRgb) {
    if (texture_ == nullptr) return;
    OutsideProgram outside;
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &memory, &pitch) != 0) return;
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width_; ++x)
            row[x] = 0xFF000000u | paletteRgb[pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] & 15];
    }
    SDL_UnlockTexture(texture_);
    Redraw();
}

void GraphicsWindow::Redraw() {
    if (renderer_ == nullptr) return;
    OutsideProgram outside;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

WindowMouse GraphicsWindow::Mouse() const {
    WindowMouse m;
    if (window_ == nullptr) return m;
    OutsideProgram outside;
    SDL_PumpEvents();  // the pointer moves even while events wait for the program
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    m.x = std::clamp(x / scale_, 0, width_ - 1);
    m.y = std::clamp(y / scale_, 0, height_ - 1);
    if ((buttons & SDL_BUTTON_LMASK) != 0) m.buttons |= 1;
    if ((buttons & SDL_BUTTON_RMASK) != 0) m.buttons |= 2;
    if ((buttons & SDL_BUTTON_MMASK) != 0) m.buttons |= 4;
    return m;
}

#include "editor/PointerDriver.h"

#include <chrono>
#include <thread>

#include "common/Edition.h"

inline namespace ORVANE_EDITION {

namespace {

PresentationPointer windowPointer;
MouseDriver* chosen = nullptr;

}  // namespace

MouseDriver& EditorMouseDriver() { return chosen != nullptr ? *chosen : windowPointer; }
void SetEditorMouseDriver(MouseDriver* driver) { chosen = driver; }

bool PresentationPointer::Present() {
    if (!PresentationIsOpen()) return false;
    SetPresentationOverlay(this);
    return true;
}

void PresentationPointer::Read(int& buttons, int& x, int& y) {
    const MouseState m = PresentationMouse();
    if (m.x != x_ || m.y != y_) {
        x_ = m.x;
        y_ = m.y;
        if (Visible()) RefreshPresentation();
    } else if (GetGraphicsBackend() == GraphicsBackend::Window) {
        // Polled in a loop by the editor: give the processor back meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    buttons = m.buttons;
    x = m.x;
    y = m.y;
}

void PresentationPointer::Show() {
    MouseDriver::Show();
    RefreshPresentation();
}

void PresentationPointer::Hide() {
    MouseDriver::Hide();
    RefreshPresentation();
}

void PresentationPointer::SetShape(const PointerShape& shape) {
    MouseDriver::SetShape(shape);
    RefreshPresentation();
}

void PresentationPointer::Draw(std::span<std::uint8_t> pixels, int width, int height) {
    if (!Visible()) return;
    const PointerShape& shape = Shape();
    for (int row = 0; row < 16; ++row) {
        const int py = y_ - shape.hotY + row;
        if (py < 0 || py >= height) continue;
        for (int column = 0; column < 16; ++column) {
            const int px = x_ - shape.hotX + column;
            if (px < 0 || px >= width) continue;
            const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> column);
            std::uint8_t& pixel = pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
            const std::uint8_t kept = (shape.screenMask[static_cast<std::size_t>(row)] & bit) != 0 ? pixel : 0;
            pixel = static_cast<std::uint8_t>(kept ^ ((shape.cursorMask[static_cast<std::size_t>(row)] & bit) != 0 ? 15 : 0));
        }
    }
}

}  // inline namespace ORVANE_EDITION

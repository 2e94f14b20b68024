// The mouse of the graphics window as the mouse module's driver, and the
// pointer drawn over the shown picture, never into the framebuffer.
#pragma once

#include "common/Edition.h"
#include "graphics/Presentation.h"
#include "platform/MouseDriver.h"

inline namespace ORVANE_EDITION {

class PresentationPointer : public MouseDriver, public PresentationOverlay {
public:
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
    int x_ = 0;
    int y_ = 0;
};

// The driver the graphic editor uses: the window's unless a test set another.
MouseDriver& EditorMouseDriver();
void SetEditorMouseDriver(MouseDriver* driver);

}  // inline namespace ORVANE_EDITION

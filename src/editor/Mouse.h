// The mouse module of the graphic editor: whether a pointing device exists,
// the pointer's visibility, shape and range, and the position and buttons read
// into three variables of the module.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/MouseDriver.h"

using CursorShape = PointerShape;

// One mouse module per use: the graphic editor makes it on its driver for as
// long as its window is open.
class Mouse {
public:
    // The device the module talks to (null: none), over a screen of
    // maxX x maxY.
    Mouse(MouseDriver* driver, int maxX, int maxY) : driver_(driver), maxX_(maxX), maxY_(maxY) {}
    // Hides the pointer.
    ~Mouse() { MouseHide(); }
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Makes the nine shapes, then resets the driver. False without a device;
    // the shapes exist either way.
    bool MouseInit();
    void MousePoll();
    void MouseSetCursor(const CursorShape& shape);
    void MouseSetRange(int xmin, int xmax, int ymin, int ymax);
    void MouseShow();
    void MouseHide();
    // Hides the pointer and frees the shapes.
    void MouseDone();

    // What the last poll read.
    std::int16_t MouseButtons = 0;  // bit 0 left, bit 1 right, bit 2 middle
    std::int16_t MouseX = 0;
    std::int16_t MouseY = 0;

    std::unique_ptr<CursorShape> ArrowCursor;
    std::unique_ptr<CursorShape> LeftArrowCursor;
    std::unique_ptr<CursorShape> RightArrowCursor;
    std::unique_ptr<CursorShape> RingCursor;
    std::unique_ptr<CursorShape> PlusCursor;
    std::unique_ptr<CursorShape> HandCursor;
    std::unique_ptr<CursorShape> HourglassCursor;
    std::unique_ptr<CursorShape> CrossCursor;
    std::unique_ptr<CursorShape> BoxCursor;

private:
    void MakeShapes();

    MouseDriver* driver_;
    int maxX_;
    int maxY_;
};

// The mouse module of the graphic editor: whether a pointing device exists,
// the pointer's visibility, shape and range, and the position and buttons read
// into three shared variables.
#pragma once

#include <cstdint>
#include <memory>

#include "common/Edition.h"
#include "platform/MouseDriver.h"

inline namespace ORVANE_EDITION {

using CursorShape = PointerShape;

extern std::int16_t MouseButtons;  // bit 0 left, bit 1 right, bit 2 middle
extern std::int16_t MouseX;
extern std::int16_t MouseY;

extern std::unique_ptr<CursorShape> ArrowCursor;
extern std::unique_ptr<CursorShape> LeftArrowCursor;
extern std::unique_ptr<CursorShape> RightArrowCursor;
extern std::unique_ptr<CursorShape> RingCursor;
extern std::unique_ptr<CursorShape> PlusCursor;
extern std::unique_ptr<CursorShape> HandCursor;
extern std::unique_ptr<CursorShape> HourglassCursor;
extern std::unique_ptr<CursorShape> CrossCursor;
extern std::unique_ptr<CursorShape> BoxCursor;

// The device the module talks to while graphics is open (null: none).
void SetMouseDriver(MouseDriver* driver, int maxX, int maxY);

// Makes the nine shapes, then resets the driver. False without a device; the
// shapes exist either way.
bool MouseInit();
void MousePoll();
void MouseSetCursor(const CursorShape& shape);
void MouseSetRange(int xmin, int xmax, int ymin, int ymax);
void MouseShow();
void MouseHide();
// Hides the pointer and frees the shapes.
void MouseDone();

}  // inline namespace ORVANE_EDITION

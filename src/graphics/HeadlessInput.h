// The headless presentation's window input, for the tests that drive whole
// sessions without a display: delivered by the pumps while graphics is open,
// in order.
#pragma once

#include "graphics/Presentation.h"

// Keys as the window layer gives them (code page 437), F12, the close button.
void QueueHeadlessKey(int code);
void QueueHeadlessSaveKey();
void QueueHeadlessDiagramKey();
void QueueHeadlessCloseButton();
void SetHeadlessMouse(MouseState mouse);
// Input still waiting to be delivered.
int HeadlessInputPending();

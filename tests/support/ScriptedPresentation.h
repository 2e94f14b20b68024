// A presentation without a display whose window input comes from the test:
// keys, F11, F12 and the close button, delivered by the pumps while graphics
// is open, in order and up to the next key only, as a window delivers its
// events; the mouse where the test put it.
#pragma once

#include <deque>

#include "graphics/Graph.h"
#include "graphics/Presentation.h"

class ScriptedPresentation : public HeadlessPresentation {
public:
    explicit ScriptedPresentation(Framebuffer& frame) : HeadlessPresentation(frame) {}

    // Keys as the window layer gives them (code page 437).
    void QueueKey(int code) { input_.push_back(code); }
    void QueueSaveKey() { input_.push_back(kSaveMarker); }
    void QueueDiagramKey() { input_.push_back(kDiagramMarker); }
    void QueueCloseButton() { input_.push_back(kCloseKey); }
    void SetMouse(MouseState mouse) { mouse_ = mouse; }

    // The graphic editor's pointing device: the presentation's own pointer,
    // or `driver` (a scripted hand) when set.
    void UsePointer(MouseDriver* driver) { driver_ = driver; }
    MouseDriver& Pointer() override { return driver_ != nullptr ? *driver_ : HeadlessPresentation::Pointer(); }

protected:
    void PollDisplay(WindowEvents& events) override {
        while (events.Ready() && !input_.empty()) {
            const int input = input_.front();
            input_.pop_front();
            if (input == kSaveMarker)
                events.SaveKey();
            else if (input == kDiagramMarker)
                events.DiagramKey();
            else if (input == kCloseKey)
                events.CloseButton();
            else
                events.Key(input);
        }
    }
    MouseState DisplayMouse() override { return mouse_; }

private:
    static constexpr int kSaveMarker = -1;
    static constexpr int kDiagramMarker = -2;

    std::deque<int> input_;
    MouseState mouse_;
    MouseDriver* driver_ = nullptr;
};

// A framebuffer and the scripted presentation showing it, for a test to own.
struct ScriptedDisplay {
    Framebuffer frame;
    ScriptedPresentation presentation{frame};
};

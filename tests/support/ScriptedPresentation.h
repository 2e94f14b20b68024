// A presentation without a display whose window input comes from the test:
// keys, F11, F12 and the close button, delivered by the pumps while graphics
// is open, in order and up to the next key only, as a window delivers its
// events; the mouse where the test put it.
#pragma once

#include <array>
#include <memory>

#include "graphics/Graph.h"
#include "graphics/Presentation.h"

class ScriptedPresentation : public HeadlessPresentation {
public:
    explicit ScriptedPresentation(Framebuffer& frame) : HeadlessPresentation(frame) {}
    ~ScriptedPresentation() override { Close(); }

    // Keys as the window layer gives them (code page 437).
    void QueueKey(int code) { Push(code); }
    void QueueSaveKey() { Push(kSaveMarker); }
    void QueueDiagramKey() { Push(kDiagramMarker); }
    void QueueCloseButton() { Push(kCloseKey); }
    void SetMouse(MouseState mouse) { mouse_ = mouse; }
    // Input still waiting to be delivered.
    int Pending() const { return count_; }

    // The graphic editor's pointing device: the presentation's own pointer,
    // or `driver` (a scripted hand) when set.
    void UsePointer(MouseDriver* driver) { driver_ = driver; }
    MouseDriver& Pointer() override { return driver_ != nullptr ? *driver_ : HeadlessPresentation::Pointer(); }

protected:
    void PollDisplay(WindowEvents& events) override {
        while (events.Ready() && count_ > 0) {
            const int input = items_[static_cast<std::size_t>(head_)];
            head_ = (head_ + 1) % static_cast<int>(items_.size());
            --count_;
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

    void Push(int v) {
        if (count_ == static_cast<int>(items_.size())) return;
        items_[static_cast<std::size_t>((head_ + count_) % static_cast<int>(items_.size()))] = v;
        ++count_;
    }

    std::array<int, 64> items_{};
    int head_ = 0;
    int count_ = 0;
    MouseState mouse_;
    MouseDriver* driver_ = nullptr;
};

// A framebuffer and the scripted presentation showing it, for a test to own.
struct ScriptedDisplay {
    Framebuffer frame;
    ScriptedPresentation presentation{frame};
};

#include "graphics/Presentation.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/Cp437.h"
#include "graphics/Graph.h"
#include "graphics/HeadlessInput.h"
#include "graphics/Png.h"
#include "platform/Files.h"
#include "platform/GraphicsWindow.h"

namespace {

constexpr const char* kTitle = "ORVANE";
// Longer molecule names are cut in the file names of saved pictures.
constexpr std::size_t kNameInFileName = 64;
// Headless input that is not a key.
constexpr int kSaveMarker = -1;
constexpr int kDiagramMarker = -2;

// Fixed storage throughout: nothing here may be left on the heap, which the
// end-of-run memory check counts, whether graphics is open or not.
class IntQueue {
public:
    void Push(int v) {
        if (count_ == items_.size()) return;  // a full queue drops keys, as a keyboard buffer does
        items_[(head_ + count_) % items_.size()] = v;
        ++count_;
    }
    int Pop() {
        const int v = items_[head_];
        head_ = (head_ + 1) % items_.size();
        --count_;
        return v;
    }
    bool Empty() const { return count_ == 0; }
    int Size() const { return static_cast<int>(count_); }
    void Clear() { head_ = count_ = 0; }

private:
    std::array<int, 64> items_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct State {
    GraphicsBackend backend = GraphicsBackend::Window;
    bool open = false;
    GraphicsWindow window;
    IntQueue keys;
    IntQueue headlessInput;
    MouseState headlessMouse;
    PresentationOverlay* overlay = nullptr;
    bool refresh = false;
    std::uint64_t shownGeneration = 0;
    std::array<char, kNameInFileName> name{};
    std::size_t nameLength = 0;
    std::array<char, 512> title{};
    DiagramDrawer diagramDrawer = nullptr;
    const void* diagramContext = nullptr;
    bool diagramShown = false;
    std::uint64_t diagramOver = 0;  // the framebuffer's generation it was drawn over
};

State& S() {
    static State state;
    return state;
}

std::array<std::uint8_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight> shown{};
// The diagram, drawn aside, and the picture kept while it was drawn.
std::array<std::uint8_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight> diagram{};
std::array<std::uint8_t, 4 + static_cast<std::size_t>(kScreenWidth / 2) * kScreenHeight> picture{};

// What is shown: the diagram while it is up and the program has not drawn
// since, else the framebuffer.
std::span<const std::uint8_t> ShownSource() {
    State& s = S();
    if (s.diagramShown && s.diagramOver != FrameGeneration()) s.diagramShown = false;
    return s.diagramShown ? std::span<const std::uint8_t>(diagram) : FramePixels();
}

void ToggleDiagram() {
    State& s = S();
    if (s.diagramDrawer == nullptr) return;
    if (s.diagramShown) {
        s.diagramShown = false;
    } else {
        GetImage(0, 0, kScreenWidth - 1, kScreenHeight - 1, picture.data());
        ClearDevice();
        s.diagramDrawer(s.diagramContext);
        const std::span<const std::uint8_t> drawn = FramePixels();
        std::copy(drawn.begin(), drawn.end(), diagram.begin());
        PutImage(0, 0, picture.data(), kCopyPut);
        s.diagramShown = true;
        s.diagramOver = FrameGeneration();
    }
    s.refresh = true;
}

void SetTitle(std::string_view utf8) {
    State& s = S();
    const std::size_t n = std::min(utf8.size(), s.title.size() - 1);
    std::memcpy(s.title.data(), utf8.data(), n);
    s.title[n] = '\0';
    s.window.SetTitle(s.title.data());
}

std::string FileNameBase() {
    const State& s = S();
    std::string base = cp437::ToUtf8(std::string_view(s.name.data(), s.nameLength));
    for (char& c : base)
        if (c == '/' || c == '\0') c = '_';
    return base.empty() ? std::string(kTitle) : base;
}

// "<name>-<n>.png" in the current directory, n the first number free; an
// existing file is never touched.
void SavePicture() {
    const std::string base = FileNameBase();
    const std::vector<std::uint8_t> png = EncodePng(ShownSource(), kScreenWidth, kScreenHeight, EgaPalette());
    for (int n = 1; n < 100000 && !png.empty(); ++n) {
        const std::string file = base + "-" + std::to_string(n) + ".png";
        const CreateResult result = CreateNewFile(file, png);
        if (result == CreateResult::Exists) continue;
        if (result == CreateResult::Written) {
            SetTitle(std::string(kTitle) + " - image enregistrée : " + file);
            return;
        }
        break;
    }
    SetTitle(std::string(kTitle) + " - image non enregistrée");
}

class Events : public WindowEvents {
public:
    void Key(int code) override { S().keys.Push(code); }
    void SaveKey() override { SavePicture(); }
    void DiagramKey() override { ToggleDiagram(); }
    void CloseButton() override { S().keys.Push(kCloseKey); }
    bool Ready() override { return S().keys.Empty(); }
};

class WindowKeys : public KeySource {
public:
    bool KeyWaiting() override {
        PumpPresentation();
        return !S().keys.Empty();
    }
    int TakeKey() override { return S().keys.Pop(); }
};

WindowKeys windowKeys;

// As the window delivers its events: up to the next key only.
void DeliverHeadlessInput() {
    State& s = S();
    Events events;
    while (events.Ready() && !s.headlessInput.Empty()) {
        const int input = s.headlessInput.Pop();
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

void Present() {
    State& s = S();
    const std::span<const std::uint8_t> frame = ShownSource();
    std::copy(frame.begin(), frame.end(), shown.begin());
    if (s.overlay != nullptr) s.overlay->Draw(shown, kScreenWidth, kScreenHeight);
    if (s.backend == GraphicsBackend::Window) s.window.Show(shown, EgaPalette());
    s.shownGeneration = FrameGeneration();
    s.refresh = false;
}

}  // namespace

void SetGraphicsBackend(GraphicsBackend backend) {
    ClosePresentation();
    S().backend = backend;
}

GraphicsBackend GetGraphicsBackend() { return S().backend; }

bool OpenPresentation(std::string_view pictureName) {
    ClosePresentation();
    State& s = S();
    s.nameLength = std::min(pictureName.size(), s.name.size());
    std::memcpy(s.name.data(), pictureName.data(), s.nameLength);
    if (s.backend == GraphicsBackend::Window && !s.window.Open(kTitle, kScreenWidth, kScreenHeight)) return false;
    SetTitle(kTitle);
    s.open = true;
    s.refresh = true;
    return true;
}

void ClosePresentation() {
    State& s = S();
    if (s.overlay != nullptr) s.window.ShowSystemPointer(true);
    s.window.Close();
    s.open = false;
    s.keys.Clear();
    s.overlay = nullptr;
    s.diagramDrawer = nullptr;
    s.diagramShown = false;
}

bool PresentationIsOpen() { return S().open; }

KeySource& PresentationKeys() { return windowKeys; }

void PumpPresentation() {
    State& s = S();
    if (!s.open) return;
    if (s.backend == GraphicsBackend::Window) {
        Events events;
        s.window.Poll(events);
    } else {
        DeliverHeadlessInput();
    }
    if (s.refresh || s.shownGeneration != FrameGeneration() || (s.diagramShown && s.diagramOver != FrameGeneration())) Present();
}

MouseState PresentationMouse() {
    State& s = S();
    MouseState m = s.headlessMouse;
    if (s.backend == GraphicsBackend::Window) {
        const WindowMouse w = s.window.Mouse();
        m = MouseState{w.x, w.y, w.buttons};
    }
    PumpPresentation();
    return m;
}

void SetPresentationOverlay(PresentationOverlay* overlay) {
    S().overlay = overlay;
    S().refresh = true;
    S().window.ShowSystemPointer(overlay == nullptr);
}

void RefreshPresentation() { S().refresh = true; }

void SetPresentationDiagram(DiagramDrawer draw, const void* context) {
    State& s = S();
    s.diagramDrawer = draw;
    s.diagramContext = context;
    s.diagramShown = false;
    s.refresh = true;
}

std::span<const std::uint8_t> PresentedPixels() { return shown; }

std::string_view PresentationTitle() { return S().title.data(); }

void QueueHeadlessKey(int code) { S().headlessInput.Push(code); }
void QueueHeadlessSaveKey() { S().headlessInput.Push(kSaveMarker); }
void QueueHeadlessDiagramKey() { S().headlessInput.Push(kDiagramMarker); }
void QueueHeadlessCloseButton() { S().headlessInput.Push(kCloseKey); }
void SetHeadlessMouse(MouseState mouse) { S().headlessMouse = mouse; }
int HeadlessInputPending() { return S().headlessInput.Size(); }

// Showing the framebuffer: the window's keys, F12, the close button and the
// hooks of the graphic editor, headless; and a window that cannot be opened.
#include "graphics/Presentation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "graphics/Graph.h"
#include "platform/Memory.h"
#include "support/PngRead.h"
#include "support/ScriptedConsole.h"
#include "support/ScriptedPresentation.h"
#include "support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// Runs in a directory of its own: F12 writes into the current one.
class Presentation : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orvane-presentation-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        p.Close();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    fs::path previous_;
    std::unique_ptr<ScriptedDisplay> display_ = std::make_unique<ScriptedDisplay>();
    Framebuffer& f = display_->frame;
    ScriptedPresentation& p = display_->presentation;
};

TEST_F(Presentation, KeysArriveOneByOneAndF12NeverReachesTheProgram) {
    ASSERT_TRUE(p.Open("BENZENE"));
    f.InitGraph();
    f.Line(0, 0, 100, 50);
    KeySource& keys = p.Keys();
    p.QueueKey('a');
    p.QueueSaveKey();
    p.QueueKey('b');
    p.QueueCloseButton();
    ASSERT_TRUE(keys.KeyWaiting());
    EXPECT_EQ(keys.TakeKey(), 'a');
    EXPECT_FALSE(fs::exists("BENZENE-1.png")) << "F12 waits its turn";
    ASSERT_TRUE(keys.KeyWaiting());
    EXPECT_EQ(keys.TakeKey(), 'b');
    EXPECT_TRUE(fs::exists("BENZENE-1.png"));
    EXPECT_EQ(p.Title(), "ORVANE - image enregistrée : BENZENE-1.png");
    ASSERT_TRUE(keys.KeyWaiting());
    EXPECT_EQ(keys.TakeKey(), kCloseKey);
    EXPECT_FALSE(keys.KeyWaiting());

    std::string error;
    const auto saved = ReadPngFile("BENZENE-1.png", &error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->width, 640);
    EXPECT_EQ(saved->height, 480);
    EXPECT_TRUE(std::equal(saved->indices.begin(), saved->indices.end(), f.Pixels().begin()));
    EXPECT_EQ(saved->palette[15], 0xFFFFFFu);
}

TEST_F(Presentation, F12NeverOverwritesAFile) {
    { std::ofstream("BENZENE-1.png") << "keep"; }
    ASSERT_TRUE(p.Open("BENZENE"));
    p.QueueSaveKey();
    p.QueueSaveKey();
    p.Pump();
    EXPECT_TRUE(fs::exists("BENZENE-2.png"));
    EXPECT_TRUE(fs::exists("BENZENE-3.png"));
    EXPECT_EQ(p.Title(), "ORVANE - image enregistrée : BENZENE-3.png");
    std::ifstream in("BENZENE-1.png");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST_F(Presentation, SavedFilesAreNamedAfterTheMolecule) {
    struct Case {
        std::string name, file;
    };
    for (const Case& c : {Case{"", "ORVANE-1.png"}, Case{"A/B", "A_B-1.png"}, Case{"M\x90THANE", "MÉTHANE-1.png"}}) {
        ASSERT_TRUE(p.Open(c.name));
        p.QueueSaveKey();
        p.Pump();
        EXPECT_TRUE(fs::exists(fs::u8path(c.file))) << c.file;
        p.Close();
    }
}

TEST_F(Presentation, TheConsoleReadsWindowKeysAndTerminalKeysAlike) {
    ScriptedConsole s("t\nrest\n");
    s.console.SetExtraKeys(&p.Keys());
    ASSERT_TRUE(p.Open("X"));
    EXPECT_FALSE(p.Keys().KeyWaiting());
    p.QueueKey('w');
    EXPECT_TRUE(s.console.KeyPressed());
    EXPECT_EQ(s.console.ReadKey(), 'w');
    EXPECT_EQ(s.console.ReadKey(), 't');  // the terminal works while the window is open
    p.QueueCloseButton();
    EXPECT_EQ(s.console.ReadKey(), 27) << "the close button ends a picture as Esc does";
    EXPECT_EQ(s.console.ReadKey(), 13);  // the terminal's line end
    EXPECT_EQ(s.console.ReadText(255), "rest");
    s.console.SetExtraKeys(nullptr);
}

TEST_F(Presentation, LineInputTakesWindowKeysAndTheCloseButtonEndsIt) {
    ScriptedConsole s("after\n");
    s.console.SetExtraKeys(&p.Keys());
    ASSERT_TRUE(p.Open("X"));
    s.console.Write("? ");
    for (int key : {int{'a'}, int{'b'}, 8, 0x82, 27, int{'c'}, 13}) p.QueueKey(key);
    EXPECT_EQ(s.console.ReadText(255), "a\x82" "c");
    EXPECT_EQ(s.Row(1), "? aéc");
    p.QueueCloseButton();
    s.console.WaitForEnter();  // ended by the close button, not by the terminal's line
    EXPECT_EQ(s.console.ReadText(255), "after");
    s.console.SetExtraKeys(nullptr);
}

class Pointer : public PresentationOverlay {
public:
    void Draw(std::span<std::uint8_t> pixels, int width, int /*height*/) override {
        pixels[static_cast<std::size_t>(y * width + x)] = kWhite;
    }
    int x = 5;
    int y = 7;
};

TEST_F(Presentation, TheOverlayIsShownOverThePictureButNeverDrawnIntoIt) {
    ASSERT_TRUE(p.Open("X"));
    f.InitGraph();
    f.PutPixel(1, 1, kLightRed);
    Pointer pointer;
    p.SetOverlay(&pointer);
    p.Pump();
    auto shown = [this](int x, int y) { return p.PresentedPixels()[static_cast<std::size_t>(y * kScreenWidth + x)]; };
    EXPECT_EQ(shown(5, 7), kWhite);
    EXPECT_EQ(shown(1, 1), kLightRed);
    EXPECT_EQ(f.GetPixel(5, 7), kBlack);
    pointer.x = 6;
    p.Refresh();
    p.Pump();
    EXPECT_EQ(shown(5, 7), kBlack);
    EXPECT_EQ(shown(6, 7), kWhite);
    p.Close();
    ASSERT_TRUE(p.Open("X"));
    p.Pump();
    EXPECT_EQ(shown(6, 7), kBlack) << "closing forgets the overlay";
}

// Draws a dot where the mouse was last read.
class MousePointer : public PresentationOverlay {
public:
    void Draw(std::span<std::uint8_t> pixels, int width, int /*height*/) override {
        pixels[static_cast<std::size_t>(at.y * width + at.x)] = kWhite;
    }
    MouseState at;
};

TEST_F(Presentation, ThePointerFollowsTheMouse) {
    ASSERT_TRUE(p.Open("X"));
    f.InitGraph();
    MousePointer pointer;
    p.SetOverlay(&pointer);
    p.SetMouse(MouseState{10, 20, 2});
    pointer.at = p.Mouse();
    EXPECT_EQ(pointer.at.x, 10);
    EXPECT_EQ(pointer.at.y, 20);
    EXPECT_EQ(pointer.at.buttons, 2);
    p.SetMouse(MouseState{30, 40, 0});
    pointer.at = p.Mouse();
    p.Refresh();
    (void)p.Mouse();
    auto shown = [this](int x, int y) { return p.PresentedPixels()[static_cast<std::size_t>(y * kScreenWidth + x)]; };
    EXPECT_EQ(shown(30, 40), kWhite);
    EXPECT_EQ(shown(10, 20), kBlack);
    EXPECT_EQ(f.GetPixel(30, 40), kBlack);
}

TEST_F(Presentation, OpeningSavingAndClosingLeaveNoMemoryHeld) {
    const std::int64_t before = HeldDynamicMemory();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(p.Open("A RATHER LONG MOLECULE NAME THAT DOES NOT FIT IN A SHORT STRING"));
        p.QueueSaveKey();
        p.QueueKey('x');
        (void)p.Keys().KeyWaiting();
        (void)p.Keys().TakeKey();
        p.Close();
    }
    EXPECT_EQ(HeldDynamicMemory(), before);
}

struct NoDisplay {
    const char* display;
    const char* driver;
};

TEST_F(Presentation, WithoutADisplayTheWindowCannotOpen) {
    // No display server named; one named that is not there; a driver that
    // would show nothing.
    for (const NoDisplay& c : {NoDisplay{nullptr, nullptr}, NoDisplay{":987", nullptr}, NoDisplay{nullptr, "offscreen"}}) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        WindowPresentation window(f);
        const std::int64_t before = HeldDynamicMemory();
        EXPECT_FALSE(window.Open("BENZENE")) << (c.display ? c.display : "") << (c.driver ? c.driver : "");
        EXPECT_FALSE(window.IsOpen());
        EXPECT_FALSE(window.Keys().KeyWaiting());
        EXPECT_EQ(HeldDynamicMemory(), before);
    }
}

}  // namespace

// The graphic editor in whole sessions on the headless screen, the mouse
// scripted: presses, drags and keys in the order a user gives them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "common/Cp437.h"
#include "editor/GraphicEditor.h"
#include "editor/Mouse.h"
#include "graphics/Graph.h"
#include "graphics/Presentation.h"
#include "molecule/Molecule.h"
#include "platform/Console.h"
#include "platform/Devices.h"
#include "shell/Program.h"
#include "support/Frame.h"
#include "support/ScopedDirectory.h"
#include "support/ScriptedPresentation.h"
#include "support/Session.h"

namespace {

constexpr int kCx = 319, kCy = 239;  // the centre of the 640 x 480 screen

struct Press {
    int x, y, buttons;
};
using Event = std::variant<Press, int>;  // a mouse state, or a key

// The user's hand: each poll takes the next mouse state; a key waits in the
// window until the editor reads it. When the script is used up the user
// presses Esc, and the rest of the typed lines becomes readable.
class ScriptedHand : public MouseDriver {
public:
    ScriptedHand(ScriptedPresentation& window, std::deque<Event> events) : window_(window), events_(std::move(events)) {}
    bool Done() const { return done_; }
    int polls = 0;

protected:
    bool Present() override { return present; }
    void Read(int& buttons, int& x, int& y) override {
        ++polls;
        if (!events_.empty() && std::holds_alternative<int>(events_.front())) {
            // A key is typed with the buttons up; the editor reads it next.
            window_.QueueKey(std::get<int>(events_.front()));
            events_.pop_front();
            last_.buttons = 0;
        } else if (!events_.empty()) {
            last_ = std::get<Press>(events_.front());
            events_.pop_front();
        } else if (!done_) {
            done_ = true;
            window_.QueueKey(27);
            last_.buttons = 0;
        }
        buttons = last_.buttons, x = last_.x, y = last_.y;
    }

public:
    bool present = true;

private:
    ScriptedPresentation& window_;
    std::deque<Event> events_;
    Press last_{kCx, kCy, 0};
    bool done_ = false;
};

// Typed lines: those before the editor at once, the rest only once the hand
// is done, as a user types them after leaving the editor.
class TypedLines : public ConsoleDevice {
public:
    TypedLines(std::string before, std::string after, const ScriptedHand& hand)
        : inner_(before + after, record), before_(before.size()), after_(after.size()), hand_(hand) {}
    int ReadByte() override {
        if (!Readable()) return -1;
        if (before_ > 0) --before_; else --after_;
        return inner_.ReadByte();
    }
    bool ByteWaiting(int) override { return Readable(); }
    void Show(const Screen& s) override { inner_.Show(s); }
    void Bell() override { inner_.Bell(); }
    void Finish(const Screen& s) override { inner_.Finish(s); }
    bool Live() const override { return false; }
    std::ostringstream record;

private:
    bool Readable() const { return before_ > 0 || (hand_.Done() && after_ > 0); }
    PipeDevice inner_;
    std::size_t before_, after_;
    const ScriptedHand& hand_;
};

struct EditorSession {
    EditorSession(std::string before, std::deque<Event> events, std::string after)
        : hand(display->presentation, std::move(events)), lines(std::move(before), std::move(after), hand), console(lines) {
        display->presentation.UsePointer(&hand);
    }
    // Runs the program; the screens it showed are then in `result`.
    int Run() {
        result.exitCode = RunProgram(console, display->presentation);
        result.record = lines.record.str();
        result.screens = SplitRecord(result.record);
        return result.exitCode;
    }
    const std::vector<std::string>* ScreenWith(const std::string& text) const { return result.FirstScreenWith(text); }
    std::unique_ptr<ScriptedDisplay> display = std::make_unique<ScriptedDisplay>();
    SessionResult result;
    ScriptedHand hand;
    TypedLines lines;
    Console console;
};

// A click without movement: press, hold, release at the same pixel.
void Click(std::deque<Event>& e, int x, int y) {
    e.push_back(Press{x, y, 1});
    e.push_back(Press{x, y, 1});
    e.push_back(Press{x, y, 0});
}

void Drag(std::deque<Event>& e, int x0, int y0, int x1, int y1) {
    e.push_back(Press{x0, y0, 1});
    e.push_back(Press{(x0 + x1) / 2, (y0 + y1) / 2, 1});
    e.push_back(Press{x1, y1, 1});
    e.push_back(Press{x1, y1, 0});
}

// Main menu 8 with no background picture.
const std::string kOpenEditor = "\n8\n\n";
// Then the line editor's listing, and the end.
const std::string kShowMolecule = "6\n0\n0\n";

TEST(GraphicEditor, ClicksMakeAtomsAndDragsMakeBonds) {
    std::deque<Event> e;
    Click(e, kCx + 20, kCy);       // carbon at (1, 0)
    e.push_back(' ');              // the next type: N1
    Click(e, kCx, kCy);            // N1 at (0, 0)
    e.push_back(' ');
    e.push_back(' ');              // O1
    Click(e, kCx + 20, kCy + 20);  // O1 at (1, 1)
    e.push_back('\t');
    e.push_back('\t');             // bond creation
    Drag(e, kCx + 21, kCy + 1, kCx + 1, kCy - 1);  // from atom 1 to atom 2
    Drag(e, kCx + 20, kCy + 20, kCx + 20, kCy);    // from atom 3 to atom 1
    Drag(e, kCx, kCy, kCx + 2, kCy);               // back to itself: no bond
    EditorSession s(kOpenEditor, e, kShowMolecule);
    EXPECT_EQ(s.Run(), 0);
    const auto* listing = s.ScreenWith("Changer le NOM");
    ASSERT_NE(listing, nullptr);
    // The bonds, in the order drawn, from column 23; none from atom 3 to itself.
    EXPECT_EQ((*listing)[1], " 1 C    (1.00;0.00)   1═2");
    EXPECT_EQ((*listing)[2], " 2 N1   (0.00;0.00)   3═1");
    EXPECT_EQ((*listing)[3], " 3 O1   (1.00;1.00)");
    EXPECT_EQ(s.result.record.find('\a'), std::string::npos);
}

TEST(GraphicEditor, DeletingAtomsAndBondsWithTheMouse) {
    std::deque<Event> e;
    Click(e, kCx, kCy);
    Click(e, kCx + 20, kCy);
    Click(e, kCx + 40, kCy);
    e.push_back('\t');
    e.push_back('\t');
    Drag(e, kCx, kCy, kCx + 20, kCy);
    Drag(e, kCx + 20, kCy, kCx + 40, kCy);
    e.push_back('\t');  // bond deletion
    Drag(e, kCx + 40, kCy, kCx + 20, kCy);  // either order
    e.push_back('\t');
    e.push_back('\t');
    e.push_back('\t');  // unit definition, creation, atom deletion
    Click(e, kCx + 12, kCy);  // 0.6 unit from atom 1, 0.4 from atom 2: atom 2
    Click(e, kCx + 200, kCy);  // nowhere near: nothing
    EditorSession s(kOpenEditor, e, kShowMolecule);
    EXPECT_EQ(s.Run(), 0);
    const auto* listing = s.ScreenWith("Changer le NOM");
    ASSERT_NE(listing, nullptr);
    // Atom 3 took the place of the deleted atom 2; the bond 1-2 went with it.
    EXPECT_EQ((*listing)[1], " 1 C    (0.00;0.00)");
    EXPECT_EQ((*listing)[2], " 2 C    (2.00;0.00)");
    EXPECT_EQ((*listing)[3], "");
}

TEST(GraphicEditor, TheUnitIsTheDraggedLength) {
    std::deque<Event> e;
    Click(e, kCx + 40, kCy + 20);  // (2, 1)
    for (int i = 0; i < 4; ++i) e.push_back('\t');
    Drag(e, kCx - 100, kCy, kCx - 60, kCy);  // 40 pixels at scale 20: two units
    Click(e, kCx, kCy);                      // no movement: nothing changes
    e.push_back('\t');                       // back to creation, at scale 40 now
    Click(e, kCx + 40, kCy + 40);            // (1, 1)
    EditorSession s(kOpenEditor, e, kShowMolecule);
    EXPECT_EQ(s.Run(), 0);
    const auto* listing = s.ScreenWith("Changer le NOM");
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ((*listing)[1], " 1 C    (1.00;0.50)");
    EXPECT_EQ((*listing)[2], " 2 C    (1.00;1.00)");
}

TEST(GraphicEditor, LabelsFollowTheModeAndTheType) {
    std::deque<Event> e;
    e.push_back(' ');
    e.push_back(Press{kCx, kCy, 0});
    EditorSession s(kOpenEditor, e, "0\n");
    // Look at the screen while the hand is at its last state: a second run of
    // the loop has drawn the label for N1.
    EXPECT_EQ(s.Run(), 0);
    // After Esc the window is closed; the last picture stays in the framebuffer.
    const PixelSet ink = TextInk(1, 1, "Création : N1   "_cp, 1);
    int drawn = 0;
    for (auto [x, y] : ink) drawn += s.display->frame.GetPixel(x, y) != 0;
    EXPECT_EQ(drawn, static_cast<int>(ink.size()));
}

TEST(GraphicEditor, WithoutAMouseTheMoleculeIsKept) {
    std::deque<Event> e;
    EditorSession s("\n4\n8\n\n", e, "");
    s.hand.present = false;
    EXPECT_EQ(s.Run(), 0);
    const auto* screen = s.ScreenWith("Si t'as pas de souris Microsoft t'es mauvais !...");
    ASSERT_NE(screen, nullptr);
}

TEST(GraphicEditor, NearestAtomRules) {
    Molecule m;
    m.MaxX = 639;
    m.MaxY = 479;
    m.Aspect = Real(1);
    m.AddAtom("C    ", 1, Real(1), Real(0));
    m.AddAtom("C    ", 2, Real(-1), Real(0));
    m.AddAtom("C    ", 3, Real(0), Real(3));
    std::int16_t atom = -1;
    // Equally near two atoms, closer than half a unit to neither: none found.
    EXPECT_FALSE(NearestAtom(m, kCx, kCy, Real(20), atom));
    EXPECT_EQ(atom, 0);  // both at distance 1: not below the start of 1.0
    // 0.4 unit from atom 2.
    EXPECT_TRUE(NearestAtom(m, kCx - 12, kCy, Real(20), atom));
    EXPECT_EQ(atom, 2);
    // 0.6 unit from the only atom near: found as nearest, but too far.
    EXPECT_FALSE(NearestAtom(m, kCx, kCy + 48, Real(20), atom));
    EXPECT_EQ(atom, 3);
    // Two atoms at the same place: the lower number wins.
    m.AddAtom("N1   ", 4, Real(0), Real(3));
    EXPECT_TRUE(NearestAtom(m, kCx, kCy + 60, Real(20), atom));
    EXPECT_EQ(atom, 3);
}

TEST(GraphicEditor, ZoomKeysScaleTheDrawing) {
    std::deque<Event> e;
    e.push_back('-');
    e.push_back('-');  // 20 / 1.5 / 1.5 = 8.888...
    Click(e, kCx + 80, kCy);  // 80 pixels: 9 units
    EditorSession s(kOpenEditor, e, kShowMolecule);
    EXPECT_EQ(s.Run(), 0);
    const auto* listing = s.ScreenWith("Changer le NOM");
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ((*listing)[1], " 1 C    (9.00;0.00)");
}

}  // namespace

namespace {

TEST(GraphicEditor, TheBackgroundStaysUnderEveryRedraw) {
    std::optional<ScopedDirectory> dir(std::in_place, "orvane-editor");
    // A one-bit picture of 16 x 2 pixels, all ink on its first row.
    std::string pcx(128, '\0');
    pcx[3] = 1;
    pcx[8] = 16;
    pcx[10] = 2;
    pcx[65] = 1;
    pcx[66] = 2;
    pcx += std::string(2, '\0') + std::string(2, '\xFF');
    std::ofstream("PLAN.PCX", std::ios::binary) << pcx;
    std::deque<Event> e;
    Click(e, kCx + 100, kCy + 100);
    e.push_back('\t');  // a redraw with the atom on it
    EditorSession s("\n8\nPLAN\n2\n", e, "0\n");
    EXPECT_EQ(s.Run(), 0);
    dir.reset();
    // Picture pixel (c, 1) lands at 319 + round((c - 8) * 2), 239 + round((1 - 1) * 2).
    for (int c = 1; c <= 16; ++c) EXPECT_EQ(s.display->frame.GetPixel(kCx + 2 * (c - 8), kCy), kLightRed) << c;
    const Framebuffer& screen = s.display->frame;
    EXPECT_EQ(screen.GetPixel(kCx + 2 * (1 - 8) + 1, kCy), kBlack);  // scale 2: the dots fall apart
    EXPECT_EQ(screen.GetPixel(kCx, kCy + 2), kBlack);                 // the second row had no ink
    EXPECT_NE(screen.GetPixel(kCx + 100, kCy + 100), kBlack);         // the carbon dot
    const auto* question = s.ScreenWith("Echelle du fond : 2");
    EXPECT_NE(question, nullptr);
}

// A background named after a FIFO is a picture that cannot be opened: the
// editor asks no scale and works without it, and nothing waits on the FIFO.
TEST(GraphicEditor, ABackgroundThatIsNoFileIsLeftOut) {
    const ScopedDirectory dir("orvane-editor-fifo");
    ASSERT_EQ(::mkfifo("PLAN.PCX", 0600), 0);
    std::deque<Event> e;
    Click(e, kCx + 100, kCy + 100);
    EditorSession s("\n8\nPLAN\n", e, kShowMolecule);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.ScreenWith("Echelle du fond"), nullptr);
    EXPECT_NE(s.ScreenWith(" 1 C    ("), nullptr) << "the atom clicked in the editor";
}

TEST(MousePointer, DrawnOverThePictureWithTheMasks) {
    const auto display = std::make_unique<ScriptedDisplay>();
    PresentationPointer pointer(display->presentation);
    Mouse mouse(nullptr, 639, 479);
    EXPECT_FALSE(mouse.MouseInit()) << "no device; the shapes all the same";
    pointer.SetShape(*mouse.ArrowCursor);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(32 * 32), 9);
    pointer.Draw(pixels, 32, 32);
    EXPECT_EQ(pixels[0], 9);  // hidden after a reset: nothing drawn
    pointer.Show();
    pointer.Draw(pixels, 32, 32);  // the hot spot (0, 0) at the pointer's (0, 0)
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 32 + x)]; };
    EXPECT_EQ(at(0, 0), 0);    // screen mask 0, cursor mask 0: black
    EXPECT_EQ(at(1, 1), 15);   // screen mask 0, cursor mask 1: white
    EXPECT_EQ(at(15, 0), 9);   // screen mask 1, cursor mask 0: the picture stays
    EXPECT_EQ(at(20, 20), 9);  // outside the 16 x 16 shape
    std::vector<std::uint8_t> box(static_cast<std::size_t>(32 * 32), 5);
    pointer.SetShape(*mouse.BoxCursor);
    pointer.Draw(box, 32, 32);
    // Row 1: screen mask 8FFE, cursor mask 8001.
    EXPECT_EQ(box[static_cast<std::size_t>(1 * 32 + 0)], 5 ^ 15);  // 1/1 inverts
    EXPECT_EQ(box[static_cast<std::size_t>(1 * 32 + 1)], 0);       // 0/0 black
    EXPECT_EQ(box[static_cast<std::size_t>(1 * 32 + 4)], 5);       // 1/0 keeps
    mouse.MouseDone();
    EXPECT_EQ(mouse.ArrowCursor, nullptr);
}

}  // namespace

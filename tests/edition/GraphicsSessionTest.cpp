// Results items 3 and 4 in whole sessions, as the user sees them: the
// pictures on the headless screen, the keys, the window's close button and
// F12, a missing display; and the golden images of two whole pictures.
//
// After an intended change of the pictures, regenerate the golden images with
//     ORVANE_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "common/Real.h"
#include "graphics/Graph.h"
#include "graphics/GraphicsMode.h"
#include "graphics/Png.h"
#include "graphics/Presentation.h"
#include "support/Frame.h"
#include "support/PngRead.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresentation.h"
#include "support/Session.h"

namespace {

namespace fs = std::filesystem;

const std::string kOpenBenzeneResults = "\n4\n3\n\n9\n";
const std::string kPictureOfOrbital1 = kOpenBenzeneResults + "3\n1\n";

fs::path GoldenPath(const std::string& name) { return fs::path(ORVANE_GOLDEN_DIR) / (kSoftEdition ? "orvane-soft" : "orvane") / name; }

// The screen as it stands, compared pixel for pixel with a golden image.
void ExpectScreenIsGolden(const Framebuffer& screen, const std::string& name) {
    const fs::path path = GoldenPath(name);
    const std::vector<std::uint8_t> png = EncodePng(screen.Pixels(), kScreenWidth, kScreenHeight, EgaPalette());
    if (std::getenv("ORVANE_UPDATE_GOLDEN") != nullptr) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return;
    }
    std::string error;
    const auto golden = ReadPngFile(path, &error);
    ASSERT_TRUE(golden) << error << " (ORVANE_UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(golden->width, kScreenWidth);
    ASSERT_EQ(golden->height, kScreenHeight);
    EXPECT_EQ(golden->palette, EgaPalette());
    int differing = 0;
    int first = -1;
    const auto frame = screen.Pixels();
    for (std::size_t i = 0; i < frame.size(); ++i)
        if (frame[i] != golden->indices[i]) {
            if (first < 0) first = static_cast<int>(i);
            ++differing;
        }
    if (differing != 0) {
        const fs::path actual = fs::path(::testing::TempDir()) / ("actual-" + name);
        std::ofstream(actual, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        ADD_FAILURE() << differing << " pixels differ from " << path << ", the first at (" << first % kScreenWidth << ", "
                      << first / kScreenWidth << "); the screen is in " << actual;
    }
}

// The session ended at the main menu after the results menu, cleanly.
void ExpectBackAtTheMenus(const SessionResult& r) {
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.record.find('\a'), std::string::npos) << "memory left allocated";
    ASSERT_GE(r.screens.size(), 3u);
    const auto& results = r.screens[r.screens.size() - 3];
    EXPECT_FALSE(results.empty());
    if (!results.empty()) {
        EXPECT_EQ(results.back(), "        Votre choix :") << "the results menu is drawn again";
    }
    bool resultsMenu = false;
    for (const auto& row : results) resultsMenu = resultsMenu || row.find("0 - retour au menu") != std::string::npos;
    EXPECT_TRUE(resultsMenu);
    ASSERT_FALSE(r.screens.back().empty());
    EXPECT_EQ(r.screens.back().back(), "      Votre choix : 0");
}

struct Seen {
    int edge;      // the rightmost pixel on the centre row
    int textSize;  // from the height of the energy's digits, 7 pixels at size 1
};

// Item 3's picture of benzene's orbital 1 as it stands on the screen.
Seen MeasureOrbital1(const Framebuffer& screen) {
    Seen seen{639, 0};
    while (seen.edge > 319 && screen.GetPixel(seen.edge, 239) == 0) --seen.edge;
    int rows = 0;
    for (int y = 400; y < 480; ++y) {
        bool lit = false;
        for (int x = 0; x < 640; ++x) lit = lit || screen.GetPixel(x, y) != 0;
        rows += lit ? 1 : 0;
    }
    seen.textSize = rows % 7 == 0 ? rows / 7 : -rows;
    return seen;
}

// Atom 6 stands right of the centre (319, 239) at 319 + s; its lobe reaches
// round(0.408 * s * f) further.
int AtomSixEdge(int scale, int radius) { return 319 + scale + radius; }

class GraphicsSession : public ::testing::Test {
protected:
    SessionResult Run(const std::string& input) { return RunSession(input, display_->presentation); }

    std::unique_ptr<ScriptedDisplay> display_ = std::make_unique<ScriptedDisplay>();
    const Framebuffer& frame = display_->frame;
    ScriptedPresentation& window = display_->presentation;
};

TEST_F(GraphicsSession, BenzeneOrbital1IsGolden) {
    SessionResult r = Run(kPictureOfOrbital1 + "\x1b" "0\n0\n");
    ExpectBackAtTheMenus(r);
    ExpectScreenIsGolden(frame, "benzene-orbital-1.png");
}

TEST_F(GraphicsSession, BenzeneAllOrbitalsIsGolden) {
    SessionResult r = Run(kOpenBenzeneResults + "4\n\n0\n0\n");
    ExpectBackAtTheMenus(r);
    ExpectScreenIsGolden(frame, "benzene-all-orbitals.png");
}

struct ZoomCase {
    const char* keys;
    int scale;       // pixels per unit
    int lobeRadius;  // round(0.408 * s * f)
    int textSize;    // round(s / 20)
};

TEST_F(GraphicsSession, ZoomKeysRedrawThePicture) {
    for (const ZoomCase& c : {ZoomCase{"", 20, 8, 1}, ZoomCase{"+", 30, 12, 2}, ZoomCase{"++", 45, 18, 2}, ZoomCase{"*", 20, 12, 1},
                              ZoomCase{"+-", 20, 8, 1}, ZoomCase{"*/x", 20, 8, 1}, ZoomCase{"-", 13, 5, 1}}) {
        SessionResult r = Run(kPictureOfOrbital1 + c.keys + "\x1b" "0\n0\n");
        SCOPED_TRACE(std::string("keys ") + c.keys);
        ExpectBackAtTheMenus(r);
        const Seen seen = MeasureOrbital1(frame);
        EXPECT_EQ(seen.edge, AtomSixEdge(c.scale, c.lobeRadius));
        EXPECT_EQ(seen.textSize, c.textSize);
    }
}

TEST_F(GraphicsSession, EachPictureStartsAtScale20AndLobeFactor1) {
    SessionResult r = Run(kPictureOfOrbital1 + "+*\x1b" "3\n1\n\x1b" "0\n0\n");
    ExpectBackAtTheMenus(r);
    ExpectScreenIsGolden(frame, "benzene-orbital-1.png");
}

TEST_F(GraphicsSession, KeysTypedInTheWindowReachThePicture) {
    window.QueueKey('+');
    window.QueueKey(27);
    SessionResult r = Run(kPictureOfOrbital1 + "0\n0\n");
    ExpectBackAtTheMenus(r);
    EXPECT_EQ(MeasureOrbital1(frame).edge, AtomSixEdge(30, 12));
}

TEST_F(GraphicsSession, TheCloseButtonEndsThePictureOfOneOrbital) {
    window.QueueCloseButton();
    SessionResult r = Run(kPictureOfOrbital1 + "0\n0\n");
    ExpectBackAtTheMenus(r);
    ExpectScreenIsGolden(frame, "benzene-orbital-1.png");
}

TEST_F(GraphicsSession, TheCloseButtonEndsTheWaitOfAllOrbitals) {
    window.QueueCloseButton();
    SessionResult r = Run(kOpenBenzeneResults + "4\n0\n0\n");
    ExpectBackAtTheMenus(r);
}

TEST_F(GraphicsSession, EnterTypedInTheWindowEndsTheWaitOfAllOrbitals) {
    window.QueueKey('z');
    window.QueueKey(13);
    SessionResult r = Run(kOpenBenzeneResults + "4\n0\n0\n");
    ExpectBackAtTheMenus(r);
}

TEST_F(GraphicsSession, F12SavesThePictureAsTheUserSeesIt) {
    const fs::path dir = fs::temp_directory_path() / ("orvane-f12-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    window.QueueSaveKey();
    window.QueueKey('+');
    window.QueueSaveKey();
    window.QueueKey(27);
    SessionResult r = Run(kPictureOfOrbital1 + "0\n0\n");
    fs::current_path(previous);
    ExpectBackAtTheMenus(r);
    EXPECT_EQ(window.Title(), "ORVANE - image enregistrée : BENZENE-2.png");
    const auto saved = ReadPngFile(dir / "BENZENE-1.png");
    const auto golden = ReadPngFile(GoldenPath("benzene-orbital-1.png"));
    ASSERT_TRUE(saved && golden);
    EXPECT_EQ(saved->indices, golden->indices) << "the picture at scale 20";
    EXPECT_EQ(saved->palette, golden->palette);
    const auto zoomed = ReadPngFile(dir / "BENZENE-2.png");
    ASSERT_TRUE(zoomed);
    EXPECT_TRUE(std::equal(zoomed->indices.begin(), zoomed->indices.end(), frame.Pixels().begin())) << "the picture at scale 30";
    fs::remove_all(dir);
}

// F11 in the window shows the level diagram in place of the picture, and
// again brings the picture back; the program never sees the key, and F12
// saves what is shown.
TEST_F(GraphicsSession, F11ShowsTheLevelDiagram) {
    const fs::path dir = fs::temp_directory_path() / ("orvane-diagram-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    window.QueueDiagramKey();
    window.QueueSaveKey();
    window.QueueKey(27);
    SessionResult r = Run(kPictureOfOrbital1 + "0\n0\n");
    fs::current_path(previous);
    ExpectBackAtTheMenus(r);
    const auto diagram = ReadPngFile(GoldenPath("benzene-levels.png"));
    const auto saved = ReadPngFile(dir / "BENZENE-1.png");
    ASSERT_TRUE(diagram && saved);
    EXPECT_EQ(saved->indices, diagram->indices) << "F12 saved the diagram shown";
    EXPECT_TRUE(std::equal(diagram->indices.begin(), diagram->indices.end(), window.PresentedPixels().begin()));
    ExpectScreenIsGolden(frame, "benzene-orbital-1.png");  // the picture itself untouched
    fs::remove_all(dir);

    // Twice: the picture again; in the all-orbitals view too.
    window.QueueDiagramKey();
    window.QueueDiagramKey();
    r = Run(kOpenBenzeneResults + "4\n\n0\n0\n");
    ExpectBackAtTheMenus(r);
    ExpectScreenIsGolden(frame, "benzene-all-orbitals.png");
    EXPECT_TRUE(std::equal(window.PresentedPixels().begin(), window.PresentedPixels().end(), frame.Pixels().begin()));
}

TEST_F(GraphicsSession, PicturesAgainAndAgainInOneRun) {
    std::string script = kOpenBenzeneResults;
    for (int i = 0; i < 3; ++i) script += "3\n1\n+\x1b" "4\n\n";
    SessionResult r = Run(script + "3\n2\n\x1b" "0\n0\n");
    ExpectBackAtTheMenus(r);
}

TEST_F(GraphicsSession, TheEndOfInputWhilePicturesAreOpenEndsTheRun) {
    for (const std::string& script : {kPictureOfOrbital1 + "++", kOpenBenzeneResults + "4\n"}) {
        SessionResult r = Run(script);
        EXPECT_EQ(r.exitCode, 0);
    }
    SessionResult r = Run(kPictureOfOrbital1 + "\x1b" "0\n0\n");
    ExpectBackAtTheMenus(r);
}

TEST_F(GraphicsSession, WithoutADisplayThePicturesSaySoAndWaitForEnter) {
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    Framebuffer shown;
    WindowPresentation real(shown);
    SessionResult r = RunSession(kPictureOfOrbital1 + "\n4\n\n0\n0\n", real);
    ExpectBackAtTheMenus(r);
    int messages = 0;
    for (const auto& screen : r.screens) {
        for (std::size_t i = 0; i + 1 < screen.size(); ++i) {
            if (screen[i + 1] != "Impossible d'ouvrir l'écran graphique.") continue;
            ++messages;
            EXPECT_TRUE(screen[i] == "        Votre choix : 4" || screen[i].find("(entre 1 et 6) : 1") != std::string::npos) << screen[i];
        }
    }
    EXPECT_EQ(messages, 2) << "once for each picture, each waiting for Enter";
}

}  // namespace

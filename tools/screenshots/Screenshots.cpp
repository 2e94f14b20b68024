// Pictures of the program for the user guide, made by the program itself:
// sessions run in-process on the headless screen, each text screen the
// program waits on drawn with its own font, the graphics screen as it is.
//   orvane-screenshots DIRECTORY
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "graphics/Graph.h"
#include "graphics/Png.h"
#include "graphics/Presentation.h"
#include "platform/Console.h"
#include "platform/Devices.h"
#include "shell/Program.h"

namespace {

void Write(const Framebuffer& screen, const std::filesystem::path& path, int height) {
    const auto png = EncodePng(screen.Pixels().first(static_cast<std::size_t>(kScreenWidth) * static_cast<std::size_t>(height)), kScreenWidth, height, EgaPalette());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::printf("%s\n", path.string().c_str());
}

// A text screen as a text mode shows it: 80 x 25 cells of 8 x 16 pixels.
void DrawText(Framebuffer& picture, const Screen& screen) {
    picture.InitGraph();
    picture.SetColor(7);
    picture.SetTextJustify(kLeftText, kTopText);
    for (int row = 1; row <= Screen::kRows; ++row) picture.OutTextXY(0, (row - 1) * 16 + 4, screen.Row(row));
}

// Calls `shot` with the number of each wait for input.
class Camera : public PipeDevice {
public:
    Camera(std::string input, std::function<void(int, const Screen&)> shot) : PipeDevice(std::move(input), sink_), shot_(std::move(shot)) {}
    void Show(const Screen& screen) override { shot_(++waits_, screen); }

private:
    std::ostringstream sink_;
    std::function<void(int, const Screen&)> shot_;
    int waits_ = 0;
};

void Session(Presentation& presentation, const std::string& input, const std::function<void(int, const Screen&)>& shot) {
    Camera camera(input, shot);
    Console console(camera);
    RunProgram(console, presentation);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-screenshots DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto text = std::make_unique<Framebuffer>();
    const auto graphics = std::make_unique<Framebuffer>();
    HeadlessPresentation presentation(*graphics);
    // Title, main menu with benzene, the diagonalisation, the energy list.
    Session(presentation, "\n4\n3\n\n9\n1\n\n0\n0\n", [&](int wait, const Screen& screen) {
        const char* names[] = {nullptr, "title", nullptr, "main-menu", "diagonalisation", "results-menu", "energies"};
        if (wait < 7 && names[wait] != nullptr) {
            DrawText(*text, screen);
            Write(*text, dir / (std::string(names[wait]) + ".png"), 400);
        }
    });
    // Naphthalene's lowest orbital and all its orbitals.
    int pictures = 0;
    Session(presentation, "\n1\nNAPHTALENE\n3\n\n9\n3\n1\n\x1b" "4\n\n0\n0\n", [&](int, const Screen&) {
        if (!presentation.IsOpen()) return;
        Write(*graphics, dir / (++pictures == 1 ? "naphthalene-orbital-1.png" : "naphthalene-all-orbitals.png"), kScreenHeight);
    });
    return 0;
}

#include "shell/TitleScreen.h"

#include <array>
#include <string>
#include <string_view>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "common/Real.h"
#include "platform/Console.h"

inline namespace ORVANE_EDITION {

namespace {

// Five rows of the word in 5 x 5 block letters, '#' for a block.
constexpr std::array<std::array<std::string_view, 6>, 5> kBanner = {{
    {" ### ", "#### ", "#   #", " ### ", "#   #", "#####"},
    {"#   #", "#   #", "#   #", "#   #", "##  #", "#    "},
    {"#   #", "#### ", "#   #", "#####", "# # #", "#### "},
    {"#   #", "#  # ", " # # ", "#   #", "#  ##", "#    "},
    {" ### ", "#   #", "  #  ", "#   #", "#   #", "#####"},
}};

constexpr char kBlock = '\xB2';

// The title lines are kept as the edition's reals holding character codes:
// the values are truncated to integers when written.
template <std::size_t Length, std::size_t N>
std::array<Real, Length> CodesOf(const cp437::Cp437Text<N>& text) {
    std::array<Real, Length> codes{};
    for (std::size_t i = 0; i < Length && i < text.size; ++i) codes[i] = Real(static_cast<int>(static_cast<unsigned char>(text.bytes[i])));
    return codes;
}

template <std::size_t Length>
void WriteCodes(Console& console, const std::array<Real, Length>& codes) {
    for (const Real& code : codes) console.WriteChar(static_cast<char>(TruncToInteger(code)));
}

void WriteBlanks(Console& console, int count) { console.Write(std::string(static_cast<std::size_t>(count), ' ')); }

}  // namespace

void ShowTitleScreen(Console& console) {
    static_assert(cp437::kConverted<"Méthode de Hückel (HMO)">.size == 23);
    static_assert(cp437::kConverted<"Orbitales π">.size == 11);
    static_assert(cp437::kConverted<"Calcul des électrons π">.size == 22);
    static_assert(cp437::kConverted<"Appuyez sur une touche">.size == 22);
    static const auto lineA = CodesOf<23>(cp437::kConverted<"Méthode de Hückel (HMO)">);
    static const auto lineB = CodesOf<11>(cp437::kConverted<"Orbitales π">);
    static const auto lineC = CodesOf<22>(cp437::kConverted<"Calcul des électrons π">);
    static const auto lineD = CodesOf<22>(cp437::kConverted<"Appuyez sur une touche">);

    for (int row = 1; row <= 4; ++row) console.WriteLn();
    for (std::size_t row = 0; row < kBanner.size(); ++row) {
        std::string text(20, ' ');
        for (std::size_t letter = 0; letter < kBanner[row].size(); ++letter) {
            if (letter > 0) text += "  ";
            for (char cell : kBanner[row][letter]) text += cell == '#' ? kBlock : ' ';
        }
        text.erase(text.find_last_not_of(' ') + 1);
        console.Write(text);
        if (row == 4) console.Write(Edition::kBannerVersion);
        console.WriteLn();
    }
    for (int row = 10; row <= 13; ++row) console.WriteLn();
    WriteBlanks(console, 39);
    WriteCodes(console, lineA);
    console.WriteLn();
    WriteBlanks(console, 45);
    WriteCodes(console, lineB);
    console.WriteLn();
    console.WriteLn();
    WriteBlanks(console, 39);
    WriteCodes(console, lineC);
    console.WriteLn();
    for (int row = 18; row <= 21; ++row) console.WriteLn();
    WriteBlanks(console, 10);
    WriteCodes(console, lineD);
    console.WriteLn();
    (void)console.ReadKey();
}

}  // inline namespace ORVANE_EDITION

// Whole sessions of the program driven by scripted input, both editions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Real.h"
#include "platform/Memory.h"
#include "shell/Program.h"
#include "support/ScriptedConsole.h"
#include "support/ScriptedPresentation.h"
#include "support/Session.h"

namespace {

using Rows = std::vector<std::string>;

// The glyph takes several bytes in UTF-8, so it is a string; a char could not hold it.
const std::string kB = "▓";

// Patterns use one ASCII character per screen cell, so the letters line up in the source. Each "#"
// grows into the multi-byte block and anything else becomes a blank.
std::string Blocks(const std::string& pattern) {
    std::string out;
    for (char c : pattern) out += c == '#' ? kB : std::string(" ");
    return out;
}

// Rows are listed from the top of the screen: 4 empty, 5 of block letters, 4 empty, which puts
// "Méthode de Hückel" on row 14 and the key prompt on row 22.
Rows ExpectedTitle() {
    const std::string indent(20, ' ');
    Rows rows(4, "");
    rows.push_back(indent + Blocks(" ###   ####   #   #   ###   #   #  #####"));
    rows.push_back(indent + Blocks("#   #  #   #  #   #  #   #  ##  #  #"));
    rows.push_back(indent + Blocks("#   #  ####   #   #  #####  # # #  ####"));
    rows.push_back(indent + Blocks("#   #  #  #    # #   #   #  #  ##  #"));
    rows.push_back(indent + Blocks(" ###   #   #    #    #   #  #   #  #####") + (kSoftEdition ? "" : "  ver 1.11"));
    for (int i = 0; i < 4; ++i) rows.push_back("");
    rows.push_back(std::string(39, ' ') + "Méthode de Hückel (HMO)");
    rows.push_back(std::string(45, ' ') + "Orbitales π");
    rows.push_back("");
    rows.push_back(std::string(39, ' ') + "Calcul des électrons π");
    for (int i = 0; i < 4; ++i) rows.push_back("");
    rows.push_back(std::string(10, ' ') + "Appuyez sur une touche");
    return rows;
}

struct MenuState {
    std::string name;
    bool atoms = false;
    bool computed = false;
};

// A hidden item leaves no gap: the rows below it move up. The prompt must stay the last row,
// because WithMessage appends to it.
Rows ExpectedMenu(const MenuState& s, const std::string& typed = "") {
    Rows rows;
    // Without a name the row is still there but empty, so the items start on row 4 either way.
    rows.push_back(s.name.empty() ? "" : std::string(38, ' ') + s.name);
    rows.push_back("");
    rows.push_back("");
    rows.push_back("             1 - Charger une molécule");
    if (s.atoms && !s.name.empty())
        rows.push_back(kSoftEdition ? "             2 - Sauvegarder" : "             2 - Sauvegarder la molécule");
    if (s.atoms && !s.computed) rows.push_back("             3 - Diagonaliser");
    rows.push_back("             4 - Benzène");
    if (!s.computed) rows.push_back("             5 - Editer les constantes de couplage");
    rows.push_back("             6 - Editer en ligne une molécule");
    rows.push_back("             7 - Remettre à zéro une molécule");
    rows.push_back("             8 - Editer graphiquement une molécule");
    if (s.computed) rows.push_back("             9 - Exploiter les résultats");
    rows.push_back("             0 - FIN");
    rows.push_back("");
    rows.push_back("");
    // The blank before the typed text is added only with the text; the expected row of a waiting
    // prompt ends at the colon.
    rows.push_back("      Votre choix :" + (typed.empty() ? "" : " " + typed));
    return rows;
}

// Works on its own copy of the menu. The typed text has to be added first, while the prompt is
// still the last row; the message then goes below it.
Rows WithMessage(Rows rows, const std::string& typed, const std::string& message) {
    rows.back() += " " + typed;
    rows.push_back(message);
    return rows;
}

const MenuState kEmpty{};
const MenuState kBenzene{"BENZENE", true, false};

TEST(MainMenu, TitleScreenThenMenu) {
    SessionResult r = RunSession("\n0\n");
    // Stops the test here if screens are missing, before the indexing below could run past the
    // end.
    ASSERT_GE(r.screens.size(), 2u);
    EXPECT_EQ(r.screens[0], ExpectedTitle());
    EXPECT_EQ(r.screens[1], ExpectedMenu(kEmpty));
    EXPECT_EQ(r.screens.back(), ExpectedMenu(kEmpty, "0"));
    EXPECT_EQ(r.exitCode, 0);
}

TEST(MainMenu, TheAcceptanceSession) {
    // 4, 7, 3 (refused, Enter), 9 (refused, Enter), 4, 0
    SessionResult r = RunSession("\n4\n7\n3\n\n9\n\n4\n0\n");
    // Nine lines of input give ten screens: one as each line is awaited, and the final one, where
    // the "0" still stands after the prompt.
    const std::vector<Rows> expected = {
        ExpectedTitle(),
        ExpectedMenu(kEmpty),
        ExpectedMenu(kBenzene),
        ExpectedMenu(kEmpty),
        WithMessage(ExpectedMenu(kEmpty), "3", "Pas de molécule définie ou déjà calculée"),
        ExpectedMenu(kEmpty),
        WithMessage(ExpectedMenu(kEmpty), "9", "Molécule non-calculée ."),
        ExpectedMenu(kEmpty),
        ExpectedMenu(kBenzene),
        ExpectedMenu(kBenzene, "0"),
    };
    // Comparing the whole list also catches a screen too many or one out of order.
    EXPECT_EQ(r.screens, expected);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.record.find("\a"), std::string::npos);
}

TEST(MainMenu, AChoiceIsTheFirstCharacterOfTheLine) {
    // "4abc" builds benzene, "x" and an empty line only redraw, "5" on an
    // uncomputed molecule opens the coupling-constant editor.
    SessionResult r = RunSession("\n4abc\nx\n\n0\n");
    ASSERT_GE(r.screens.size(), 4u);
    EXPECT_EQ(r.screens[2], ExpectedMenu(kBenzene));
    // Index 3 directly follows the first benzene menu: the test counts on "x" and the empty line
    // adding no entry, since they redraw the same screen.
    EXPECT_EQ(r.screens[3], ExpectedMenu(kBenzene, "0"));
    EXPECT_EQ(r.exitCode, 0);
}

TEST(MainMenu, ResetForgetsTheMoleculeAndItsName) {
    SessionResult r = RunSession("\n4\n7\n0\n");
    EXPECT_EQ(r.screens.back(), ExpectedMenu(kEmpty, "0"));
}

TEST(MainMenu, EndOfInputAtEveryPromptEndsCleanly) {
    const std::string script = "\n4\n7\n3\n\n9\n\n4\nq\n0\n";
    // The bound is inclusive, so the run goes from no input at all to the full script. Some cuts
    // fall inside a line: 2 leaves "4" without its line end.
    for (std::size_t cut = 0; cut <= script.size(); ++cut) {
        SessionResult r = RunSession(script.substr(0, cut));
        EXPECT_EQ(r.exitCode, 0) << "cut at " << cut;
        EXPECT_FALSE(r.screens.empty());
    }
}

TEST(MainMenu, GarbageInputNeverLeavesTheMenu) {
    // One line holds bytes that are not valid UTF-8 and one is 5000 characters long. No line
    // starts with "4", so the menu must still be the empty one at the end.
    SessionResult r = RunSession("\nzz\n\xff\xfe\n" + std::string(5000, '7') + "\n€€\n0\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.screens.back(), ExpectedMenu(kEmpty, "0"));
}

}  // namespace

namespace {

TEST(Start, WithoutACoprocessorOrvaneRefusesToStart) {
    ScriptedConsole s("\n0\n");
    const auto display = std::make_unique<ScriptedDisplay>();
    const int code = RunProgram(s.console, display->presentation, std::nullopt, false);
    if (kSoftEdition) {
        EXPECT_EQ(code, 0);  // the software arithmetic needs none
        // Row 13 is the prompt of the empty menu: the name row, 2 blanks, 7 items and 2 blanks
        // come before it.
        EXPECT_NE(s.Row(13).find("Votre choix"), std::string::npos);
    } else {
        EXPECT_EQ(code, 255);
        EXPECT_EQ(s.Row(1), "Numeric co-processor required");
        EXPECT_EQ(s.Row(2), "");
    }
}

TEST(End, MemoryNotGivenBackIsReported) {
    ScriptedConsole s("\n");
    // Equal figures come first: this call must leave the only Enter of the script for the next
    // one.
    ReportMemoryDifference(s.console, 1000, 1000);
    EXPECT_EQ(s.Row(1), "");
    EXPECT_EQ(s.output.str(), "");  // nothing shown, nothing waited for
    // The two figures are shown as they are, one per row, not their difference of 1032.
    ReportMemoryDifference(s.console, 629130904, 629129872);
    EXPECT_EQ(s.Row(1), "629130904");
    EXPECT_EQ(s.Row(2), "629129872");
    EXPECT_EQ(s.console.GetScreen().CursorRow(), 4);  // after the wait for Enter
}

}  // namespace

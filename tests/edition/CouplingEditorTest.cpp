// The coupling-constant editor (main-menu choice 5): its listing, its choices
// and what they leave in the table.
#include <sstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "coupling/CouplingEditor.h"
#include "coupling/CouplingTable.h"
#include "platform/Console.h"
#include "platform/Devices.h"

namespace {

using namespace filetest;

const Rows kMenu = {
    "                            1 - Ajouter un atome",
    "                            2 - Ajouter une liaison",
    "                            3 - Supprimer un atome",
    "                            4 - Supprimer une liaison",
    "                            5 - Prendre les valeurs usuelles",
    "                            6 - Remettre à zéro",
    "                            0 - Retour au MENU",
};
const std::string kPrompt = "                        Votre choix :";
const std::string kCarbon = " 0: C     α       1e";
const std::string kCarbonBond = "C    ═   C    1.00β";

const Rows kUsualAtoms = {
    " 1: N1    α+0.50β 1e", " 2: N2    α+1.50β 2e", " 3: O1    α+1.00β 1e", " 4: O2    α+2.00β 2e",
    " 5: F     α+3.00β 2e", " 6: CL    α+2.00β 2e", " 7: BR    α+1.50β 2e", " 8: ME    α+2.00β 2e",
};
const Rows kUsualBonds = {
    "C    ═   N1   1.00β", "C    ═   N2   0.80β", "C    ═   O1   1.00β", "C    ═   O2   0.80β", "C    ═   F    0.70β",
    "C    ═   CL   0.40β", "C    ═   BR   0.30β", "C    ═   ME   0.70β",
    // Edition 1.11 only.
    "N1   ═   N1   1.09β", "N1   ═   N2   0.99β", "N1   ═   O1   1.14β", "N1   ═   O2   0.80β", "N1   ═   F    0.65β",
    "N1   ═   CL   1.09β", "N2   ═   O1   0.90β",
};
const std::size_t kUsualBondCount = kSoftEdition ? 8 : 15;

// `text` followed by blanks up to `columns` screen columns.
std::string Pad(const std::string& text, std::size_t columns) {
    const std::size_t width = cp437::FromUtf8(text).size();
    return width >= columns ? text : text + std::string(columns - width, ' ');
}

// The editor's screen: atom rows below the carbon line, bond rows i at
// column 23 + 22 (i div 15), row 1 + i mod 15, then the menu.
Rows ExpectedScreen(const Rows& atoms, const Rows& bonds) {
    Rows cells(15);
    cells[0] = kCarbon;
    for (std::size_t i = 0; i < atoms.size(); ++i) cells[i + 1] = atoms[i];
    std::vector<Rows> columns(2, Rows(15));
    columns[0][0] = kCarbonBond;
    for (std::size_t i = 1; i <= bonds.size(); ++i) columns[i / 15][i % 15] = bonds[i - 1];
    Rows screen;
    for (std::size_t r = 0; r < 15; ++r) {
        std::string row = cells[r];
        if (!columns[0][r].empty() || !columns[1][r].empty()) row = Pad(row, 22) + columns[0][r];
        if (!columns[1][r].empty()) row = Pad(row, 44) + columns[1][r];
        screen.push_back(row);
    }
    screen.insert(screen.end(), kMenu.begin(), kMenu.end());
    screen.push_back(kPrompt);
    return screen;
}

Rows UsualScreen() { return ExpectedScreen(kUsualAtoms, Rows(kUsualBonds.begin(), kUsualBonds.begin() + static_cast<std::ptrdiff_t>(kUsualBondCount))); }

bool IsEditorScreen(const Rows& screen) { return !screen.empty() && screen.back() == kPrompt && RowWith(screen, "0 - Retour au MENU") != 0; }

// Every screen of the editor waiting for a choice, in order.
std::vector<Rows> EditorScreens(const SessionResult& r) {
    std::vector<Rows> found;
    for (const Rows& screen : r.screens)
        if (IsEditorScreen(screen)) found.push_back(screen);
    return found;
}

// Into the editor from the main menu, the lines, then out of both.
SessionResult Edit(std::initializer_list<std::string> lines) {
    std::string script = Typed({"", "5"});
    for (const std::string& line : lines) script += line + "\n";
    return RunSession(script + Typed({"0", "0"}));
}

// The editor run on its own table: what it shows and leaves.
struct DirectRun {
    explicit DirectRun(CouplingTable& table, const std::string& input) {
        std::ostringstream output;
        PipeDevice device(input, output);
        Console console(device);
        try {
            Edit(table, console);
        } catch (const EndOfInput&) {
            ADD_FAILURE() << "the editor was still asking";
        }
        console.Finish();
        screens = SplitRecord(output.str());
    }
    std::vector<Rows> screens;
};

TEST(CouplingEditor, TheUsualListing) {
    SessionResult r = Edit({});
    const std::vector<Rows> screens = EditorScreens(r);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], UsualScreen());
    EXPECT_EQ(r.exitCode, 0);
}

TEST(CouplingEditor, EmptyingLeavesTheBuiltInLinesAndReloadingRestores) {
    // Empty, then reload; an extra row, then reload.
    SessionResult r = Edit({"6", "5", "1", "xx", "1", "1", "5"});
    const std::vector<Rows> screens = EditorScreens(r);
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_EQ(screens[1], ExpectedScreen({}, {}));
    EXPECT_EQ(RowOf(screens[1], 1), kCarbon + "  " + kCarbonBond);
    EXPECT_EQ(screens[2], UsualScreen());
    EXPECT_EQ(Columns(RowOf(screens[3], 10), 1, 20), " 9: XX    α+1.00β 1e");
    EXPECT_EQ(screens[4], UsualScreen());
}

TEST(CouplingEditor, AddingAnAtomType) {
    SessionResult r = Edit({"1", "cl", "2.5", "2", "1", "", "-1.5", "0", "1", "azotes", "10", "12"});
    const std::vector<Rows> screens = EditorScreens(r);
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(Columns(RowOf(screens[1], 10), 1, 20), " 9: CL    α+2.50β 2e");
    EXPECT_EQ(Columns(RowOf(screens[2], 11), 1, 21), "10:       α+-1.50β 0e");  // an empty name is five blanks
    // A wider row runs on into the bond column, as it stands.
    EXPECT_EQ(Columns(RowOf(screens[3], 12), 1, 22), "11: AZOTE α+10.00β 12e");
    // The prompts, one below the other under the menu.
    const Rows* asking = ScreenWith(r, "Nombre d'électrons π :");
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(Rows(asking->end() - 4, asking->end()),
              (Rows{kPrompt + " 1", "Nom (5 lettres maximum) : cl", "Energie (α+Xβ) : 2.5", "Nombre d'électrons π :"}));
}

TEST(CouplingEditor, TheNewAtomTypeIsListedButTheFirstRowStillCounts) {
    CouplingTable table;
    table.LoadUsualValues();
    DirectRun run(table, Typed({"1", "cl", "2.5", "2", "1", "c", "7", "3", "0"}));
    ASSERT_EQ(table.AtomTypeCount(), 10);
    EXPECT_EQ(table.AtomTypeAt(9).Name, "CL   ");
    EXPECT_EQ(Wide(table.AtomTypeAt(9).H), 2.5L);
    EXPECT_EQ(table.AtomTypeAt(10).Name, "C    ");
    EXPECT_EQ(Wide(table.AtomEnergy("CL   ").value()), 2.0L);
    EXPECT_EQ(Wide(table.AtomEnergy("C    ").value()), 0.0L);  // carbon is built in
    EXPECT_EQ(table.PiElectrons("C    "), 1);
}

TEST(CouplingEditor, AWrongNumberIsAskedAgain) {
    CouplingTable table;
    DirectRun run(table, Typed({"1", "n1", "abc", "", "0,5", "0.75", "x", "1", "0"}));
    ASSERT_EQ(table.AtomTypeCount(), 1);
    EXPECT_EQ(Wide(table.AtomTypeAt(1).H), 0.75L);
    EXPECT_EQ(table.AtomTypeAt(1).Electrons, 1);
}

// Constants beyond 1000 in magnitude would overflow the rotations: they are
// refused where they are typed and asked again.
TEST(CouplingEditor, ConstantsBeyondTheRangeAreAskedAgain) {
    const std::string refusal = "Valeur hors des bornes (de -1000 à 1000), recommencez :";
    for (const char* huge : {"1e20", "1e35", "1000.5", "-1001", "1e38"}) {
        SCOPED_TRACE(huge);
        CouplingTable table;
        table.LoadUsualValues();
        DirectRun run(table, Typed({"1", "x", huge, "1000", "1", "2", "9", "0", huge, "0.00002", "0"}));
        ASSERT_EQ(table.AtomTypeCount(), 9);
        EXPECT_EQ(Wide(table.AtomTypeAt(9).H), 1000.0L);
        ASSERT_EQ(table.BondTypeCount(), static_cast<int>(kUsualBondCount) + 1);
        EXPECT_EQ(table.BondTypeAt(table.BondTypeCount()).Name2, "X    ");
        EXPECT_EQ(Wide(table.BondTypeAt(table.BondTypeCount()).K), Wide(RealConstant("0.00002")));
        int refusals = 0;
        for (const Rows& screen : run.screens)
            for (const std::string& row : screen)
                if (row.rfind(refusal, 0) == 0) ++refusals;
        EXPECT_GE(refusals, 2);
    }
    // The bounds themselves are accepted.
    CouplingTable table;
    DirectRun run(table, Typed({"1", "y", "-1000", "1", "2", "0", "1", "1000", "0"}));
    ASSERT_EQ(table.AtomTypeCount(), 1);
    EXPECT_EQ(Wide(table.AtomTypeAt(1).H), -1000.0L);
    EXPECT_EQ(Wide(table.BondTypeAt(1).K), 1000.0L);
}

// Bond rows by atom number, as listed: carbon, number 0, always first.
TEST(CouplingEditor, AddingABondType) {
    struct Case {
        const char* a1;
        const char* a2;
        const char* row;
    };
    const Case cases[] = {
        {"3", "0", "C    ═   O1   2.25β"},
        {"0", "3", "C    ═   O1   2.25β"},
        {"2", "5", "N2   ═   F    2.25β"},
        {"5", "2", "F    ═   N2   2.25β"},
        {"0", "0", "C    ═   C    2.25β"},
        {"8", "8", "ME   ═   ME   2.25β"},
    };
    const std::size_t i = kUsualBondCount + 1;  // where the new row goes
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a1) + " " + c.a2);
        SessionResult r = Edit({"2", c.a1, c.a2, "2.25"});
        const std::vector<Rows> screens = EditorScreens(r);
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_EQ(Columns(RowOf(screens[1], static_cast<int>(1 + i % 15)), static_cast<int>(23 + 22 * (i / 15))), c.row);
        const Rows* asking = ScreenWith(r, "Energie de résonnance (en β) :");
        ASSERT_NE(asking, nullptr);
        EXPECT_EQ(Rows(asking->end() - 3, asking->end()),
                  (Rows{std::string("1° atome (numéro) : ") + c.a1, std::string("2° atome (numéro) : ") + c.a2, "Energie de résonnance (en β) :"}));
    }
}

TEST(CouplingEditor, ACarbonCarbonRowIsListedAndNeverTakesEffect) {
    CouplingTable table;
    table.LoadUsualValues();
    DirectRun run(table, Typed({"2", "0", "0", "5", "0"}));
    ASSERT_EQ(table.BondTypeCount(), static_cast<int>(kUsualBondCount) + 1);
    EXPECT_EQ(table.BondTypeAt(table.BondTypeCount()).Name1, "C    ");
    EXPECT_EQ(table.BondTypeAt(table.BondTypeCount()).Name2, "C    ");
    EXPECT_EQ(Wide(table.BondEnergy("C    ", "C    ").value()), 1.0L);
}

TEST(CouplingEditor, AtomNumbersThatListNothingAreRefused) {
    for (const auto& [a1, a2] : {std::pair{"-1", "1"}, std::pair{"9", "1"}, std::pair{"1", "9"}, std::pair{"0", "-32768"}, std::pair{"100", "100"}}) {
        SCOPED_TRACE(std::string(a1) + " " + a2);
        CouplingTable table;
        table.LoadUsualValues();
        DirectRun run(table, Typed({"2", a1, a2, "", "0"}));
        EXPECT_EQ(table.BondTypeCount(), static_cast<int>(kUsualBondCount));
        std::size_t refused = run.screens.size();
        for (std::size_t s = 0; s < run.screens.size(); ++s)
            if (run.screens[s].back() == "Ca n'existe pas.") refused = s;
        ASSERT_LT(refused, run.screens.size());
        const Rows& screen = run.screens[refused];
        EXPECT_EQ(screen[screen.size() - 2], std::string("2° atome (numéro) : ") + a2);
        // Nothing asked for k, the listing as it was.
        ASSERT_LT(refused + 1, run.screens.size());
        EXPECT_EQ(run.screens[refused + 1], UsualScreen());
    }
}

TEST(CouplingEditor, RemovingRowsIsNotAvailable) {
    for (const char* choice : {"3", "4"}) {
        SessionResult r = Edit({choice, ""});
        const std::vector<Rows> screens = EditorScreens(r);
        ASSERT_EQ(screens.size(), 2u) << choice;
        EXPECT_EQ(screens[1], UsualScreen());
        const Rows* message = ScreenWith(r, "Non-définie actuellement");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(Rows(message->end() - 2, message->end()), (Rows{kPrompt + " " + choice, "Non-définie actuellement"}));
    }
}

TEST(CouplingEditor, TheChoiceIsTheFirstCharacter) {
    // 15 is choice 1; x, an empty line and 7 only draw the same screen again
    // (which the record shows once).
    SessionResult r = Edit({"15", "n9", "1", "1", "x", "", "7"});
    const std::vector<Rows> screens = EditorScreens(r);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(Columns(RowOf(screens[1], 10), 1, 20), " 9: N9    α+1.00β 1e");
    EXPECT_EQ(ScreenWith(r, "Nom (5 lettres maximum) : x"), nullptr);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(CouplingEditor, EditsLastForTheRestOfTheRun) {
    // Emptied, back to the main menu, and still empty on the next visit.
    SessionResult r = RunSession(Typed({"", "5", "6", "0", "5", "0", "0"}));
    const std::vector<Rows> screens = EditorScreens(r);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[2], ExpectedScreen({}, {}));
    EXPECT_EQ(r.screens.back().back(), "      Votre choix : 0");
}

// ---- More rows than the screen holds

// Rows numbered from the usual ones on: atom types T1, T2, ... and bond types
// carbon with N1 whose k tells them apart.
void AddRows(CouplingTable& table, int atoms, int bonds) {
    for (int i = 1; i <= atoms; ++i) table.AddAtomType(Pad("T" + std::to_string(i), 5), RealConstant("1.5"), 1);
    for (int i = 1; i <= bonds; ++i) table.AddBondType("C    ", "N1   ", RealConstant(std::to_string(i) + ".0"));
}

std::string AtomRow(int i, int t) { return (i < 10 ? " " : "") + std::to_string(i) + ": T" + std::to_string(t) + (t < 10 ? "   " : "  ") + " α+1.50β 1e"; }
std::string BondRow(int k) { return "C    ═   N1   " + std::to_string(k) + ".00β"; }
std::size_t Width(const std::string& text) { return cp437::FromUtf8(text).size(); }

// However many rows the table holds, a turn draws one screen and reads one
// choice: rows that run past column 80 are cut there, rows beyond the screen's
// room are not drawn.
TEST(CouplingEditor, ALargeTableIsDrawnOnOneScreenCutAtTheRightEdge) {
    for (const int bondTypes : {29, 30, 44, 45, 75}) {
        SCOPED_TRACE(std::to_string(bondTypes) + " bond types");
        CouplingTable table;
        table.LoadUsualValues();
        AddRows(table, 32, bondTypes - static_cast<int>(kUsualBondCount));  // 40 atom types
        const int firstAddedBond = static_cast<int>(kUsualBondCount) + 1;
        DirectRun run(table, Typed({"0"}));
        ASSERT_EQ(run.screens.size(), 2u) << "one screen, then the 0 typed";
        const Rows& menu = run.screens[0];
        ASSERT_TRUE(IsEditorScreen(menu));
        ASSERT_EQ(menu.size(), 23u);
        EXPECT_EQ(Rows(menu.begin() + 15, menu.begin() + 22), kMenu);
        // Atom rows 1 to 14 only, on rows 2 to 15.
        EXPECT_EQ(Columns(menu[14], 1, 21), AtomRow(14, 6) + " ");
        for (const std::string& row : menu) EXPECT_EQ(row.find("T7 "), std::string::npos) << "atom row 15 drawn: " << row;
        for (int i = firstAddedBond; i <= std::min(bondTypes, 44); ++i) {
            const std::string row = BondRow(i - firstAddedBond + 1);
            const int column = 23 + 22 * (i / 15);
            const std::string& screenRow = menu[static_cast<std::size_t>(i % 15)];
            if (column + static_cast<int>(Width(row)) - 1 <= 80) {
                EXPECT_EQ(Columns(screenRow, column, Width(row)), row) << "bond " << i;
            } else {
                // Cut at column 80: 14 of its characters (the row's trailing
                // blanks are not kept), nothing wrapped.
                EXPECT_EQ(Columns(screenRow, column), "C    ═   N1") << "bond " << i;
            }
        }
        for (const std::string& row : menu) EXPECT_LE(Width(row), 80u) << row;
        // Row 1 holds the carbon line, the carbon-carbon bond, bond 15 and bond
        // 30 (when there is one), cut: nothing of a 45th bond shows anywhere.
        const std::string row45 = BondRow(45 - firstAddedBond + 1);
        for (const std::string& row : menu) EXPECT_EQ(row.find(Columns(row45, 15)), std::string::npos) << row;
    }
}

// The session that a page used to put out of step: bond types added in the
// editor until there are 30, then 0 and 0 leave the editor and the program.
TEST(CouplingEditor, EachTurnReadsOneChoiceWithThirtyBondTypes) {
    std::string script = Typed({"", "5"});
    for (std::size_t i = kUsualBondCount; i < 30; ++i) script += Typed({"2", "1", "0", "0.5"});
    const SessionResult r = RunSession(script + Typed({"0", "0"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.FirstScreenWith("Appuyez sur Entrée pour la suite"), nullptr);
    const std::vector<Rows> screens = EditorScreens(r);
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(Columns(screens.back()[0], 67), "C    ═   N1");
    // The program ended after the second 0, on the main menu's choice.
    EXPECT_EQ(r.FinalRow(4), "             1 - Charger une molécule");
    EXPECT_EQ(r.FinalRow(13), "      Votre choix : 0");
}

}  // namespace

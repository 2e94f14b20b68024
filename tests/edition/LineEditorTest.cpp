// The line editor (main-menu choice 6) as the user sees it: the molecule's
// screen after every action, the prompts, the checks and their messages.
#include <string>
#include <vector>

#include "FileTestSupport.h"

namespace {

using namespace filetest;

const Rows kMenu = {
    "                     1 - Changer le NOM",
    "                     2 - Supprimer un atome",
    "                     3 - Créer un atome",
    "                     4 - Supprimer une liaison",
    "                     5 - Créer une liaison",
    "                     6 - Sauvegarder",
    "                     0 - Retour au MENU",
};

// Typing of choice 3 creating the atoms, type and coordinates each, then the
// empty type that ends the repetition.
std::vector<std::string> CreateAtoms(const std::vector<std::vector<std::string>>& atoms) {
    std::vector<std::string> lines = {"3"};
    for (const auto& atom : atoms) lines.insert(lines.end(), atom.begin(), atom.end());
    lines.push_back("");
    return lines;
}

std::vector<std::string> CarbonChain(int count) {
    std::vector<std::vector<std::string>> atoms;
    for (int i = 1; i <= count; ++i) atoms.push_back({"c", std::to_string(i), std::to_string(-i)});
    return CreateAtoms(atoms);
}

// From the main menu into the editor, the given lines, then out of both.
SessionResult Edit(const std::vector<std::vector<std::string>>& parts, bool benzeneFirst = false) {
    std::string script = Typed({""});
    if (benzeneFirst) script += Typed({"4"});
    script += Typed({"6"});
    for (const auto& part : parts)
        for (const std::string& line : part) script += line + "\n";
    return RunSession(script + Typed({"0", "0"}));
}

// The editor's last screen, waiting for the choice that leaves it.
Rows LastEditorScreen(const SessionResult& r) {
    for (std::size_t s = r.screens.size(); s-- > 0;)
        if (RowWith(r.screens[s], "1 - Changer le NOM") != 0 && r.screens[s].back() == "        Votre choix :") return r.screens[s];
    return {};
}

class LineEditorTest : public InTemporaryDirectory {};

TEST_F(LineEditorTest, Benzene) {
    const Rows screen = LastEditorScreen(Edit({}, true));
    ASSERT_EQ(screen.size(), 22u);
    EXPECT_EQ(screen[0], std::string(18, ' ') + "BENZENE");
    EXPECT_EQ(screen[1], " 1 C    (0.50;0.87)   1═2");
    const char* const bonds[] = {"1═2", "2═3", "3═4", "4═5", "5═6", "6═1"};
    for (int i = 1; i <= 6; ++i) {
        const std::string& row = screen[static_cast<std::size_t>(i)];
        EXPECT_EQ(Columns(row, 1, 9), " " + std::to_string(i) + " C    (") << row;
        EXPECT_EQ(Columns(row, 23), bonds[i - 1]) << row;
    }
    for (int row = 8; row <= 14; ++row) EXPECT_EQ(RowOf(screen, row), "");
    EXPECT_EQ(Rows(screen.begin() + 14, screen.begin() + 21), kMenu);
    EXPECT_EQ(screen[21], "        Votre choix :");
}

TEST_F(LineEditorTest, TypeNamesArePaddedCutAndUpperCased) {
    const Rows screen = LastEditorScreen(Edit({CreateAtoms({{"c", "1", "2"}, {"chlore", "-0.004", "123.456"}, {"n1", "0", "0"}, {"ét", "1", "1"}, {" ", "0", "0"}})}));
    EXPECT_EQ(RowOf(screen, 2), " 1 C    (1.00;2.00)");
    EXPECT_EQ(RowOf(screen, 3), " 2 CHLOR(-0.00;123.46)");
    EXPECT_EQ(RowOf(screen, 4), " 3 N1   (0.00;0.00)");
    EXPECT_EQ(RowOf(screen, 5), " 4 éT   (1.00;1.00)");
    EXPECT_EQ(RowOf(screen, 6), " 5      (0.00;0.00)");
}

TEST_F(LineEditorTest, CreatingAtomsAsksUntilAnEmptyType) {
    SessionResult r = Edit({CreateAtoms({{"c", "abc", "1.5", "2"}})});
    // Each prompt below the menu; a wrong number is asked again.
    const Rows* asking = ScreenWith(r, "Coord Y :");
    ASSERT_NE(asking, nullptr);
    const int row = RowWith(*asking, "        Votre choix : 3");
    ASSERT_NE(row, 0);
    EXPECT_EQ(Rows(asking->begin() + row, asking->end()),
              (Rows{"Nature de l'atome : c", "Coord X : abc", "Nombre incorrect, recommencez : 1.5", "Coord Y :"}));
    EXPECT_EQ(RowOf(LastEditorScreen(r), 2), " 1 C    (1.50;2.00)");
}

TEST_F(LineEditorTest, Renaming) {
    EXPECT_EQ(RowOf(LastEditorScreen(Edit({{"1", "benzène 2"}})), 1), std::string(18, ' ') + "BENZèNE 2");
    // An empty name leaves the molecule without one.
    SessionResult r = Edit({{"1", ""}}, true);
    EXPECT_EQ(RowOf(LastEditorScreen(r), 1), "");
    EXPECT_EQ(r.FinalRow(1), "");
}

// Atoms in columns of 12 rows, 21 apart; bonds in columns of 12 rows, 6
// apart, the first 22 right of the last atom column.
struct Place {
    int number;  // 0 for a bond, all of them (1, 2)
    int column;
    int row;
};

struct Layout {
    int atoms;
    int bonds;
    std::vector<Place> places;
};

// `text` cut or filled with blanks to `columns` screen columns.
std::string Pad(const std::string& text, std::size_t columns) {
    const std::size_t width = cp437::FromUtf8(text).size();
    return width >= columns ? Columns(text, 1, columns) : text + std::string(columns - width, ' ');
}

std::string AtomText(int n) {
    const std::string number = n < 10 ? " " + std::to_string(n) : std::to_string(n);
    return number + " C    (" + std::to_string(n) + ".00;-" + std::to_string(n) + ".00)";
}

TEST_F(LineEditorTest, ColumnsOfAtomsAndBonds) {
    const std::vector<Layout> layouts = {
        {12, 1, {{1, 1, 2}, {12, 1, 13}, {0, 23, 2}}},
        {13, 1, {{12, 1, 13}, {13, 22, 2}, {0, 44, 2}}},  // the thirteenth atom starts a column
        {2, 13, {{2, 1, 3}, {0, 23, 2}, {0, 23, 13}, {0, 29, 2}}},  // and the thirteenth bond
        {25, 1, {{24, 22, 13}, {25, 43, 2}, {0, 65, 2}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.atoms) + " atoms, " + std::to_string(layout.bonds) + " bonds");
        std::vector<std::string> bonds = {"5"};
        for (int j = 0; j < layout.bonds; ++j) bonds.insert(bonds.end(), {"2", "1"});
        bonds.push_back("0");
        const Rows screen = LastEditorScreen(Edit({CarbonChain(layout.atoms), bonds}));
        ASSERT_FALSE(screen.empty());
        for (const Place& place : layout.places) {
            const std::string text = place.number == 0 ? "1═2" : AtomText(place.number);
            EXPECT_EQ(Columns(RowOf(screen, place.row), place.column, cp437::FromUtf8(text).size()), text) << "column " << place.column << ", row " << place.row;
        }
        EXPECT_EQ(Rows(screen.begin() + 14, screen.begin() + 21), kMenu);
    }
}

TEST_F(LineEditorTest, EntriesAreCutAtTheRightEdgeAndNotDrawnBeyondIt) {
    // 48 atoms: the fourth column at 64 holds entries 22 characters long,
    // cut at column 80; the bond column at 86 lies beyond the screen.
    const Rows screen = LastEditorScreen(Edit({CarbonChain(48), {"5", "2", "1", "0"}}));
    ASSERT_FALSE(screen.empty());
    for (int row = 2; row <= 13; ++row) {
        const int i = 36 + row - 1;
        EXPECT_EQ(Columns(RowOf(screen, row), 1, 21), Pad(AtomText(row - 1), 21)) << "row " << row << " keeps its start";
        EXPECT_EQ(Columns(RowOf(screen, row), 64), Columns(AtomText(i), 1, 17)) << "atom " << i;
    }
    for (const std::string& row : screen) EXPECT_EQ(row.find("1═2"), std::string::npos) << row;
    EXPECT_EQ(RowOf(screen, 14), "");
    EXPECT_EQ(Rows(screen.begin() + 14, screen.begin() + 21), kMenu);
}

TEST_F(LineEditorTest, ABondColumnThatReachesTheEdgeIsCut) {
    // 25 atoms: bond columns at 65, 71 and 77; the third is cut after
    // column 80, a fourth at 83 is not drawn.
    std::vector<std::string> bonds = {"5"};
    for (int j = 0; j < 37; ++j) bonds.insert(bonds.end(), {"12", "11"});
    bonds.push_back("0");
    const Rows screen = LastEditorScreen(Edit({CarbonChain(25), bonds}));
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(Columns(RowOf(screen, 2), 65, 5), "11═12");
    EXPECT_EQ(Columns(RowOf(screen, 2), 71, 5), "11═12");
    EXPECT_EQ(Columns(RowOf(screen, 2), 77), "11═1");
    EXPECT_EQ(Columns(RowOf(screen, 3), 1, 21), Pad(AtomText(2), 21));
    EXPECT_EQ(Columns(RowOf(screen, 3), 77), "11═1");
}

TEST_F(LineEditorTest, TheHundredAndFirstAtomIsAskedForAndNotAdded) {
    SessionResult r = Edit({CarbonChain(100), {"3", "n1", "777", "888", "", "1", "cent", "6"}});
    const Bytes file = ReadBytes("CENT.MOL");
    ASSERT_EQ(file.size(), 261u + 100 * 20);
    EXPECT_EQ(Bytes(file.begin() + 256, file.begin() + 258), Int16(100));
    EXPECT_EQ(file[258 + 99 * 20 + 3], 'C');
    const Rows* asked = ScreenWith(r, "Coord X : 777");
    ASSERT_NE(asked, nullptr);
    // The prompts write over what the hundred atoms left below the menu.
    EXPECT_EQ((asked->end() - 3)->substr(0, 22), "Nature de l'atome : n1");
    EXPECT_EQ((asked->end() - 2)->substr(0, 13), "Coord X : 777");
    EXPECT_EQ((asked->end() - 1)->substr(0, 9), "Coord Y :");
}

TEST_F(LineEditorTest, CreatingBondsArrivalFirstUntilDepartureZero) {
    // 1 to 2, then 3 (no such atom), 2 to 0 (no such atom), 1 to 1, 1 to 2 again.
    SessionResult r = Edit({CarbonChain(2), {"5", "1", "2", "3", "1", "", "2", "0", "", "1", "1", "1", "2", "0"}});
    const Rows screen = LastEditorScreen(r);
    EXPECT_EQ(Columns(RowOf(screen, 2), 23), "2═1");
    EXPECT_EQ(Columns(RowOf(screen, 3), 23), "1═1");
    EXPECT_EQ(Columns(RowOf(screen, 4), 23), "2═1");
    EXPECT_EQ(Columns(RowOf(screen, 5), 23), "");
    // Each refusal waits for Enter, then the repetition goes on.
    std::size_t at = IndexOfScreenEndingWith(r, "Ca n'existe pas.");
    for (const char* const typed : {"Arrivée : 1", "Arrivée : 0"}) {
        ASSERT_LT(at + 1, r.screens.size()) << typed;
        const Rows& refused = r.screens[at];
        EXPECT_EQ(refused[refused.size() - 2], typed);
        EXPECT_EQ(r.screens[at + 1].back(), "Départ :");
        at = IndexOfScreenEndingWith(r, "Ca n'existe pas.", at + 1);
    }
    EXPECT_EQ(at, r.screens.size());
}

TEST_F(LineEditorTest, DeletingABondInEitherOrder) {
    // Bonds stored (2, 1) and (3, 2).
    const std::vector<std::string> make = {"5", "1", "2", "2", "3", "0"};
    for (const auto& [a, b] : {std::pair{"1", "2"}, std::pair{"2", "1"}}) {
        const Rows screen = LastEditorScreen(Edit({CarbonChain(3), make, {"4", a, b}}));
        EXPECT_EQ(Columns(RowOf(screen, 2), 23), "3═2");
        EXPECT_EQ(Columns(RowOf(screen, 3), 23), "");
    }
    SessionResult r = Edit({CarbonChain(3), make, {"4", "1", "3", ""}});
    const Rows* refused = ScreenWith(r, "Liaison inconnue!");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(Rows(refused->end() - 3, refused->end()), (Rows{"Départ : 1", "Arrivée : 3", "Liaison inconnue!"}));
    const Rows screen = LastEditorScreen(r);
    EXPECT_EQ(Columns(RowOf(screen, 2), 23), "2═1");
    EXPECT_EQ(Columns(RowOf(screen, 3), 23), "3═2");
}

TEST_F(LineEditorTest, DeletingAnAtomMovesTheLastIntoItsPlace) {
    // A ring of five typed atoms a..e: bonds (1,2), (2,3), (3,4), (4,5), (5,1).
    const auto ring = CreateAtoms({{"a", "1", "0"}, {"b", "2", "0"}, {"c", "3", "0"}, {"d", "4", "0"}, {"e", "5", "0"}});
    const std::vector<std::string> bonds = {"5", "2", "1", "3", "2", "4", "3", "5", "4", "1", "5", "0"};
    const Rows screen = LastEditorScreen(Edit({ring, bonds, {"2", "2"}}));
    EXPECT_EQ(RowOf(screen, 2), " 1 A    (1.00;0.00)   2═1");
    EXPECT_EQ(RowOf(screen, 3), " 2 E    (5.00;0.00)   4═2");
    EXPECT_EQ(RowOf(screen, 4), " 3 C    (3.00;0.00)   3═4");
    EXPECT_EQ(RowOf(screen, 5), " 4 D    (4.00;0.00)");
    EXPECT_EQ(RowOf(screen, 6), "");
}

TEST_F(LineEditorTest, AtomNumbersOutsideTheListAreRefused) {
    for (const char* n : {"0", "3", "-1", "32767"}) {
        SCOPED_TRACE(n);
        SessionResult r = Edit({CarbonChain(2), {"2", n, ""}});
        const Rows* refused = ScreenWith(r, "Ca n'existe pas.");
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(Rows(refused->end() - 2, refused->end()), (Rows{std::string("Numéro de l'atome à supprimer : ") + n, "Ca n'existe pas."}));
        const Rows screen = LastEditorScreen(r);
        EXPECT_EQ(RowOf(screen, 2), " 1 C    (1.00;-1.00)");
        EXPECT_EQ(RowOf(screen, 3), " 2 C    (2.00;-2.00)");
    }
}

TEST_F(LineEditorTest, SavingFromTheEditor) {
    SessionResult r = Edit({{"1", "x"}, CarbonChain(1), {"6"}});
    EXPECT_EQ(ReadBytes("X.MOL").size(), 281u);
    // The editor goes on, with the molecule unchanged.
    EXPECT_EQ(RowOf(LastEditorScreen(r), 2), " 1 C    (1.00;-1.00)");
}

TEST_F(LineEditorTest, AnotherCharacterOnlyRedraws) {
    SessionResult r = Edit({CarbonChain(1), {"x", "", "9"}});
    const Rows screen = LastEditorScreen(r);
    EXPECT_EQ(RowOf(screen, 2), " 1 C    (1.00;-1.00)");
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace

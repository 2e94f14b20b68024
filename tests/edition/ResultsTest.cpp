// The results menu and its reports, in whole sessions and on prepared results.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "results/Reports.h"
#include "results/ResultsMenu.h"
#include "support/Molecules.h"
#include "support/ScriptedConsole.h"
#include "support/ScriptedPresentation.h"
#include "support/Session.h"

namespace {

using Rows = std::vector<std::string>;

// The screen shown while the program waited right after `marker` appeared.
const Rows& ScreenWith(const SessionResult& r, const std::string& marker) {
    static const Rows none;
    const Rows* screen = r.FirstScreenWith(marker);
    return screen != nullptr ? *screen : none;
}

Rows MenuRows() {
    Rows rows = {"",
                 "                     1 - Liste des énegies",
                 "                     2 - Répartition d'une orbitale",
                 "                     3 - Visualiser une orbitale",
                 "                     4 - Voir toutes les orbitales",
                 "                     5 - Energie du système π",
                 "                     6 - Charge des atomes",
                 "                     7 - Indice de liaison"};
    if (!kSoftEdition) rows.push_back("                     8 - Moment de transition dipolaire électrique");
    rows.push_back("                     0 - retour au menu");
    rows.push_back("");
    rows.push_back("        Votre choix :");
    return rows;
}

// Benzene computed, then the results menu.
const std::string kOpenBenzeneResults = "\n4\n3\n\n9\n";

TEST(ResultsMenu, BenzeneMenuAndEnergyList) {
    SessionResult r = RunSession(kOpenBenzeneResults + "1\n\n0\n0\n");
    const Rows* menu = r.FirstScreenWith("retour au menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(*menu, MenuRows());
    EXPECT_EQ(ScreenWith(r, "g=2"), (Rows{"-2.000", "-1.000 g=2", "1.000 g=2", "2.000"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.record.find('\a'), std::string::npos);  // nothing left allocated
}

TEST(ResultsMenu, BenzenePiEnergyForEachCharge) {
    struct Case {
        const char* charge;
        const char* electrons;
        const char* energy;
    };
    for (const Case& c : {Case{"0", "6", "8.000"}, Case{"1", "5", "7.000"}, Case{"-1", "7", "7.000"}, Case{"6", "0", "0.000"}}) {
        SessionResult r = RunSession(kOpenBenzeneResults + "5\n" + c.charge + "\n\n0\n0\n");
        const Rows& screen = ScreenWith(r, "Energie : ");
        ASSERT_GE(screen.size(), 3u) << c.charge;
        EXPECT_EQ(screen[screen.size() - 3], std::string("Charge globale : ") + c.charge);
        EXPECT_EQ(screen[screen.size() - 2], std::string("Electron PI : ") + c.electrons);
        EXPECT_EQ(screen.back(), std::string("Energie : ") + c.energy + " β");
    }
}

TEST(ResultsMenu, BenzeneChargesAndBondIndices) {
    SessionResult r = RunSession(kOpenBenzeneResults + "6\n0\n\n7\n0\n\n0\n0\n");
    const Rows& charges = ScreenWith(r, "1 : ");
    ASSERT_EQ(charges.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(charges[static_cast<std::size_t>(i)], std::to_string(i + 1) + " : 1.000");
    const Rows& indices = ScreenWith(r, " 1= 2 : ");
    EXPECT_EQ(indices, (Rows{" 1= 2 : 0.667", " 2= 3 : 0.667", " 3= 4 : 0.667", " 4= 5 : 0.667", " 5= 6 : 0.667", " 6= 1 : 0.667"}));
}

TEST(ResultsMenu, OneOrbitalAsksUntilTheNumberIsInRange) {
    SessionResult r = RunSession(kOpenBenzeneResults + "2\n0\n7\n1\n\n0\n0\n");
    const Rows& screen = ScreenWith(r, "β+α =>");
    ASSERT_GE(screen.size(), 4u);
    EXPECT_EQ(screen[screen.size() - 4], "Numéro de l'orbitale (entre 1 et 6) : 0");
    EXPECT_EQ(screen[screen.size() - 3], "Numéro de l'orbitale (entre 1 et 6) : 7");
    const std::string& line = screen[screen.size() - 2];
    const std::string& rest = screen.back();
    // x = 2 and six coefficients of magnitude 0.41, ten characters each.
    EXPECT_TRUE(line.starts_with("Numéro de l'orbitale (entre 1 et 6) : 1")) << line;
    EXPECT_TRUE(rest.starts_with(" 2.000β+α => 1>")) << rest;
    for (int atom = 1; atom <= 6; ++atom) EXPECT_NE(rest.find(std::to_string(atom) + ">"), std::string::npos);
    EXPECT_NE(rest.find("0.41  "), std::string::npos);
}

TEST(ResultsMenu, AChargeBeyondTheElectronsIsRefused) {
    for (const char* charge : {"7", "-7", "32767", "-32768"}) {
        SessionResult r = RunSession(kOpenBenzeneResults + "5\n" + charge + "\n\n0\n0\n");
        const Rows* screen = r.FirstScreenWith("Charge impossible");
        ASSERT_NE(screen, nullptr) << charge;
        EXPECT_EQ(screen->back(), "Charge impossible : il faut entre 0 et 12 électrons π.");
        EXPECT_EQ(r.FirstScreenWith("Electron PI"), nullptr);
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(ResultsMenu, TransitionMomentBetweenTwoOrbitals) {
    SessionResult r = RunSession(kOpenBenzeneResults + "8\n0\n1\n1\n6\n\n0\n0\n");
    if (kSoftEdition) {
        EXPECT_EQ(r.FirstScreenWith("Moment de transition"), nullptr);
        EXPECT_EQ(r.FirstScreenWith("orbitale de départ"), nullptr);  // a typed 8 only redraws
        return;
    }
    const Rows& screen = ScreenWith(r, "M  = ");
    ASSERT_GE(screen.size(), 7u);
    EXPECT_EQ(screen[screen.size() - 7], "Numéro de l'orbitale de départ (entre 1 et 6) : 0");
    EXPECT_EQ(screen[screen.size() - 6], "Numéro de l'orbitale de départ (entre 1 et 6) : 1");
    EXPECT_EQ(screen[screen.size() - 5], "Numéro de l'orbitale d'arrivée (entre 1 et 6) : 1");
    EXPECT_EQ(screen[screen.size() - 4], "Numéro de l'orbitale d'arrivée (entre 1 et 6) : 6");
    for (std::size_t k = 3; k >= 1; --k) {
        const std::string& line = screen[screen.size() - k];
        EXPECT_EQ(line.size(), 5u + 23u) << line;
        // Zero up to rounding: the orbitals are orthogonal and the ring centred.
        EXPECT_LT(std::fabs(std::stod(line.substr(5))), 1e-5) << line;
    }
}

TEST(ResultsMenu, ItemsThatNeedTwoOrbitalsRefuseOneAtom) {
    if (kSoftEdition) GTEST_SKIP() << "orvane-soft has no transition moment";
    // A computed one-atom molecule, handed to the results menu directly.
    ScriptedConsole s("8\n\n0\n");
    CouplingTable table;
    table.LoadUsualValues();
    Molecule m;
    m.AddAtom("N1   ", 1, Real(0), Real(0));
    ASSERT_TRUE(Compute(m, table, s.console));
    s.console.ClearScreen();
    const auto display = std::make_unique<ScriptedDisplay>();
    ResultsMenu(table, m, s.console, display->presentation);
    EXPECT_NE(s.output.str().find("Il faut au moins deux orbitales pour une transition."), std::string::npos);
}

// Results prepared by hand: the menu only reads them.
struct Prepared {
    explicit Prepared(std::vector<const char*> energies, std::string input) : s(std::move(input)) {
        table.LoadUsualValues();
        AddChain(m, static_cast<int>(energies.size()));
        m.AllocateResults();
        for (int i = 1; i <= m.AtomCount(); ++i) {
            m.Energy(i) = RealConstant(energies[static_cast<std::size_t>(i - 1)]);
            for (int j = 1; j <= m.AtomCount(); ++j) m.Vector(i)[j] = Real(i == j ? 1 : 0);
        }
    }
    ScriptedConsole s;
    CouplingTable table;
    Molecule m;
};

TEST(EnergyList, DegeneracyIsMeasuredFromTheGroupsFirstLevel) {
    Prepared p({"1.0012", "1.0006", "1.0"}, "1\n\n0\n");
    const auto display = std::make_unique<ScriptedDisplay>();
    ResultsMenu(p.table, p.m, p.s.console, display->presentation);
    const auto screens = SplitRecord(p.s.output.str());
    ASSERT_GE(screens.size(), 2u);
    EXPECT_EQ(screens[1], (Rows{"1.000 g=2", "1.001"}));
}

TEST(EnergyList, TwentyEntriesPerColumn) {
    std::vector<std::string> texts;
    for (int i = 0; i < 25; ++i) texts.push_back(std::to_string(3 - i * 0.25));
    std::vector<const char*> energies;
    for (const auto& t : texts) energies.push_back(t.c_str());
    Prepared p(energies, "1\n\n0\n");
    const auto display = std::make_unique<ScriptedDisplay>();
    ResultsMenu(p.table, p.m, p.s.console, display->presentation);
    const auto screens = SplitRecord(p.s.output.str());
    ASSERT_GE(screens.size(), 2u);
    const Rows& list = screens[1];
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[0], "-3.000" + std::string(5, ' ') + "2.000");  // entry 21 at column 12
    EXPECT_EQ(list[4], "-2.000" + std::string(5, ' ') + "3.000");
    EXPECT_EQ(list[19], "1.750");
}

TEST(BondIndexList, LongListsGoOnInFurtherScreens) {
    ScriptedConsole s("7\n0\n\n\n0\n");
    CouplingTable table;
    table.LoadUsualValues();
    Molecule m;
    AddChain(m, 18, true);
    for (int a = 1; a <= 18; ++a)
        for (int b = a + 2; b <= 18 && m.BondCount() < 130; ++b) m.AddBond(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
    ASSERT_EQ(m.BondCount(), 130);
    m.AllocateResults();
    for (int i = 1; i <= 18; ++i)
        for (int j = 1; j <= 18; ++j) m.Vector(i)[j] = Real(0);
    const auto display = std::make_unique<ScriptedDisplay>();
    ResultsMenu(table, m, s.console, display->presentation);
    const auto screens = SplitRecord(s.output.str());
    ASSERT_GE(screens.size(), 4u);
    const Rows& first = screens[2];
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(first[0].substr(0, 13), " 1= 2 : 0.000");
    EXPECT_EQ(first[23].size(), 64u + 13u);  // entry 120 at column 65
    const Rows& second = screens[3];
    EXPECT_EQ(second.size(), 10u);
}

TEST(Reports, SinglyOccupiedOrbitalCountsOnce) {
    Prepared p({"2", "1", "-1"}, "");
    // Orbitals 1 and 2 mix atoms 1 and 2 so the odd electron shows.
    p.m.Vector(2)[1] = RealConstant("0.5");
    p.m.Vector(2)[2] = RealConstant("0.5");
    EXPECT_EQ(Wide(AtomCharge(p.m, 1, 3)), 2.25L);  // 2 * 1 + 0.25
    EXPECT_EQ(Wide(AtomCharge(p.m, 2, 3)), 0.25L + 0.0L);
    EXPECT_EQ(Wide(BondIndex(p.m, 1, 2, 3)), 0.25L);
    EXPECT_EQ(Wide(PiEnergy(p.m, 3)), 5.0L);
    EXPECT_EQ(Wide(AtomCharge(p.m, 1, 0)), 0.0L);
}

}  // namespace

namespace {

TEST(ResultsMenu, LettersWhereANumberIsReadAreRefusedAndAskedAgain) {
    SessionResult r = RunSession(kOpenBenzeneResults + "5\nzero\n12abc\n99999\n0\n\n0\n0\n");
    const Rows& screen = ScreenWith(r, "Energie : ");
    ASSERT_GE(screen.size(), 6u);
    EXPECT_EQ(screen[screen.size() - 6], "Charge globale : zero");
    EXPECT_EQ(screen[screen.size() - 5], "Nombre incorrect, recommencez : 12abc");
    EXPECT_EQ(screen[screen.size() - 4], "Nombre incorrect, recommencez : 99999");
    EXPECT_EQ(screen[screen.size() - 3], "Nombre incorrect, recommencez : 0");
    EXPECT_EQ(screen.back(), "Energie : 8.000 β");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ResultsMenu, EndOfInputInsideTheResultsEndsCleanly) {
    const std::string script = kOpenBenzeneResults + "2\n3\n\n5\n1\n\n6\n0\n\n7\n0\n\n8\n1\n2\n\n1\n\n0\n0\n";
    for (std::size_t cut = kOpenBenzeneResults.size(); cut <= script.size(); cut += 2) {
        SessionResult r = RunSession(script.substr(0, cut));
        EXPECT_EQ(r.exitCode, 0) << cut;
    }
}

}  // namespace

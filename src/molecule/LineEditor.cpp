#include <string>
#include <string_view>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "common/Format.h"
#include "molecule/LineEditor.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFileScreen.h"
#include "platform/Console.h"
#include "platform/Menu.h"
#include "platform/ReadReal.h"

inline namespace ORVANE_EDITION {

namespace {

constexpr int kRowsPerColumn = 12;
constexpr char kDoubleLine = '\xCD';

bool IsAtomNumber(const Molecule& m, std::int16_t n) { return n >= 1 && n <= m.AtomCount(); }

// Atoms in columns of 12 rows from screen column 1, every 21 columns; bonds
// in columns of 12 rows every 6 columns, the first 22 columns right of the
// last atom column. An entry that runs past column 80 is cut there, and one
// that would begin beyond it is not drawn.
void DrawMolecule(const Molecule& m, Console& console) {
    console.ClearScreen();
    console.Write(std::string(18, ' '));
    console.Write(m.Name);
    console.WriteLn();
    const auto entry = [&](int column, int row, const std::string& text) {
        if (column > Screen::kColumns) return;
        console.GotoXY(column, row);
        console.WriteWithin(text);
        console.WriteLn();
    };
    int column = -20;
    for (int i = 1; i <= m.AtomCount(); ++i) {
        if ((i - 1) % kRowsPerColumn == 0) column += 21;
        const Atom& atom = m.AtomAt(i);
        entry(column, 2 + (i - 1) % kRowsPerColumn,
              FormatInteger(atom.Number, 2) + " " + atom.TypeName + "(" + FormatFixed(Wide(atom.X), 2, 2) + ";" +
                  FormatFixed(Wide(atom.Y), 2, 2) + ")");
    }
    column += 16;
    for (int j = 1; j <= m.BondCount(); ++j) {
        if ((j - 1) % kRowsPerColumn == 0) column += 6;
        const Bond& bond = m.BondAt(j);
        entry(column, 2 + (j - 1) % kRowsPerColumn, FormatInteger(bond.First, 0) + kDoubleLine + FormatInteger(bond.Second, 0));
    }
    console.GotoXY(1, 15);
    for (std::string_view line : {
             "                     1 - Changer le NOM"_cp,
             "                     2 - Supprimer un atome"_cp,
             "                     3 - Créer un atome"_cp,
             "                     4 - Supprimer une liaison"_cp,
             "                     5 - Créer une liaison"_cp,
             "                     6 - Sauvegarder"_cp,
             "                     0 - Retour au MENU"_cp,
         }) {
        console.Write(line);
        console.WriteLn();
    }
    console.Write("        Votre choix : ");
}

void AskName(Molecule& m, Console& console) {
    console.Write("Nouveau NOM : ");
    m.Name = UpperTypeName(console.ReadText(255));
}

void AskDeleteAtom(Molecule& m, Console& console) {
    console.Write("Numéro de l'atome à supprimer : "_cp);
    const std::int16_t n = console.ReadInteger();
    if (!IsAtomNumber(m, n)) {
        console.Notice("Ca n'existe pas.");
        return;
    }
    m.DeleteAtom(n);
}

// Until an empty type name; the screen is drawn again only afterwards.
void AskAtoms(Molecule& m, Console& console) {
    for (;;) {
        console.Write("Nature de l'atome : ");
        std::string type = console.ReadText(5);
        if (type.empty()) return;
        type.resize(5, ' ');
        type = UpperTypeName(type);
        console.Write("Coord X : ");
        const Real x = ReadReal(console);
        console.Write("Coord Y : ");
        const Real y = ReadReal(console);
        m.AddAtom(type, static_cast<std::int16_t>(m.AtomCount() + 1), x, y);
    }
}

void AskDeleteBond(Molecule& m, Console& console) {
    console.Write("Départ : "_cp);
    const std::int16_t a = console.ReadInteger();
    console.Write("Arrivée : "_cp);
    const std::int16_t b = console.ReadInteger();
    const std::int16_t n = m.FindBond(a, b);
    if (n == 0) {
        console.Notice("Liaison inconnue!");
        return;
    }
    m.DeleteBond(n);
}

// Until a departure atom 0. The arrival atom is stored first.
void AskBonds(Molecule& m, Console& console) {
    for (;;) {
        console.Write("Départ : "_cp);
        const std::int16_t a = console.ReadInteger();
        if (a == 0) return;
        console.Write("Arrivée : "_cp);
        const std::int16_t b = console.ReadInteger();
        if (!IsAtomNumber(m, a) || !IsAtomNumber(m, b)) {
            console.Notice("Ca n'existe pas.");
            continue;
        }
        m.AddBond(b, a);
    }
}

}  // namespace

void EditLines(Molecule& m, Console& console) {
    RunMenu(console, [&] { DrawMolecule(m, console); },
            {
                {'1', [&] { AskName(m, console); }},
                {'2', [&] { AskDeleteAtom(m, console); }},
                {'3', [&] { AskAtoms(m, console); }},
                {'4', [&] { AskDeleteBond(m, console); }},
                {'5', [&] { AskBonds(m, console); }},
                {'6', [&] { SaveMolecule(m, console); }},
            });
}

}  // inline namespace ORVANE_EDITION

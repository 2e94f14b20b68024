// The coupling-constant editor: the listing of every atom and bond type above
// a small menu.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "common/Format.h"
#include "coupling/CouplingEditor.h"
#include "coupling/CouplingTable.h"
#include "platform/Console.h"
#include "platform/Menu.h"
#include "platform/ReadReal.h"

inline namespace ORVANE_EDITION {

namespace {

// What the screen holds: atom rows on rows 2 to 15, above the menu at row
// 16; bond rows in columns at 23, 45 and 67. The third column's rows run past
// column 80 and are cut there; rows beyond these are not drawn.
constexpr int kAtomRowsShown = 14;
constexpr int kBondRowsShown = 44;

void WriteAtomRow(const CouplingTable& table, int i, Console& console) {
    const AtomType& row = table.AtomTypeAt(i);
    console.WriteInteger(i, 2);
    console.Write(": ");
    console.Write(row.Name);
    console.Write(" α+"_cp);
    console.WriteFixed(Wide(row.H), 1, 2);
    console.Write("β "_cp);
    console.WriteInteger(row.Electrons, 1);
    console.Write("e");
    console.WriteLn();
}

void WriteBondRow(const BondType& row, Console& console) {
    std::string text = row.Name1;
    text += "═   "_cp;
    text += row.Name2;
    text += FormatFixed(Wide(row.K), 1, 2);
    text += "β"_cp;
    console.WriteWithin(text);
    console.WriteLn();
}

void DrawScreen(const CouplingTable& table, Console& console) {
    console.ClearScreen();
    console.Write(" 0: C     α       1e"_cp);
    console.WriteLn();
    for (int i = 1; i <= std::min<int>(table.AtomTypeCount(), kAtomRowsShown); ++i) WriteAtomRow(table, i, console);
    console.GotoXY(23, 1);
    console.Write("C    ═   C    1.00β"_cp);
    console.WriteLn();
    for (int i = 1; i <= std::min<int>(table.BondTypeCount(), kBondRowsShown); ++i) {
        console.GotoXY(23 + 22 * (i / 15), 1 + i % 15);
        WriteBondRow(table.BondTypeAt(i), console);
    }
    console.GotoXY(1, 16);
    for (std::string_view line : {
             "                            1 - Ajouter un atome"_cp,
             "                            2 - Ajouter une liaison"_cp,
             "                            3 - Supprimer un atome"_cp,
             "                            4 - Supprimer une liaison"_cp,
             "                            5 - Prendre les valeurs usuelles"_cp,
             "                            6 - Remettre à zéro"_cp,
             "                            0 - Retour au MENU"_cp,
         }) {
        console.Write(line);
        console.WriteLn();
    }
    console.Write("                        Votre choix : ");
}

Real ReadConstant(Console& console) {
    for (;;) {
        const Real value = ReadReal(console);
        if (Abs(Wide(value)) <= kLargestCouplingConstant) return value;
        if (console.GetScreen().CursorColumn() != 1) console.WriteLn();
        console.Write("Valeur hors des bornes (de -1000 à 1000), recommencez : "_cp);
    }
}

void AskAtomType(CouplingTable& table, Console& console) {
    console.Write("Nom (5 lettres maximum) : ");
    std::string name = cp437::AsciiUpperCase(console.ReadText(5));
    name.resize(5, ' ');
    console.Write("Energie (α+Xβ) : "_cp);
    const Real h = ReadConstant(console);
    console.Write("Nombre d'électrons π : "_cp);
    const std::int16_t electrons = console.ReadInteger();
    table.AddAtomType(name, h, electrons);
}

// Atom numbers as listed: 0 is carbon, which comes first in the pair.
void AskBondType(CouplingTable& table, Console& console) {
    console.Write("1° atome (numéro) : "_cp);
    const std::int16_t a1 = console.ReadInteger();
    console.Write("2° atome (numéro) : "_cp);
    const std::int16_t a2 = console.ReadInteger();
    // No row stands behind such a number: asking for k would be for nothing.
    const auto listed = [&](std::int16_t a) { return a >= 0 && a <= table.AtomTypeCount(); };
    if (!listed(a1) || !listed(a2)) {
        console.Notice("Ca n'existe pas.");
        return;
    }
    console.Write("Energie de résonnance (en β) : "_cp);
    const Real k = ReadConstant(console);
    const auto name = [&](std::int16_t a) { return a == 0 ? std::string(kCarbon) : table.AtomTypeAt(a).Name; };
    if (a1 == 0)
        table.AddBondType(kCarbon, name(a2), k);
    else if (a2 == 0)
        table.AddBondType(kCarbon, name(a1), k);
    else
        table.AddBondType(name(a1), name(a2), k);
}

}  // namespace

void Edit(CouplingTable& table, Console& console) {
    const auto undefined = [&] { console.Notice("Non-définie actuellement"_cp); };
    RunMenu(console, [&] { DrawScreen(table, console); },
            {
                {'1', [&] { AskAtomType(table, console); }},
                {'2', [&] { AskBondType(table, console); }},
                {'3', undefined},
                {'4', undefined},
                {'5', [&] {
                     table.Empty();
                     table.LoadUsualValues();
                 }},
                {'6', [&] { table.Empty(); }},
            });
}

}  // inline namespace ORVANE_EDITION

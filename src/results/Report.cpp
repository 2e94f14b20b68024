#include "results/Report.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/Cp437.h"
#include "coupling/CouplingTable.h"
#include "molecule/Molecule.h"
#include "results/Descriptors.h"
#include "results/Reports.h"

inline namespace ORVANE_EDITION {

namespace {

// Every digit the edition holds: 9 significant digits make a float exact, 13
// a Real48 (40-bit significand).
constexpr int kFullDigits = Edition::kSoft ? 13 : 9;

std::string Fixed(long double v, int decimals, int width = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*Lf", width, decimals, v);
    std::string s = text;
    if (s.find_first_not_of(" -0.") == std::string::npos && s.find('-') != std::string::npos) s.replace(s.find('-'), 1, " ");  // no "-0.000"
    return s;
}

std::string Full(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", kFullDigits, v);
    return text;
}

std::string Type(const std::string& cp437) {
    std::string t = cp437::ToUtf8(cp437);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

std::string OrbitalList(const std::vector<int>& level) {
    std::string s;
    for (std::size_t i = 0; i < level.size(); ++i) s += (i == 0 ? "" : i + 1 == level.size() ? " et " : ", ") + std::to_string(level[i]);
    return s;
}

}  // namespace

void WriteTextReport(std::ostream& out, const Molecule& m, const CouplingTable& table, int electrons, const ReportOptions& options) {
    const int n = m.AtomCount();
    const Occupation occ = Occupy(m, electrons);
    out << "Molécule : " << cp437::ToUtf8(m.Name) << "\n";
    out << "Programme : " << Edition::kVersionLine << "\n";
    out << n << " atomes, " << m.BondCount() << " liaisons ; charge " << options.charge << ", " << electrons << " électrons π\n\n";

    out << "Atomes (coordonnées dans l'unité de longueur de la molécule)\n";
    out << "   n°  type           X           Y\n";
    for (int r = 1; r <= n; ++r) {
        const Atom& a = m.AtomAt(r);
        out << std::setw(5) << r << "  " << std::left << std::setw(5) << Type(a.TypeName) << std::right << Fixed(a.X.ToLongDouble(), 4, 12)
            << Fixed(a.Y.ToLongDouble(), 4, 12) << "\n";
    }
    out << "\nLiaisons\n";
    for (int b = 1; b <= m.BondCount(); ++b) out << std::setw(5) << b << "  " << m.BondAt(b).First << " - " << m.BondAt(b).Second << "\n";

    out << "\nConstantes de couplage utilisées (α + hβ, kβ)\n";
    std::set<std::string> types;
    for (const Atom& a : m.Atoms()) types.insert(a.TypeName.substr(0, 5));
    for (const std::string& t : types)
        out << "  " << std::left << std::setw(5) << Type(t) << std::right << "  h = " << Fixed(Wide(table.AtomEnergy(t).value_or(Real())), 3)
            << "   électrons π = " << table.PiElectrons(t).value_or(0) << "\n";
    std::set<std::pair<std::string, std::string>> pairs;
    for (const Bond& b : m.Bonds()) {
        std::string t1 = m.AtomAt(b.First).TypeName.substr(0, 5), t2 = m.AtomAt(b.Second).TypeName.substr(0, 5);
        if (t2 < t1) std::swap(t1, t2);
        pairs.insert({t1, t2});
    }
    for (const auto& [t1, t2] : pairs)
        out << "  " << Type(t1) << " - " << Type(t2) << "  k = " << Fixed(Wide(table.BondEnergy(t1, t2).value_or(Real())), 3) << "\n";

    out << "\nOrbitales (E = α + xβ, β < 0 ; l'orbitale 1 est la plus liante)\n";
    out << "   n°            x   g  électrons\n";
    for (int j = 1; j <= n; ++j) {
        out << std::setw(5) << j << Fixed(Wide(m.Energy(j)), 6, 13) << std::setw(4) << LevelOf(m, j).size() << std::setw(11)
            << occ.electrons[static_cast<std::size_t>(j - 1)];
        if (j == occ.homo) out << "   HOMO";
        if (j == occ.lumo) out << "   LUMO";
        out << "\n";
    }
    if (occ.homo == 0) out << "Aucun électron π : pas de HOMO.\n";
    if (occ.lumo == 0) out << "Toutes les orbitales sont pleines (N = 2n) : pas de LUMO ni d'écart.\n";
    if (occ.openShell) out << "Nombre impair d'électrons : la HOMO (orbitale " << occ.homo << ") n'en porte qu'un.\n";
    if (occ.homo != 0 && LevelOf(m, occ.homo).size() > 1) out << "La HOMO est dégénérée : orbitales " << OrbitalList(LevelOf(m, occ.homo)) << ".\n";
    if (occ.lumo != 0 && LevelOf(m, occ.lumo).size() > 1) out << "La LUMO est dégénérée : orbitales " << OrbitalList(LevelOf(m, occ.lumo)) << ".\n";
    if (const std::optional<long double> gap = HomoLumoGap(m, occ)) out << "Écart HOMO-LUMO : " << Fixed(*gap, 6) << " |β|\n";

    out << "\nCoefficients (orbitale par orbitale, atome 1 à " << n << ")\n";
    for (int j = 1; j <= n; ++j) {
        out << std::setw(5) << j << " :";
        for (int r = 1; r <= n; ++r) out << " " << Full(Wide(m.Vector(j)[r]));
        out << "\n";
    }

    out << "\nÉnergie π totale : " << electrons << "α + " << Fixed(Wide(PiEnergy(m, electrons)), 6) << " β\n";

    out << "\nAtomes : population π, charge nette, valence libre (carbones)\n";
    out << "   n°  type   population      charge   valence libre\n";
    for (int r = 1; r <= n; ++r) {
        const Atom& a = m.AtomAt(r);
        const long double q = Wide(AtomCharge(m, r, electrons));
        const long double own = table.PiElectrons(a.TypeName).value_or(0);
        out << std::setw(5) << r << "  " << std::left << std::setw(5) << Type(a.TypeName) << std::right << Fixed(q, 6, 13) << Fixed(own - q, 6, 12);
        if (a.TypeName.substr(0, 5) == "C    ") out << Fixed(FreeValence(m, r, electrons), 6, 16);
        out << "\n";
    }

    out << "\nIndices de liaison et polarisabilités (π_rs en 1/β)\n";
    out << "   liaison        indice        π_rs\n";
    for (const Bond& b : m.Bonds()) {
        const std::optional<long double> p = Polarizability(m, occ, b.First, b.Second);
        out << std::setw(5) << b.First << " - " << std::left << std::setw(5) << b.Second << std::right
            << Fixed(Wide(BondIndex(m, b.First, b.Second, electrons)), 6, 12) << (p ? Fixed(*p, 6, 12) : std::string("  non défini")) << "\n";
    }
    out << "   atome          π_rr\n";
    for (int r = 1; r <= n; ++r) {
        const std::optional<long double> p = Polarizability(m, occ, r, r);
        out << std::setw(8) << r << "   " << (p ? Fixed(*p, 6, 12) : std::string("  non défini")) << "\n";
    }
    if (!Polarizability(m, occ, 1, 1))
        out << "Polarisabilités non définies : des orbitales d'un même niveau portent des nombres d'électrons différents.\n";

    out << "\nMoments de transition (dans l'unité de longueur de la molécule)\n";
    std::vector<std::pair<int, int>> transitions;
    if (occ.homo != 0 && occ.lumo != 0) transitions.emplace_back(occ.homo, occ.lumo);
    if (options.allTransitions) {
        transitions.clear();
        for (int i = 1; i <= n; ++i)
            for (int f = 1; f <= n; ++f)
                if (occ.electrons[static_cast<std::size_t>(i - 1)] > 0 && occ.electrons[static_cast<std::size_t>(f - 1)] == 0) transitions.emplace_back(i, f);
    }
    if (transitions.empty()) out << "  aucun : pas d'orbitale vacante ou pas d'électron.\n";
    for (const auto& [i, f] : transitions) {
        Real mx, my;
        TransitionMoment(m, i, f, mx, my);
        out << "  " << i << " -> " << f << "   Mx = " << Fixed(Wide(mx), 6) << "   My = " << Fixed(Wide(my), 6)
            << "   |M| = " << Fixed(std::sqrt(Wide(mx) * Wide(mx) + Wide(my) * Wide(my)), 6) << "\n";
    }
}

}  // inline namespace ORVANE_EDITION

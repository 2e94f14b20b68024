#include "shell/Workbench.h"

#include "common/Cp437.h"
#include "common/Edition.h"
#include "coupling/CouplingEditor.h"
#include "editor/GraphicEditor.h"
#include "hmo/DiagonalisationScreen.h"
#include "molecule/LineEditor.h"
#include "molecule/MoleculeFile.h"
#include "molecule/MoleculeFileScreen.h"
#include "platform/Console.h"
#include "platform/Menu.h"
#include "results/ResultsMenu.h"
#include "shell/Chronometer.h"
#include "shell/TitleScreen.h"

inline namespace ORVANE_EDITION {

Workbench::Workbench(Console& console, Presentation& presentation) : console_(console), presentation_(presentation) {
    molecule_.emplace();
    ShowTitleScreen(console_);
}

void Workbench::ResetMolecule() {
    molecule_.reset();
    molecule_.emplace();
}

void Workbench::LeaveComputedState() { Matrix.reset(); }

void Workbench::DrawMenu() {
    const Molecule& m = *molecule_;
    console_.ClearScreen();
    console_.Write(std::string(38, ' '));
    console_.Write(m.Name);
    console_.WriteLn();
    console_.WriteLn();
    console_.WriteLn();
    auto item = [&](std::string_view line, bool shown) {
        if (!shown) return;
        console_.Write(line);
        console_.WriteLn();
    };
    item("             1 - Charger une molécule"_cp, true);
    item(Edition::kLongSaveItem ? "             2 - Sauvegarder la molécule"_cp : "             2 - Sauvegarder"_cp,
         m.AtomCount() != 0 && !m.Name.empty());
    item("             3 - Diagonaliser"_cp, m.AtomCount() != 0 && !Computed());
    item("             4 - Benzène"_cp, true);
    item("             5 - Editer les constantes de couplage"_cp, !Computed());
    item("             6 - Editer en ligne une molécule"_cp, true);
    item("             7 - Remettre à zéro une molécule"_cp, true);
    item("             8 - Editer graphiquement une molécule"_cp, true);
    item("             9 - Exploiter les résultats"_cp, Computed());
    item("             0 - FIN"_cp, true);
    console_.WriteLn();
    console_.WriteLn();
    console_.Write("      Votre choix : ");
}

void Workbench::PrepareDiagonalisation() {
    Matrix.emplace(molecule_->AtomCount());
    Matrix->Clear();
    molecule_->AllocateResults();
}

void Workbench::Diagonalise() {
    PrepareDiagonalisation();
    if (!BuildOnScreen(*Matrix, *molecule_, Couplings, console_)) {
        Matrix.reset();
        molecule_->FreeResults();
        return;
    }
    Chronometer chronometer;
    if (!DiagonaliseOnScreen(*Matrix, *molecule_, console_)) {
        Matrix.reset();
        molecule_->FreeResults();
        return;
    }
    console_.WriteFixed(chronometer.Elapsed().ToLongDouble(), 2, 2);
    console_.WriteLn();
    console_.WaitForEnter();
}

void Workbench::Run(const std::optional<std::string>& initialMolecule, const CouplingTable* couplings, const ImportRequest* import) {
    if (couplings != nullptr)
        Couplings = *couplings;
    else
        Couplings.LoadUsualValues();
    if (import != nullptr) importOptions_ = import->options;
    if (import != nullptr && (!import->file.empty() || !import->smiles.empty())) {
        console_.ClearScreen();
        ImportMolecule(*molecule_, *import, console_);
    } else if (initialMolecule) {
        console_.ClearScreen();
        LoadOrImportMolecule(*molecule_, *initialMolecule, importOptions_, console_);
    }
    RunMenu(console_, [this] { DrawMenu(); },
            {
                {'1', [this] {
                     LeaveComputedState();
                     ResetMolecule();
                     AskAndLoadMolecule();
                 }},
                {'2', [this] { SaveMolecule(*molecule_, console_); }},
                {'3', [this] {
                     if (molecule_->AtomCount() == 0 || Computed())
                         console_.Notice("Pas de molécule définie ou déjà calculée"_cp);
                     else
                         Diagonalise();
                 }},
                {'4', [this] {
                     ResetMolecule();
                     molecule_->MakeBenzene();
                     LeaveComputedState();
                 }},
                {'5', [this] {
                     if (!Computed()) Edit(Couplings, console_);
                 }},
                {'6', [this] {
                     molecule_->FreeResults();
                     LeaveComputedState();
                     EditLines(*molecule_, console_);
                 }},
                {'7', [this] {
                     ResetMolecule();
                     LeaveComputedState();
                 }},
                {'8', [this] {
                     molecule_->FreeResults();
                     LeaveComputedState();
                     GraphicEditor(Couplings, *molecule_, console_, presentation_);
                 }},
                {'9', [this] {
                     if (molecule_->NoResults()) {
                         console_.Notice("Molécule non-calculée ."_cp);
                     } else {
                         OrderLevelsOnScreen(*molecule_, console_);
                         ResultsMenu(Couplings, *molecule_, console_, presentation_);
                     }
                 }},
            });
}

void Workbench::AskAndLoadMolecule() {
    console_.ClearScreen();
    ListMoleculeFiles();
    console_.WriteLn();
    console_.Write("Nom du fichier : ");
    const std::string name = console_.ReadText(255);
    LoadOrImportMolecule(*molecule_, name, importOptions_, console_);
}

void Workbench::ListMoleculeFiles() {
    for (const std::string& base : MoleculeFileNames()) {
        console_.Write(std::string(base.size() < 8 ? 8 - base.size() : 0, ' '));
        console_.Write(base);
        console_.Write("  ");
    }
}

}  // inline namespace ORVANE_EDITION

#include "molecule/MoleculeFileScreen.h"

#include <string>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFile.h"
#include "platform/Console.h"

inline namespace ORVANE_EDITION {

void SaveMolecule(const Molecule& molecule, Console& console) {
    switch (molecule.Save()) {
        case SaveResult::Saved: return;
        case SaveResult::Unnamed: console.Notice("Cette molécule n'a pas de nom, elle ne peut être sauvegardée."_cp); return;
        case SaveResult::UnusableName:
            console.Notice("Ce nom ne peut pas servir de nom de fichier, la molécule n'est pas sauvegardée."_cp);
            return;
        case SaveResult::WriteFailed: console.Notice("Ecriture du fichier impossible, la molécule n'est pas sauvegardée."_cp); return;
    }
}

void LoadMolecule(Molecule& molecule, std::string_view fileName, Console& console) { SayLoadResult(molecule.Load(fileName), console); }

void SayLoadResult(const LoadResult& result, Console& console) {
    switch (result.status) {
        case LoadResult::Status::Loaded: return;
        case LoadResult::Status::NotEmpty:
            console.Write("Molécule déjà existante dans LOAD"_cp);
            console.WriteLn();
            console.Abandon("erreur interne : un fichier de molécule allait être lu dans une molécule non vide");
        case LoadResult::Status::CannotOpen: console.Notice("Fichier inexistant."); return;
        case LoadResult::Status::CannotRead: console.Notice("Lecture du fichier impossible."_cp); return;
        case LoadResult::Status::Refused:
            console.Notice(cp437::FromUtf8("Fichier incorrect : " + FileFaultText(result.fault) + "."));
            return;
    }
}

}  // inline namespace ORVANE_EDITION

// Built once per edition, against that edition's engine alone: no console,
// no screen, no platform layer.
#include "EngineProbe.h"

#include <optional>

#include "common/Edition.h"
#include "coupling/CouplingTable.h"
#include "hmo/Computation.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFile.h"
#include "results/Reports.h"

inline namespace ORVANE_EDITION {

EngineFigures ComputeWithEngine(const std::string& fileWithoutExtension) {
    EngineFigures figures;
    Molecule molecule;
    if (molecule.Load(fileWithoutExtension).status != LoadResult::Status::Loaded) return figures;
    figures.loaded = true;
    CouplingTable table;
    table.LoadUsualValues();
    const Computation computation = ComputeLevels(molecule, table);
    figures.built = computation.faults.empty();
    figures.diagonalised = computation.Succeeded();
    if (!figures.diagonalised) return figures;
    const std::optional<int> electrons = PiElectronCount(molecule, table, 0);
    if (!electrons) return figures;
    figures.electrons = *electrons;
    for (int i = 1; i <= molecule.AtomCount(); ++i) {
        figures.levels.push_back(static_cast<double>(Wide(molecule.Energy(i))));
        figures.populations.push_back(static_cast<double>(Wide(AtomCharge(molecule, i, *electrons))));
    }
    for (const Bond& bond : molecule.Bonds())
        figures.bondIndices.push_back(static_cast<double>(Wide(BondIndex(molecule, bond.First, bond.Second, *electrons))));
    figures.piEnergy = static_cast<double>(Wide(PiEnergy(molecule, *electrons)));
    return figures;
}

}  // inline namespace ORVANE_EDITION

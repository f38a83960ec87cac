#include "tables/references/RemplissagesOrientations.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "ui/EcnSelection.h"

TypeProcedureMatiereLV1 ProcedureMatiereLV1 = nullptr;

namespace RemplissagesOrientations_detail {
constexpr uint8_t Genre = 40;
// Index 3 orders the list, index 4 (the name) serves the typed search.
constexpr uint32_t IndexOrdre = 3, IndexNom = 4;
constexpr uint8_t CapaciteNom = 30;

bool FiltreLV1() { return OptionsGenreSelection[Genre][1] != 0; }

uint32_t MatiereLV1() {
  if (!ProcedureMatiereLV1) return 0;
  return ProcedureMatiereLV1(static_cast<uint8_t>(FicheSelection()->Valeur));
}

// The current establishment may be listed for the current speciality and
// option: it offers the speciality, and the speciality-option pair when an
// option is current (aPaire, 0 when the speciality does not offer it).
bool Compatible(uint32_t aSpecialite, uint32_t aOption, uint32_t aPaire) {
  if (aSpecialite == 0 && aOption == 0) return true;
  if (aSpecialite == 0 || !ExisteRelationSpecialiteEtablissementAccueil(aSpecialite)) return false;
  return aOption == 0 || (aPaire != 0 && ExisteRelationOptionEtablissementAccueil(aPaire));
}

struct TParcours {
  uint32_t Specialite, Option, Paire, LV1;
  bool Filtre;
};

bool AjouterEtablissement(void* aDonnees) {
  const TParcours& p = *static_cast<const TParcours*>(aDonnees);
  PremierRemplissageSelection = false;
  void* h = UniteEtablissementAccueil.Handle();
  const uint32_t n = XiNumeroCourant(h);
  // The reserved first record is the empty entry.
  if (n == 1 && !FicheSelection()->VideAutorise) return false;
  if (!Compatible(p.Specialite, p.Option, p.Paire)) return false;
  LigneSelection l;
  l.Element = true;
  l.Genre = Genre;
  l.Numero = static_cast<int32_t>(n);
  l.Ordre = static_cast<int32_t>(XiPosition(h, IndexOrdre));
  l.Visible = !p.Filtre || (p.LV1 != 0 && ExisteRelationEtablissementAccueilLV1(p.LV1));
  InsererLigneSelection(l);
  return false;
}

// The tests move the link tables' current records; the caller's stay.
template <class F>
void SousPositionsGardees(F aFaire) {
  TUniteTable* lTables[] = {&UniteRelationSpecialiteOption, &UniteRelationOptionEtablissementAccueil,
                            &UniteRelationEtablissementAccueilLV1, &UniteRelationSpecialiteEtablissementAccueil};
  for (TUniteTable* u : lTables)
    if (u->Existe()) u->EmpilerPosition();
  aFaire();
  for (auto it = std::rbegin(lTables); it != std::rend(lTables); ++it)
    if ((*it)->Existe()) (*it)->DepilerPosition();
}

// The row of the found establishment (its position in index 3); without one,
// or when the record is not listed, the table's record count.
int32_t Rechercher(const std::string& aTexte) {
  void* h = UniteEtablissementAccueil.Handle();
  if (!h) return 0;
  const int32_t lNombre = static_cast<int32_t>(UniteEtablissementAccueil.Nombre());
  const uint32_t lLV1 = FiltreLV1() ? MatiereLV1() : 0;
  int32_t r = lNombre;
  SousPositionsGardees([&] {
    XiSauverPosition(h);
    std::memset(h, 0, UniteEtablissementAccueil.Description().TailleMemoire);
    uint8_t* lNom = static_cast<uint8_t*>(h) + DispositionEtablissementAccueil::Nom;
    const size_t n = std::min<size_t>(aTexte.size(), CapaciteNom);
    lNom[0] = static_cast<uint8_t>(n);
    std::memcpy(lNom + 1, aTexte.data(), n);
    XiChercher(h, IndexNom);
    bool lTrouve = StatutXi == XI_TROUVE || StatutXi == XI_AUTRE_CLE;
    // With the LV1 filter, the first establishment from there that teaches it.
    if (lLV1 != 0)
      while (lTrouve && !ExisteRelationEtablissementAccueilLV1(lLV1)) lTrouve = XiSuivant(h, IndexNom);
    const int32_t lOrdre = lTrouve ? static_cast<int32_t>(XiPosition(h, IndexOrdre)) : 0;
    XiRestaurerPosition(h);
    if (lOrdre == 0 || !TableSelection) return;
    XiSauverPosition(TableSelection);
    std::memset(TableSelection, 0, sizeof(TypeLigneSelection));
    TableSelection->Ordre = lOrdre;
    XiChercher(TableSelection, 3);
    if (StatutXi == XI_TROUVE) r = static_cast<int32_t>(XiPosition(TableSelection, 1));
    XiRestaurerPosition(TableSelection);
  });
  return r;
}
}  // namespace RemplissagesOrientations_detail

void RemplirEtablissementsAccueil(uint32_t aLV1) {
  using namespace RemplissagesOrientations_detail;
  InsererLigneSelection({.Choix = true, .Element = true, .Genre = Genre});
  if (!UniteEtablissementAccueil.Existe()) return;
  TParcours p{UniteSpecialite.NumeroCourant(), UniteOption.NumeroCourant(), 0, aLV1, FiltreLV1()};
  SousPositionsGardees([&] {
    if (p.Specialite != 0 && p.Option != 0 && ExisteRelationSpecialiteOption(p.Option))
      p.Paire = UniteRelationSpecialiteOption.NumeroCourant();
    PourChaqueEtablissementAccueilDOrientation(&AjouterEtablissement, &p);
  });
}

void EnregistrerRemplissagesOrientations() {
  using namespace RemplissagesOrientations_detail;
  FillerSelection[Genre] = [] { RemplirEtablissementsAccueil(FiltreLV1() ? MatiereLV1() : 0); };
  RechercheSelection[Genre] = &Rechercher;
}

void RetirerRemplissagesOrientations() {
  using namespace RemplissagesOrientations_detail;
  FillerSelection[Genre] = nullptr;
  RechercheSelection[Genre] = nullptr;
}

/*
 * Works out which weeks of absences may be seen and how a place of the week view is marked. Both
 * visibility functions return either the full set of weeks or a window that Fenetre builds around
 * today; the limits come from the user's rights in one and from a replaceable hook in the other.
 * The place tests and the colour read the same process-wide slot sets, so these have to be filled
 * beforehand.
 */
#include "tables/grille/MarquesSemaine.h"

#include <algorithm>
#include <cmath>

#include "platform/DateTime.h"
#include "tables/ParametresBase.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/TextesHoraires.h"
#include "ui/VclCouleurs.h"
#include "users/Droits.h"

std::function<TypeVisibiliteAbsencesProfesseur(uint32_t)> ProcedureVisibiliteAbsencesProfesseur = [](uint32_t) {
  return TypeVisibiliteAbsencesProfesseur{};
};
TypeDescripteurVueSemaine DescripteurVueSemaine;
std::function<std::string(int32_t)> ProcedureNomRubriqueFusion = [](int32_t) { return std::string(); };
std::array<uint8_t, 4> OptionsDonneesScolaires{1, 0, 0, 0};

namespace MarquesSemaine_detail {
// Today's week and the weeks around it, when today lies in the school year.
void Fenetre(TypeDomaine& aMasque, int32_t aAvant, int32_t aApres) {
  // Cleared first, so that the early returns leave an empty set and not the caller's old weeks.
  aMasque = {};
  const TDateTime lAujourdhui = std::floor(Now());
  const TDateTime lPremier = std::floor(Parametres().PremiereDate);
  if (lAujourdhui < lPremier || lAujourdhui > lPremier + 364) return;
  const TDateTime lPlace0 = std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]);
  // Floor, not truncation: 23 days after the first week's start gives floor(3.28) + 1 = 4, and one
  // day before it gives floor(-0.14) + 1 = 0.
  const int64_t w = static_cast<int64_t>(std::floor((lAujourdhui - lPlace0) / 7)) + 1;
  if (w < 0 || w > 55) return;
  aMasque.Inclure(static_cast<int32_t>(w));
  // The neighbours are held to weeks 1 to 52; today's own week went in above under the wider 0 to
  // 55 test.
  for (int64_t i = 1; i <= aApres && w + i <= 52; ++i) aMasque.Inclure(static_cast<int32_t>(w + i));
  for (int64_t i = 1; i <= aAvant && w - i >= 1; ++i) aMasque.Inclure(static_cast<int32_t>(w - i));
}

bool DansEnsemble(size_t aEnsemble, uint32_t aPlace) {
  // At least 1, as the modulo below would otherwise divide by zero.
  const int64_t lP = std::max<int32_t>(Parametres().PlacesParJour, 1);
  return DescripteurVueSemaine.Ensembles[aEnsemble].count(static_cast<int32_t>(aPlace % lP) + 1) != 0;
}
}  // namespace MarquesSemaine_detail

TypeDomaine ToutesLesSemaines() {
  TypeDomaine d;
  for (int32_t w = 1; w <= 52; ++w) d.Inclure(w);
  return d;
}

void SemainesVisiblesAbsences(TypeDomaine& aMasque) {
  if (DroitAccesToutesAbsences()) {
    aMasque = ToutesLesSemaines();
    return;
  }
  MarquesSemaine_detail::Fenetre(aMasque, NombreSemainesAvantAbsences(), NombreSemainesApresAbsences());
}

void SemainesVisiblesAbsencesProfesseur(TypeDomaine& aMasque) {
  // A negative teacher number becomes 0 before the cast, which would turn it into a huge unsigned
  // one.
  const TypeVisibiliteAbsencesProfesseur v =
      ProcedureVisibiliteAbsencesProfesseur(static_cast<uint32_t>(std::max(ProfesseurConnecte, 0)));
  if (v.ToutesAbsences) {
    aMasque = ToutesLesSemaines();
    return;
  }
  MarquesSemaine_detail::Fenetre(aMasque, v.SemainesAvant, v.SemainesApres);
}

bool PlaceDansPremierEnsemble(uint32_t aPlace) { return MarquesSemaine_detail::DansEnsemble(0, aPlace); }
bool PlaceDansDeuxiemeEnsemble(uint32_t aPlace) { return MarquesSemaine_detail::DansEnsemble(1, aPlace); }

uint32_t CouleurPlaceSemaine(uint32_t aPlace) {
  // The third set wins over the first; the second has no part in the colour.
  if (MarquesSemaine_detail::DansEnsemble(2, aPlace)) return 11788021;
  if (MarquesSemaine_detail::DansEnsemble(0, aPlace)) return 16768730;
  return static_cast<uint32_t>(EclaircirCouleur(static_cast<TColor>(JeuxCouleurs[0].Couleurs[0]), 20));
}

std::string MarqueurRubriqueFusion(int32_t aRubrique) {
  std::string lNom = ProcedureNomRubriqueFusion(aRubrique);
  // The cut counts bytes, which are characters in Windows-1252.
  if (lNom.size() > 25) lNom.resize(25);
  return "\xAB" + lNom + "\xBB";  // « and » in Windows-1252
}

void InitialiserOptionsDonneesScolaires() { OptionsDonneesScolaires = {1, 0, 0, 0}; }

#include "tables/viescolaire/JoursFeries.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "store/Xi.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"

namespace JoursFeries_detail {
using G = GenreChampImage;

TypeDescriptionTable DescriptionJourFerie() {
  namespace J = DispositionJourFerie;
  return {"TableJourFerie",
          NumeroTable::JourFerie,
          0x3e,
          J::Taille,
          112,
          {{G::Copie, J::PremiereDate, 8, 16}, {G::Texte, J::Nom, 24, 80}},
          {{false, {{J::DerniereDate, 8, &ComparaisonDates}}}, {false, {{J::PremiereDate, 8, &ComparaisonDates}}}}};
}

TypeDescriptionTable DescriptionGEP() {
  namespace A = DispositionAbsenceFormatGEP;
  return {
      "TableAbsenceFormatGEP",
      NumeroTable::AbsenceFormatGEP,
      0x44,
      A::Taille,
      40,
      {{G::Lien, A::Eleve, 4, 4, NumeroTable::Eleve},
       {G::LienDirect, A::Motif, 8, 4, NumeroTable::MotifAbsence},
       {G::Copie, A::Debut, 16, 16},
       {G::Copie, A::Genre, 32, 1},
       {G::Copie, A::Poids, 36, 4}},
      {{false,
        {{A::Genre, 1, &ComparaisonBooleens}, {A::Eleve, 4, &ComparaisonCardinaux}, {A::Debut, 8, &ComparaisonDates}}},
       {false,
        {{A::Genre, 1, &ComparaisonBooleens}, {A::Eleve, 4, &ComparaisonCardinaux}, {A::Fin, 8, &ComparaisonDates}}}}};
}

TDateTime DateGEP(uint16_t o) {
  TDateTime d = 0;
  if (const uint8_t* e = UniteAbsenceFormatGEP.Enregistrement()) std::memcpy(&d, e + o, 8);
  return d;
}
}  // namespace JoursFeries_detail

TUniteTable UniteJourFerie(JoursFeries_detail::DescriptionJourFerie());
TUniteAbsenceFormatGEP UniteAbsenceFormatGEP(JoursFeries_detail::DescriptionGEP());

int16_t TUniteAbsenceFormatGEP::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  if (aChamp.OffsetMemoire == DispositionAbsenceFormatGEP::Motif &&
      aEnregistrement[DispositionAbsenceFormatGEP::Genre] == 1)
    return NumeroTable::MotifRetard;
  return aChamp.TableLiee;
}

bool EstJourFerieTable(TDateTime aDate) {
  namespace J = DispositionJourFerie;
  uint8_t* e = UniteJourFerie.Enregistrement();
  if (!e) return false;
  for (bool ok = XiPremier(e, 3); ok && StatutXi > 0; ok = XiSuivant(e, 3)) {
    TDateTime a, b;
    std::memcpy(&a, e + J::PremiereDate, 8);
    std::memcpy(&b, e + J::DerniereDate, 8);
    if (a <= aDate && aDate <= b) return true;
  }
  return false;
}

bool PourChaqueAbsenceFormatGEPDEleve(uint8_t aGenre, TypeRappelTable aRappel, void* aDonnees, TDateTime aDe,
                                      TDateTime aA) {
  namespace A = DispositionAbsenceFormatGEP;
  uint8_t* e = UniteAbsenceFormatGEP.Enregistrement();
  const uint32_t lEleve = UniteEleve.Existe() ? XiNumeroCourant(UniteEleve.Handle()) : 0;
  if (!e || lEleve == 0) return false;
  std::vector<uint32_t> lNumeros;
  auto lParcourir = [&](uint32_t aIndex, uint16_t aChamp, bool aAvantDebut) {
    std::memset(e, 0, A::Taille);
    e[A::Genre] = aGenre;
    std::memcpy(e + A::Eleve, &lEleve, 4);
    std::memcpy(e + aChamp, &aDe, 8);
    XiChercher(e, aIndex);
    while (StatutXi > 0 && e[A::Genre] == aGenre && UniteAbsenceFormatGEP.Valeur32(A::Eleve) == lEleve) {
      if (std::floor(JoursFeries_detail::DateGEP(aChamp)) > aA) break;
      if (!aAvantDebut || JoursFeries_detail::DateGEP(A::Debut) < aDe) lNumeros.push_back(XiNumeroCourant(e));
      XiSuivant(e, aIndex);
    }
  };
  UniteAbsenceFormatGEP.EmpilerPosition();
  lParcourir(2, A::Debut, false);
  if (aDe > 0) lParcourir(3, A::Fin, true);
  bool r = false;
  for (uint32_t n : lNumeros)
    if (UniteAbsenceFormatGEP.AllerA(n) && (r = aRappel(aDonnees))) break;
  UniteAbsenceFormatGEP.DepilerPosition();
  return r;
}

/*
 * Describes two tables, annual appraisals and history records, and offers walks over them, the
 * retiring of a pupil's appraisals and two small year helpers. A walk takes its pupil or service
 * from the current record of that table, lists the matching record numbers through an index, then
 * loads them one by one and hands control to a callback. The callback reads the loaded record from
 * the shared unit, and the caller's position is put back at the end. Callers must therefore
 * position the pupil or service first.
 */
#include "tables/viescolaire/AppreciationsAnnuelles.h"

#include <cstring>
#include <functional>
#include <vector>

#include "link/NetXi.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"

namespace AppreciationsAnnuelles_detail {
namespace A = DispositionAppreciationAnnuelle;
namespace H = DispositionHistorique;
using G = GenreChampImage;

// The order of the indexes is part of the contract: searches name them by number starting at 2, so
// the first list here is index 2 and the last, pupil then service then MetaMatiere, is index 5.
TypeDescriptionTable DescriptionAppreciation() {
  return {"TableAppreciationAnnuelle",
          NumeroTable::AppreciationAnnuelle,
          0x3a,
          A::Taille,
          284,
          {{G::Copie, A::Obsolete, 4, 1},
           {G::Lien, A::Eleve, 8, 4, NumeroTable::Eleve},
           {G::Lien, A::MetaMatiere, 12, 4, NumeroTable::MetaMatiere},
           {G::Lien, A::Niveau, 16, 4, NumeroTable::Niveau},
           {G::Lien, A::Service, 20, 4, NumeroTable::Service},
           {G::Copie, A::Genre, 24, 1},
           {G::Texte, A::Texte, 25, 255}},
          {{false,
            {{A::Obsolete, 1, &ComparaisonBooleens},
             {A::Eleve, 4, &ComparaisonCardinaux},
             {A::Niveau, 4, &ComparaisonCardinaux},
             {A::MetaMatiere, 4, &ComparaisonCardinaux},
             {A::Service, 4, &ComparaisonCardinaux}}},
           {false, {{A::MetaMatiere, 4, &ComparaisonCardinaux}}},
           {false, {{A::Service, 4, &ComparaisonCardinaux}}},
           {false,
            {{A::Eleve, 4, &ComparaisonCardinaux},
             {A::Service, 4, &ComparaisonCardinaux},
             {A::MetaMatiere, 4, &ComparaisonCardinaux}}}}};
}

// Index numbers start at 2 here too, which makes index 3 the list beginning with pupil and level,
// and index 5 pupil then year.
TypeDescriptionTable DescriptionHistorique() {
  auto C = [](uint16_t o) { return TypeSegmentIndex{o, 4, &ComparaisonCardinaux}; };
  TypeDescriptionTable d{"TableHistorique",
                         NumeroTable::Historique,
                         0x5f,
                         H::Taille,
                         52,
                         {{G::Copie, H::Ordre, 4, 4},
                          {G::Copie, H::Affiche, 8, 1},
                          {G::Copie, H::Annee, 12, 4},
                          {G::Lien, H::Eleve, 16, 4, NumeroTable::Eleve},
                          {G::Lien, H::Matiere, 20, 4, NumeroTable::Matiere},
                          {G::Lien, H::MetaMatiere, 24, 4, NumeroTable::MetaMatiere},
                          {G::Lien, H::Professeur, 28, 4, NumeroTable::Professeur},
                          {G::Lien, H::Etablissement, 32, 4, NumeroTable::Etablissement},
                          {G::Lien, H::Classe, 36, 4, NumeroTable::Classe},
                          {G::Lien, H::Niveau, 40, 4, NumeroTable::Niveau},
                          {G::Copie, H::Valeur, 44, 8}},
                         {}};
  // The inverse comparison puts the greatest year first, which NumerosHistorique and
  // TexteAnneeHistorique rely on.
  const TypeSegmentIndex lAnneeInverse{H::Annee, 4, &ComparaisonCardinauxInverses};
  d.Index = {
      {true,
       {C(H::Annee), C(H::Niveau), C(H::Eleve), C(H::MetaMatiere), C(H::Matiere), C(H::Professeur), C(H::Classe)}},
      {false,
       {C(H::Eleve), C(H::Niveau), C(H::MetaMatiere), C(H::Matiere), C(H::Professeur), C(H::Classe), lAnneeInverse}},
      {false, {C(H::Ordre), {H::Affiche, 1, &ComparaisonBooleensInverses}, C(4)}},
      {false, {C(H::Eleve), lAnneeInverse}},
      {false, {C(H::Classe), C(H::Annee)}},
      {false, {{0, 4, &ComparaisonEntiers}}}};
  return d;
}

// The pupil's history records by index 3 or 5 (year descending: the search starts at the greatest year).
std::vector<uint32_t> NumerosHistorique(uint32_t aIndex, uint32_t aEleve) {
  // The numbers are gathered before anything else is done with them, as the search uses the unit's
  // own record buffer as its key.
  std::vector<uint32_t> r;
  uint8_t* e = UniteHistorique.Enregistrement();
  if (!e || aEleve == 0) return r;
  UniteHistorique.EmpilerPosition();
  // Zero is the smallest value for the other key parts, so the search starts ahead of all the
  // pupil's records.
  std::memset(e, 0, H::Taille);
  std::memcpy(e + H::Eleve, &aEleve, 4);
  // Under the inverse order the greatest value sorts first, so this year comes before any real
  // one.
  const uint32_t lAnnee = 0xFFFFFFFF;
  std::memcpy(e + H::Annee, &lAnnee, 4);
  XiChercher(e, aIndex);
  // The index runs on into the next pupil's records, so the pupil is compared at each step as well
  // as the status.
  while (StatutXi > 0 && UniteHistorique.Valeur32(H::Eleve) == aEleve) {
    r.push_back(XiNumeroCourant(e));
    XiSuivant(e, aIndex);
  }
  UniteHistorique.DepilerPosition();
  return r;
}

// Each listed record loaded in turn (the list made first) while aAccepter passes; true when aRappel stopped.
bool Appeler(TUniteTable& u, const std::vector<uint32_t>& aNumeros, TypeRappelTable aRappel, void* aDonnees,
             const std::function<bool()>& aAccepter = {}) {
  if (aNumeros.empty()) return false;
  bool r = false;
  u.EmpilerPosition();
  // Working from a list made beforehand, the walk does not depend on the index while the callback
  // changes or deletes records. A number that no longer loads is passed over.
  for (uint32_t n : aNumeros) {
    if (!u.AllerA(n) || (aAccepter && !aAccepter())) continue;
    // The assignment is intended: r keeps the callback's answer, and true ends the walk.
    if ((r = aRappel(aDonnees))) break;
  }
  u.DepilerPosition();
  return r;
}
}  // namespace AppreciationsAnnuelles_detail

namespace AAD = AppreciationsAnnuelles_detail;

TUniteTable UniteAppreciationAnnuelle(AppreciationsAnnuelles_detail::DescriptionAppreciation());
TUniteTable UniteHistorique(AppreciationsAnnuelles_detail::DescriptionHistorique());
// When not zero, RendreObsoletesAppreciationsDEleve deletes the records it would otherwise only
// mark.
uint8_t SuppressionAppreciationsAnnuellesObsoletes = 0;

bool DetruireAppreciationAnnuelle() {
  UniteAppreciationAnnuelle.Supprimer(CM_DETRUIRE_APPRECIATION_ANNUELLE);
  return false;
}

// Outside exclusive mode the deletion goes straight through the unit. Otherwise the command is
// pushed around it and must be popped again on the way out, even when there is no current record.
bool SupprimerAppreciationAnnuelle() {
  if (LienEstHorsModeExclusif()) return UniteAppreciationAnnuelle.Supprimer(CM_SUPPRIMER_APPRECIATION_ANNUELLE), false;
  EmpilerCommande(CM_SUPPRIMER_APPRECIATION_ANNUELLE);
  if (UniteAppreciationAnnuelle.NumeroCourant() != 0) DetruireAppreciationAnnuelle();
  DepilerCommande();
  return false;
}

bool PourChaqueAppreciationAnnuelleDEleve(TypeRappelTable aRappel, void* aDonnees, int32_t aNiveau) {
  namespace A = DispositionAppreciationAnnuelle;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  // The key asks for Obsolete equal to 0, so appraisals marked obsolete are left out of this walk.
  const auto l = UniteAppreciationAnnuelle.NumerosAvecCle(2, {{A::Obsolete, 1, 0}, {A::Eleve, 4, lEleve}});
  // A level of -1 accepts every level; any other value is compared with the stored link.
  return AAD::Appeler(UniteAppreciationAnnuelle, l, aRappel, aDonnees, [aNiveau] {
    return aNiveau == -1 || UniteAppreciationAnnuelle.Valeur32(A::Niveau) == static_cast<uint32_t>(aNiveau);
  });
}

bool PourChaqueAppreciationAnnuelleDeService(TypeRappelTable aRappel, void* aDonnees) {
  // The service table is looked up by number and may not be there, which counts as no current
  // service.
  TUniteTable* s = UniteDeNumero(NumeroTable::Service);
  const uint32_t lService = s ? s->NumeroCourant() : 0;
  if (lService == 0) return false;
  return AAD::Appeler(
      UniteAppreciationAnnuelle,
      UniteAppreciationAnnuelle.NumerosAvecCle(4, {{DispositionAppreciationAnnuelle::Service, 4, lService}}), aRappel,
      aDonnees);
}

bool PourChaqueAppreciationAnnuelleGeneraleDEleve(TypeRappelTable aRappel, void* aDonnees) {
  namespace A = DispositionAppreciationAnnuelle;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  // General appraisals are those with neither service nor MetaMatiere, so both links are part of
  // the key as 0. Obsolete is not in this index and is not tested.
  return AAD::Appeler(
      UniteAppreciationAnnuelle,
      UniteAppreciationAnnuelle.NumerosAvecCle(5, {{A::Eleve, 4, lEleve}, {A::Service, 4, 0}, {A::MetaMatiere, 4, 0}}),
      aRappel, aDonnees);
}

bool PourChaqueAppreciationAnnuelleMetaMatiereDEleve(TypeRappelTable aRappel, void* aDonnees) {
  namespace A = DispositionAppreciationAnnuelle;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  // The key stops at service 0, so records whose MetaMatiere is 0 come through as well, sorted by
  // MetaMatiere.
  return AAD::Appeler(UniteAppreciationAnnuelle,
                      UniteAppreciationAnnuelle.NumerosAvecCle(5, {{A::Eleve, 4, lEleve}, {A::Service, 4, 0}}), aRappel,
                      aDonnees);
}

void RendreObsoletesAppreciationsDEleve() {
  namespace A = DispositionAppreciationAnnuelle;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  uint8_t* e = UniteAppreciationAnnuelle.Enregistrement();
  if (lEleve == 0 || !e) return;
  // The threshold belongs to the current base and this table; it is compared with idents below,
  // not with record numbers.
  const uint32_t lReference = static_cast<uint32_t>(
      SeuilsArticles[static_cast<size_t>(SlotBaseCourant())][static_cast<size_t>(NumeroTable::AppreciationAnnuelle)]);
  UniteAppreciationAnnuelle.EmpilerPosition();
  // Index 5 keyed on the pupil only: every appraisal of the pupil, with or without service.
  for (uint32_t n : UniteAppreciationAnnuelle.NumerosAvecCle(5, {{A::Eleve, 4, lEleve}})) {
    // Appraisals without a service are left as they are.
    if (!UniteAppreciationAnnuelle.AllerA(n) || UniteAppreciationAnnuelle.Valeur32(A::Service) == 0) continue;
    e[A::Obsolete] = 1;
    // No connected teacher is a null link (record 1 is a teacher like any other).
    if (ProfesseurConnecte == 0 || SuppressionAppreciationsAnnuellesObsoletes ||
        UniteAppreciationAnnuelle.Ident() > lReference)
      XiSupprimer(e);
    else
      XiModifier(e);
  }
  UniteAppreciationAnnuelle.DepilerPosition();
}

bool PourChaqueHistoriqueDEleve(TypeRappelTable aRappel, void* aDonnees, int32_t aAnnee, bool aTous) {
  namespace H = DispositionHistorique;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  // Index 3 sorts by level before year, so the records do not arrive in plain year order. A year
  // of -1 accepts all years, and aTous lets through those whose Affiche is 0.
  return AAD::Appeler(UniteHistorique, AAD::NumerosHistorique(3, lEleve), aRappel, aDonnees, [aAnnee, aTous] {
    const int32_t a = static_cast<int32_t>(UniteHistorique.Valeur32(H::Annee));
    return (aAnnee == -1 || a == aAnnee) && (aTous || UniteHistorique.Octet(H::Affiche) != 0);
  });
}

std::string TexteAnneeHistorique(uint32_t aEleve) {
  namespace H = DispositionHistorique;
  // Index 5 sorts the pupil's records by year alone, latest first, so the front of the list is the
  // most recent year.
  const auto l = AAD::NumerosHistorique(5, aEleve);
  if (aEleve == 0 || l.empty()) return {};
  UniteHistorique.EmpilerPosition();
  std::string r;
  if (UniteHistorique.AllerA(l.front())) {
    const int32_t a = static_cast<int32_t>(UniteHistorique.Valeur32(H::Annee));
    // A stored year of 2024 gives "2024 - 2025".
    r = std::to_string(a) + " - " + std::to_string(a + 1);
  }
  UniteHistorique.DepilerPosition();
  return r;
}

int32_t AnneeDeDate(TDateTime aDate) {
  const std::string t = FormatDateTime("yyyy", aDate);
  // Nine digits at most, so the sum below cannot overflow: 999999999 still fits in 32 bits. Text
  // that is not a plain number gives 1.
  if (t.empty() || t.size() > 9) return 1;
  int32_t r = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 1;
    r = r * 10 + (c - '0');
  }
  return r;
}

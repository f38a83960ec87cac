#include "tables/enseignement/Groupes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/JournalReprise.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Questionnaires.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/VclDialogue.h"

namespace Groupes_detail {
namespace R = DispositionRelationGroupeEleve;

TypeDescriptionTable DescriptionGroupe() {
  using namespace DispositionGroupe;
  using G = GenreChampImage;
  return {
      "TableGroupe", NumeroTable::Groupe, 0x14, Taille, 24, {{G::Texte, Nom, 4, 16}, {G::Copie, DrapeauA, 21, 3}}, {}};
}

TypeDescriptionTable DescriptionRelation() {
  using G = GenreChampImage;
  return {
      "TableRelationGroupeEleve",
      NumeroTable::RelationGroupeEleve,
      0x37,
      R::Taille,
      32,
      {{G::Lien, R::Groupe, 4, 4, NumeroTable::Groupe},
       {G::Lien, R::Eleve, 8, 4, NumeroTable::Eleve},
       {G::Copie, R::Debut, 16, 16}},
      {{false,
        {{R::Groupe, 4, &ComparaisonCardinaux}, {R::Fin, 8, &ComparaisonDates}, {R::Eleve, 4, &ComparaisonCardinaux}}},
       {false,
        {{R::Eleve, 4, &ComparaisonCardinaux}, {R::Fin, 8, &ComparaisonDates}, {R::Groupe, 4, &ComparaisonCardinaux}}},
       {false,
        {{R::Eleve, 4, &ComparaisonCardinaux},
         {R::Groupe, 4, &ComparaisonCardinaux},
         {R::Fin, 8, &ComparaisonDates}}}}};
}

struct TPeriode {
  uint32_t Numero;
  uint32_t Groupe, Eleve;
  TDateTime Debut, Fin;
};

TPeriode LirePeriode() {
  const uint8_t* e = UniteRelationGroupeEleve.Enregistrement();
  TPeriode p{};
  if (!e) return p;
  p.Numero = XiNumeroCourant(UniteRelationGroupeEleve.Handle());
  std::memcpy(&p.Groupe, e + R::Groupe, 4);
  std::memcpy(&p.Eleve, e + R::Eleve, 4);
  std::memcpy(&p.Debut, e + R::Debut, 8);
  std::memcpy(&p.Fin, e + R::Fin, 8);
  return p;
}

// Memberships of index aIndex from key (aPremier, aFin, [aSecond]) while the
// first field (and the second, when given) match; in index order.
std::vector<TPeriode> Chercher(uint32_t aIndex, uint16_t aChamp1, uint32_t aValeur1, uint16_t aChamp2,
                               uint32_t aValeur2, TDateTime aFinMinimale, bool aAvecSecond) {
  std::vector<TPeriode> r;
  uint8_t* e = UniteRelationGroupeEleve.Enregistrement();
  if (!e) return r;
  UniteRelationGroupeEleve.EmpilerPosition();
  std::memset(e, 0, R::Taille);
  std::memcpy(e + aChamp1, &aValeur1, 4);
  if (aAvecSecond) std::memcpy(e + aChamp2, &aValeur2, 4);
  std::memcpy(e + R::Fin, &aFinMinimale, 8);
  XiChercher(e, aIndex);
  while (StatutXi > 0) {
    const TPeriode p = LirePeriode();
    const uint32_t v1 = aChamp1 == R::Groupe ? p.Groupe : p.Eleve;
    const uint32_t v2 = aChamp2 == R::Groupe ? p.Groupe : p.Eleve;
    if (v1 != aValeur1 || (aAvecSecond && v2 != aValeur2)) break;
    r.push_back(p);
    XiSuivant(e, aIndex);
  }
  UniteRelationGroupeEleve.DepilerPosition();
  return r;
}

std::vector<TPeriode> DeEleveEtGroupe(uint32_t aEleve, uint32_t aGroupe, TDateTime aFinMinimale) {
  return Chercher(4, R::Eleve, aEleve, R::Groupe, aGroupe, aFinMinimale, true);
}

bool ModifierPeriode(const TPeriode& p, TDateTime aDebut, TDateTime aFin) {
  if (!UniteRelationGroupeEleve.AllerA(p.Numero)) return false;
  std::vector<uint8_t> e(UniteRelationGroupeEleve.Enregistrement(),
                         UniteRelationGroupeEleve.Enregistrement() + R::Taille);
  std::memcpy(e.data() + R::Debut, &aDebut, 8);
  std::memcpy(e.data() + R::Fin, &aFin, 8);
  return ModifierRelationGroupeEleve(e.data());
}

bool Parcourir(TUniteTable& aCible, const std::vector<TPeriode>& aPeriodes, bool aGroupe, TypeRappelTable aRappel,
               void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin) {
  std::vector<TypeLienAppartenance> lLiens;
  for (const TPeriode& p : aPeriodes)
    if (p.Debut <= aFin && p.Fin >= aDebut) lLiens.push_back({aGroupe ? p.Groupe : p.Eleve, p.Numero});
  return ParcourirAppartenances(aCible, UniteRelationGroupeEleve, lLiens, aDirect, aRappel, aDonnees);
}

TDateTime DebutAnnee() { return Parametres().PremiereDate; }

// Runs aAction with group aGroupe current; the group cursor kept.
template <typename F>
void SurGroupe(uint32_t aGroupe, F aAction) {
  if (!UniteGroupe.Existe()) return;
  UniteGroupe.EmpilerPosition();
  if (UniteGroupe.AllerA(aGroupe)) aAction();
  UniteGroupe.DepilerPosition();
}

}  // namespace Groupes_detail

using namespace Groupes_detail;

TypeProceduresGroupes ProceduresGroupes;
TUniteGroupe UniteGroupe(Groupes_detail::DescriptionGroupe());
TUniteRelationGroupeEleve UniteRelationGroupeEleve(Groupes_detail::DescriptionRelation());

void TUniteGroupe::AvantEcritureListee() {
  if (ModeFichierProfesseur) Enregistrement()[DispositionGroupe::DrapeauA] = 1;
}

std::vector<uint8_t> TUniteRelationGroupeEleve::RequeteCreation(const uint8_t* aEnregistrement) {
  std::vector<uint8_t> lImage = TUniteTable::RequeteCreation(aEnregistrement);
  std::vector<uint8_t> r(24);
  std::memcpy(r.data(), lImage.data() + 4, 8);
  std::memcpy(r.data() + 8, lImage.data() + 16, 16);
  return r;
}

bool ModifierGenreNotationGroupe(uint8_t aGenre) {
  if (!UniteGroupe.Existe() || UniteGroupe.Octet(DispositionGroupe::GenreNotation) == aGenre) return false;
  return UniteGroupe.ModifierChamp(CM_MODIFIER_GENRE_NOTATION_GROUPE, DispositionGroupe::GenreNotation, &aGenre, 1);
}

bool DefinirMarqueGroupe(uint8_t aValeur) {
  uint8_t* e = UniteGroupe.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  e[DispositionGroupe::Marque] = aValeur;
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}

bool DefinirMarqueGroupeDe(uint32_t aGroupe, uint8_t aValeur) {
  if (!UniteGroupe.Existe()) return false;
  UniteGroupe.EmpilerPosition();
  const bool r = UniteGroupe.AllerA(aGroupe) && DefinirMarqueGroupe(aValeur);
  UniteGroupe.DepilerPosition();
  return r;
}

bool CreerRelationGroupeEleve(uint32_t aGroupe, uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  std::vector<uint8_t> e(R::Taille, 0);
  std::memcpy(e.data() + R::Groupe, &aGroupe, 4);
  std::memcpy(e.data() + R::Eleve, &aEleve, 4);
  std::memcpy(e.data() + R::Debut, &aDebut, 8);
  std::memcpy(e.data() + R::Fin, &aFin, 8);
  // Both linked records must be there (a missing one is not refused by the template when its table is absent).
  if (!LienEstHorsModeExclusif() && (aGroupe == 0 || aEleve == 0 || !UniteGroupe.Existe() || !UniteEleve.Existe()))
    return false;
  return UniteRelationGroupeEleve.Creer(CM_CREER_RELATION_GROUPE_ELEVE, e.data());
}

bool ModifierRelationGroupeEleve(const uint8_t* aEnregistrement) {
  return UniteRelationGroupeEleve.Modifier(CM_MODIFIER_RELATION_GROUPE_ELEVE, aEnregistrement);
}

bool ModifierDateDebutRelationGroupeEleve(TDateTime aDebut) {
  return UniteRelationGroupeEleve.ModifierChamp(CM_MODIFIER_DATE_DEBUT_RELATION_GROUPE_ELEVE, R::Debut, &aDebut, 8);
}

bool DetruireRelationGroupeEleve() { return UniteRelationGroupeEleve.Supprimer(CM_DETRUIRE_RELATION_GROUPE_ELEVE); }

void FusionnerRelationsGroupeEleve(uint32_t aEleve, uint32_t aGroupe) {
  if (!UniteRelationGroupeEleve.Existe()) return;
  UniteRelationGroupeEleve.EmpilerPosition();
  bool lAvecPrecedent = false;
  TPeriode lPrecedent{};
  for (TPeriode p : DeEleveEtGroupe(aEleve, aGroupe, 0)) {
    // The previous one goes, then the next one takes its days: no day is
    // held twice at any step. The next one refused them: the previous one is
    // made again over its days, or the merge is told partly made.
    if (lAvecPrecedent && lPrecedent.Fin + 1 == p.Debut && UniteRelationGroupeEleve.AllerA(p.Numero) &&
        UniteRelationGroupeEleve.AllerA(lPrecedent.Numero) && DetruireRelationGroupeEleve()) {
      TJournalReprise j;
      const TPeriode m = lPrecedent;
      j.Noter([m] { return CreerRelationGroupeEleve(m.Groupe, m.Eleve, m.Debut, m.Fin); });
      if (UniteRelationGroupeEleve.AllerA(p.Numero) && ModifierDateDebutRelationGroupeEleve(lPrecedent.Debut)) {
        j.Valider();
        p.Debut = lPrecedent.Debut;
      } else if (!j.Defaire()) {
        MessageKal(true, TraduireCle("ZelGroupeFusionIncomplete"), "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
      }
    }
    lPrecedent = p;
    lAvecPrecedent = true;
  }
  UniteRelationGroupeEleve.DepilerPosition();
}

bool AjouterEleveAuGroupe(uint32_t aEleve, uint32_t aGroupe, TDateTime aDebut, TDateTime aFin) {
  if (LienEstHorsModeExclusif()) {
    uint32_t lIdents[2] = {0, 0};
    if (!IdentDeLienResolu(NumeroTable::Groupe, aGroupe, lIdents[0]) ||
        !IdentDeLienResolu(NumeroTable::Eleve, aEleve, lIdents[1]) || lIdents[0] == 0 || lIdents[1] == 0)
      return false;
    uint8_t lDonnees[24];
    std::memcpy(lDonnees, lIdents, 8);
    std::memcpy(lDonnees + 8, &aDebut, 8);
    std::memcpy(lDonnees + 16, &aFin, 8);
    EmpilerCommande(CM_AJOUTER_ELEVE_AU_GROUPE);
    const bool r = LienRequete(CM_AJOUTER_ELEVE_AU_GROUPE, 0, sizeof lDonnees, lDonnees, true) != 0;
    DepilerCommande();
    return r;
  }
  if (!UniteRelationGroupeEleve.Existe() || !UniteGroupe.AllerA(aGroupe) || !UniteEleve.AllerA(aEleve) || aDebut > aFin)
    return false;
  TDateTime S = aDebut;
  const TDateTime E = aFin;
  UniteRelationGroupeEleve.EmpilerPosition();
  // Each membership met in the new period is stretched back to S (the days
  // before it are added) and S moves past it; the days left get a new one.
  for (size_t lGarde = UniteRelationGroupeEleve.Nombre() + 1; lGarde > 0 && S <= E; --lGarde) {
    const std::vector<TPeriode> lTrouvees = DeEleveEtGroupe(aEleve, aGroupe, S);
    if (lTrouvees.empty() || lTrouvees.front().Debut > E) break;
    const TPeriode& m = lTrouvees.front();
    if (m.Debut > S) ModifierPeriode(m, S, m.Fin);
    S = m.Fin + 1;
  }
  if (S <= E) CreerRelationGroupeEleve(aGroupe, aEleve, S, E);
  FusionnerRelationsGroupeEleve(aEleve, aGroupe);
  UniteRelationGroupeEleve.DepilerPosition();
  const std::vector<uint32_t> lClasses = ClassesDEleveSurPeriode(aEleve, aDebut, aFin);
  for (uint32_t k : lClasses) SupprimerRelationGroupeClasseDe(k, aGroupe);
  ReattacherServicesDeGroupe(aGroupe, {}, lClasses);
  MarquerBaseModifiee();
  return true;
}

namespace Groupes_detail {
// The class parts of the group's services whose class no longer has a pupil
// in the group over the year: deleted, the parts collected first. False at the
// first one refused (it and the parts after it stay); aSupprimees counts those
// deleted before it.
bool SupprimerPartsQuittees(uint32_t aGroupe, const std::vector<uint32_t>& aQuittees, uint32_t& aSupprimees) {
  bool r = true;
  SurGroupe(aGroupe, [&] {
    struct T {
      uint32_t Classe;
      std::vector<uint32_t> Parts;
    } t{0, {}};
    for (uint32_t k : aQuittees) {
      if (NombreElevesDeClasseDansGroupe(k, DebutAnnee(), DebutAnnee() + 364) != 0) continue;
      t.Classe = k;
      PourChaqueServiceDeGroupeEtParts(
          [](void* d) {
            T* t = static_cast<T*>(d);
            if (UniteService.Valeur32(DispositionService::Classe) == t->Classe)
              t->Parts.push_back(XiNumeroCourant(UniteService.Handle()));
            return false;
          },
          &t);
    }
    UniteService.EmpilerPosition();
    for (uint32_t n : t.Parts) {
      if (!UniteService.AllerA(n)) continue;
      if (!SupprimerService()) {
        r = false;
        break;
      }
      ++aSupprimees;
    }
    UniteService.DepilerPosition();
  });
  return r;
}

// How a removal went.
enum class TReduction { NonFaite, Faite, Refusee };

// Removes [aDebut, aFin] from the current membership (see
// ReduireRelationGroupeEleve), its steps noted in aJournal; a membership
// destroyed is put back over its days (under a new ident). A mark or a class
// part deleted cannot be put back: aDefinitif is then set, and a refusal after
// it leaves what was made.
TReduction Reduire(const TDateTime* aDebut, const TDateTime* aFin, TJournalReprise& aJournal, bool& aDefinitif) {
  const TPeriode m = LirePeriode();
  if (m.Numero == 0 || !UniteRelationGroupeEleve.AllerA(m.Numero)) return TReduction::NonFaite;
  TDateTime S = m.Debut, E = m.Fin;
  if (aDebut && aFin) {
    if (*aDebut > m.Fin || *aFin < m.Debut || *aDebut > *aFin) return TReduction::NonFaite;
    S = *aDebut > m.Debut ? *aDebut : m.Debut;
    E = *aFin < m.Fin ? *aFin : m.Fin;
  }
  const std::vector<uint32_t> lClasses = ClassesDEleveSurPeriode(m.Eleve, S, E);
  if (!UniteRelationGroupeEleve.AllerA(m.Numero)) return TReduction::Refusee;
  if (S <= m.Debut && E >= m.Fin) {
    if (!DetruireRelationGroupeEleve()) return TReduction::Refusee;
    aJournal.Noter([m] { return CreerRelationGroupeEleve(m.Groupe, m.Eleve, m.Debut, m.Fin); });
  } else if (!aJournal.Modification(UniteRelationGroupeEleve, CM_MODIFIER_RELATION_GROUPE_ELEVE, [&] {
               return S > m.Debut ? ModifierPeriode(m, m.Debut, S - 1) : ModifierPeriode(m, E + 1, m.Fin);
             })) {
    return TReduction::Refusee;
  }
  // A cut inside the period: the part after it is made once the membership
  // is shortened, so that no day is held twice at any step.
  if (S > m.Debut && E + 1 <= m.Fin) {
    const bool lCree = CreerRelationGroupeEleve(m.Groupe, m.Eleve, E + 1, m.Fin);
    if (lCree) aJournal.NoterCreation(UniteRelationGroupeEleve, CM_DETRUIRE_RELATION_GROUPE_ELEVE);
    if (!lCree) return TReduction::Refusee;
  }
  // The pupil's marks of the group's services in the removed days go, once
  // the membership no longer holds those days.
  bool lFait = true;
  if (UniteEleve.Existe()) {
    UniteEleve.EmpilerPosition();
    UniteService.EmpilerPosition();
    if (UniteEleve.AllerA(m.Eleve)) {
      struct T {
        uint32_t Eleve, Groupe;
        bool Fait;
        uint32_t Supprimees;
      } t{m.Eleve, m.Groupe, true, 0};
      PourChaqueNoteDEleveSurPeriode(
          [](void* d) {
            T* t = static_cast<T*>(d);
            if (DevoirConcerneEleve(t->Eleve, UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Devoir)) &&
                UniteService.Valeur32(DispositionService::Groupe) == t->Groupe)
              t->Supprimees += (t->Fait = SupprimerNoteDEleve(true)) ? 1 : 0;
            return !t->Fait;
          },
          &t, S, E);
      lFait = t.Fait;
      if (t.Supprimees != 0) aDefinitif = true;
    }
    UniteService.DepilerPosition();
    UniteEleve.DepilerPosition();
  }
  // Once a mark has gone the membership's change stands: the class parts it
  // leaves without pupils go too.
  uint32_t lParts = 0;
  const bool lPartsFaites = (lFait || aDefinitif) && SupprimerPartsQuittees(m.Groupe, lClasses, lParts);
  if (lParts != 0) aDefinitif = true;
  if (!lFait || !lPartsFaites) return TReduction::Refusee;
  SurGroupe(m.Groupe, [] { RecalculerGenreNotationGroupe(); });
  return TReduction::Faite;
}

// A removal refused: its steps are undone unless one that cannot be was made
// (then what was made stays, and the removal is partly made). True when undone.
bool DefaireReduction(TJournalReprise& aJournal, bool aDefinitif, uint32_t aGroupe) {
  if (!aDefinitif && aJournal.Defaire()) return true;
  aJournal.Valider();
  SurGroupe(aGroupe, [] { RecalculerGenreNotationGroupe(); });
  return false;
}
}  // namespace Groupes_detail

bool ReduireRelationGroupeEleve(const TDateTime* aDebut, const TDateTime* aFin) {
  const TPeriode m = LirePeriode();
  TJournalReprise j;
  bool lDefinitif = false;
  const TReduction r = Reduire(aDebut, aFin, j, lDefinitif);
  if (r == TReduction::Refusee) {
    DefaireReduction(j, lDefinitif, m.Groupe);
    UniteRelationGroupeEleve.AllerA(m.Numero);
  }
  return r == TReduction::Faite;
}

void RetirerEleveDuGroupe(uint32_t aEleve, uint32_t aGroupe, TDateTime aDebut, TDateTime aFin) {
  if (!UniteRelationGroupeEleve.Existe() || aDebut > aFin) return;
  UniteRelationGroupeEleve.EmpilerPosition();
  // The memberships met are reduced as one change: a refusal takes back those
  // reduced, unless a mark or a class part has gone (then the memberships
  // reduced stay, the one refused is taken back when it can be, and the
  // operator is told the removal is partly made).
  TJournalReprise j;
  bool lDefinitif = false, lRefusee = false;
  // Each pass reduces one membership; the periods only shrink, so the walk ends.
  for (size_t lGarde = UniteRelationGroupeEleve.Nombre() + 1; lGarde > 0; --lGarde) {
    const std::vector<TPeriode> p = DeEleveEtGroupe(aEleve, aGroupe, aDebut);
    if (p.empty() || p.front().Debut > aFin || !UniteRelationGroupeEleve.AllerA(p.front().Numero)) break;
    auto lUne = std::make_shared<TJournalReprise>();
    bool lDefinitifUne = false;
    const TReduction r = Reduire(&aDebut, &aFin, *lUne, lDefinitifUne);
    lDefinitif = lDefinitif || lDefinitifUne;
    if (r == TReduction::NonFaite) break;
    if (r == TReduction::Refusee) {
      // The memberships reduced before it are taken back only once it is.
      lDefinitif = !DefaireReduction(*lUne, lDefinitifUne, aGroupe) || lDefinitif;
      lRefusee = true;
      break;
    }
    j.Noter([lUne] { return lUne->Defaire(); });
  }
  if (lRefusee) {
    const bool lDefaite = DefaireReduction(j, lDefinitif, aGroupe);
    MessageKal(true, TraduireCle(lDefaite ? "ZelGroupeRetraitRefuse" : "ZelGroupeRetraitIncomplet"), "", gmkNormal,
               bmkFermer, nullptr, 0, 0, 0, true);
  }
  UniteRelationGroupeEleve.DepilerPosition();
  if (UniteGroupe.AllerA(aGroupe)) RecalculerGenreNotationGroupe();
}

bool PourChaqueEleveDeGroupe(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  if (lGroupe == 0) return false;
  return Parcourir(UniteEleve, Chercher(2, R::Groupe, lGroupe, 0, 0, aDebut, false), false, aRappel, aDonnees, aDirect,
                   aDebut, aFin);
}

bool PourChaqueGroupeDEleve(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  return Parcourir(UniteGroupe, Chercher(3, R::Eleve, lEleve, 0, 0, aDebut, false), true, aRappel, aDonnees, aDirect,
                   aDebut, aFin);
}

bool EleveDansGroupe(uint32_t aGroupe, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0 || aGroupe == 0) return false;
  for (const TPeriode& p : DeEleveEtGroupe(lEleve, aGroupe, aDebut))
    if (p.Debut <= aFin) return true;
  return false;
}

bool EleveDansGroupeALaDate(uint32_t aGroupe, TDateTime aJour) { return EleveDansGroupe(aGroupe, aJour, aJour); }

bool PourChaqueClasseDeGroupe(TypeRappelTable aRappel, void* aDonnees, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  if (lGroupe == 0 || !UniteClasse.Existe()) return false;
  std::set<uint32_t> lClasses;
  for (const TPeriode& p : Chercher(2, R::Groupe, lGroupe, 0, 0, aDebut, false)) {
    if (p.Debut > aFin || p.Fin < aDebut) continue;
    for (uint32_t k : ClassesDEleveSurPeriode(p.Eleve, std::max(p.Debut, aDebut), std::min(p.Fin, aFin)))
      lClasses.insert(k);
  }
  bool r = false;
  UniteClasse.EmpilerPosition();
  for (uint32_t k : lClasses)
    if (UniteClasse.AllerA(k) && (r = aRappel(aDonnees))) break;
  UniteClasse.DepilerPosition();
  return r;
}

uint8_t GenreNotationDeGroupe(TDateTime aDebut, TDateTime aFin) {
  std::set<uint8_t> lGenres;
  PourChaqueClasseDeGroupe(
      [](void* d) {
        auto* g = static_cast<std::set<uint8_t>*>(d);
        g->insert(UniteClasse.Octet(DispositionClasse::GenreNotation));
        return g->size() >= 2;
      },
      &lGenres, aDebut, aFin);
  if (lGenres.empty()) return 0;
  return lGenres.size() == 1 ? *lGenres.begin() : 4;
}

bool RecalculerGenreNotationGroupe() {
  return ModifierGenreNotationGroupe(GenreNotationDeGroupe(DebutAnnee(), DebutAnnee() + 364));
}

uint32_t NombreElevesDeClasseDansGroupe(uint32_t aClasse, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  if (lGroupe == 0 || aClasse == 0 || !UniteClasse.Existe() || !UniteRelationClasseEleve.Existe()) return 0;
  struct T {
    uint32_t Groupe;
    std::set<uint32_t> Eleves;
  } t{lGroupe, {}};
  UniteClasse.EmpilerPosition();
  if (UniteClasse.AllerA(aClasse))
    PourChaqueEleveDeClasse(
        [](void* d) {
          T* t = static_cast<T*>(d);
          namespace RC = DispositionRelationClasseEleve;
          TDateTime lDebut, lFin;
          std::memcpy(&lDebut, UniteRelationClasseEleve.Enregistrement() + RC::Debut, 8);
          std::memcpy(&lFin, UniteRelationClasseEleve.Enregistrement() + RC::Fin, 8);
          if (EleveDansGroupe(t->Groupe, lDebut, lFin)) t->Eleves.insert(XiNumeroCourant(UniteEleve.Handle()));
          return false;
        },
        &t, true, aDebut, aFin);
  UniteClasse.DepilerPosition();
  return static_cast<uint32_t>(t.Eleves.size());
}

uint32_t NombreElevesDeClasseDansGroupeDe(uint32_t aClasse, uint32_t aGroupe, TDateTime aDebut, TDateTime aFin) {
  uint32_t n = 0;
  SurGroupe(aGroupe, [&] { n = NombreElevesDeClasseDansGroupe(aClasse, aDebut, aFin); });
  return n;
}

namespace Groupes_detail {
// The class part of aClasse for the current service, with its link to the
// service and its assessments' links, each step noted in aJournal. False when
// none is made; aRefusee then tells a refusal (the steps made stay in the
// journal for the caller to undo) from a part that has no place.
bool CreerPart(uint32_t aClasse, TJournalReprise& aJournal, bool& aRefusee) {
  namespace DS = DispositionService;
  aRefusee = false;
  const uint8_t* e = UniteService.Enregistrement();
  if (!e || aClasse == 0 || XiNumeroCourant(UniteService.Handle()) == 0 || UniteService.Valeur32(DS::Classe) != 0 ||
      UniteService.Valeur32(DS::Groupe) == 0)
    return false;
  const uint32_t lService = XiNumeroCourant(UniteService.Handle()), lIdent = UniteService.Ident();
  // One part per class: a second pupil of the class adds none.
  for (uint32_t n : UniteService.NumerosAvecCle(
           7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, e[DS::Principal]}, {DS::Pere, 4, lIdent}})) {
    if (n != lService && UniteService.AllerA(n) && UniteService.Valeur32(DS::Classe) == aClasse) {
      UniteService.AllerA(lService);
      return false;
    }
  }
  UniteService.AllerA(lService);
  std::vector<uint8_t> lPart(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
  std::memcpy(lPart.data() + DS::Classe, &aClasse, 4);
  bool r = CreerService(lPart.data());
  if (r) {
    aJournal.NoterCreation(UniteService, CM_SUPPRIMER_SERVICE);
    const uint32_t lNouveau = XiNumeroCourant(UniteService.Handle());
    if (UniteService.Valeur32(DS::Pere) != lIdent) {
      std::vector<uint8_t> lModifie(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
      std::memcpy(lModifie.data() + DS::Pere, &lIdent, 4);
      r = aJournal.Modification(UniteService, CM_MODIFIER_SERVICE, [&] { return ModifierService(lModifie.data()); });
    }
    if (r && ProceduresGroupes.LierDevoirsAPart) r = ProceduresGroupes.LierDevoirsAPart(lService, lNouveau, aJournal);
  }
  aRefusee = !r;
  UniteService.AllerA(lService);
  return r;
}
}  // namespace Groupes_detail

bool CreerPartDeClasse(uint32_t aClasse) {
  // The part, its link to the service and its assessments' links are one change.
  TJournalReprise j;
  bool lRefusee = false;
  const bool r = CreerPart(aClasse, j, lRefusee);
  if (lRefusee) {
    const uint32_t lService = XiNumeroCourant(UniteService.Handle());
    j.Defaire();
    UniteService.AllerA(lService);
  }
  return r;
}

bool SupprimerPartDeClasse(uint32_t aClasse) {
  if (aClasse == 0 || UniteService.Valeur32(DispositionService::Classe) != aClasse) return false;
  return SupprimerService();
}

bool DeplacerPartDeClasse(uint32_t aAncienne, uint32_t aNouvelle) {
  namespace DS = DispositionService;
  const uint8_t* e = UniteService.Enregistrement();
  if (!e || aAncienne == 0 || UniteService.Valeur32(DS::Classe) != aAncienne) return false;
  const uint32_t lService = XiNumeroCourant(UniteService.Handle());
  std::vector<uint8_t> lModifie(e, e + DS::Taille);
  std::memcpy(lModifie.data() + DS::Classe, &aNouvelle, 4);
  if (aNouvelle != 0) {
    // A class that has gone is refused on both roads (the server road's
    // modify checks it too). A refused move keeps the part as it was.
    if (!LienEstHorsModeExclusif() && UniteClasse.Existe() &&
        !UniteClasse.LireSur(aNouvelle, false, [] { return true; }))
      return false;
    // The class and its links' periods are one change.
    TJournalReprise j;
    if (!j.Modification(UniteService, CM_MODIFIER_SERVICE, [&] { return ModifierService(lModifie.data()); }))
      return false;
    if (!ProceduresGroupes.RecalerDevoirsDePart || ProceduresGroupes.RecalerDevoirsDePart(lService, j)) return true;
    j.Defaire();
    UniteService.AllerA(lService);
    return false;
  }
  // No class left for it: the part goes, and a refused delete is told.
  return UniteService.AllerA(lService) && SupprimerService();
}

void ReattacherServicesDeGroupe(uint32_t aGroupe, const std::vector<uint32_t>& aQuittees,
                                const std::vector<uint32_t>& aRejointes) {
  // The parts of the joined classes are one change: a refusal takes back those
  // made, and the parts of the left classes are not touched.
  TJournalReprise j;
  bool lRefusee = false;
  SurGroupe(aGroupe, [&] {
    struct T {
      uint32_t Classe;
      TJournalReprise* Journal;
      bool Refusee;
    } t{0, &j, false};
    for (uint32_t k : aRejointes) {
      t.Classe = k;
      PourChaqueServiceDeGroupe(
          [](void* d) {
            T* t = static_cast<T*>(d);
            CreerPart(t->Classe, *t->Journal, t->Refusee);
            return t->Refusee;
          },
          &t);
      if (t.Refusee) break;
    }
    lRefusee = t.Refusee;
  });
  const char* lCle = nullptr;
  if (lRefusee) {
    lCle = j.Defaire() ? "ZelGroupePartsRejointesRefusees" : "ZelGroupePartsRejointesIncompletes";
  } else {
    // A deleted part is not put back: a refusal stops the deletes; with none
    // made, the joined classes' parts are taken back too, and the operator is
    // told whether some parts have already gone.
    uint32_t lSupprimees = 0;
    if (!Groupes_detail::SupprimerPartsQuittees(aGroupe, aQuittees, lSupprimees)) {
      if (lSupprimees != 0)
        lCle = "ZelGroupePartsQuitteesIncompletes";
      else
        lCle = j.Defaire() ? "ZelGroupePartsQuitteesRefusees" : "ZelGroupePartsRejointesIncompletes";
    }
  }
  j.Valider();
  SurGroupe(aGroupe, [] { RecalculerGenreNotationGroupe(); });
  if (lCle) MessageKal(true, TraduireCle(lCle), "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
}

/*
 * Stores pupil lateness and carries each change either to the server or to the local table,
 * whichever the link's mode calls for. Most routines work on the current record of UniteRetard and
 * of UniteEleve, so the caller positions those first, and loops stack and restore the position
 * around their moves. Single-record changes go through ModificationRetard, while creation has both
 * roads written out in CreerRetard. The grid routines turn a week place into a year place, go
 * through the selected pupils and note each step in a TJournalReprise, so that a refusal can undo
 * the steps before it. Re-basing shifts every stored place when the first date changes.
 */
#include "tables/discipline/Retards.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "link/NetXi.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/JournalReprise.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/OutilsDiscipline.h"
#include "tables/discipline/Suivis.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "ui/VclDialogue.h"

namespace OD = OutilsDiscipline;

namespace Retards_detail {
namespace R = DispositionRetard;

// Each field pairs its offset in the record with a second offset that is 4 lower: Place 8 goes
// with 4, Duree 56 with 52. The last field ends at 52 + 4 = 56, the packed size given above the
// list. A field moved in DispositionRetard has to be moved here too.
TypeDescriptionTable DescriptionRetard() {
  // 2 pupil, place: one lateness per pupil and place.
  return {"TableRetard",
          NumeroTable::Retard,
          0x45,
          R::Taille,
          56,
          {{OD::G::Copie, R::Place, 4, 4},
           {OD::G::Lien, R::Eleve, 8, 4, NumeroTable::Eleve},
           {OD::G::Lien, R::Motif, 12, 4, NumeroTable::MotifRetard},
           {OD::G::Copie, R::Regle, 16, 1},
           {OD::G::Lien, R::LettreType, 20, 4, NumeroTable::LettreType},
           {OD::G::Copie, R::DateEcheance, 24, 8},
           {OD::G::Copie, R::Selection, 32, 1},
           {OD::G::Lien, R::SMSType, 36, 4, NumeroTable::SMSType},
           {OD::G::Copie, R::Marque2, 40, 1},
           {OD::G::Texte, R::Texte, 41, 8},
           {OD::G::Copie, R::Duree, 52, 4}},
          {{true, {{R::Eleve, 4, &ComparaisonEntiersLongs}, {R::Place, 4, &ComparaisonEntiersLongs}}}},
          false,
          true};  // not among the positions saved for every table
}

// A modify order on the current lateness: the server gets aDonnees; here
// aAppliquer changes a copy of the record that is then stored.
template <typename F>
bool ModificationRetard(CodeTraitement aCode, const void* aDonnees, uint32_t aTaille, F aAppliquer) {
  // Without a current lateness there is nothing to change, and no order is sent.
  if (!UniteRetard.Existe()) return false;
  if (LienEstHorsModeExclusif()) {
    EmpilerCommande(aCode);
    // On this road only the order leaves, under the ident of the lateness. The local record is not
    // touched here, so aAppliquer is not run and the fields keep their old values when this
    // returns.
    const bool r = LienRequete(aCode, UniteRetard.Ident(), aTaille, aDonnees, false) != 0;
    DepilerCommande();
    return r;
  }
  // The change is made on a copy, so a refused Modifier does not leave a half-changed current
  // record behind.
  std::vector<uint8_t> lCopie(UniteRetard.Enregistrement(), UniteRetard.Enregistrement() + R::Taille);
  aAppliquer(lCopie.data());
  return UniteRetard.Modifier(aCode, lCopie.data());
}

// Gives a record number, not an ident, and 0 when the pupil has no lateness there. The front entry
// is enough because key 2 allows a single lateness per pupil and place.
uint32_t RetardALaPlace(uint32_t aEleve, int32_t aPlace) {
  const std::vector<uint32_t> n =
      UniteRetard.NumerosAvecCle(2, {{R::Eleve, 4, aEleve}, {R::Place, 4, static_cast<uint32_t>(aPlace)}});
  return n.empty() ? 0 : n.front();
}

// Lateness are stored by year place while the grid speaks in week places, so the grid routines
// convert here before any lookup.
int32_t PlaceAnnee(uint32_t aPlaceSemaine, uint32_t aSemaine) {
  return static_cast<int32_t>(PlaceAnneeDePlaceSemaine(aPlaceSemaine, aSemaine));
}
uint32_t PremiereSemaine() { return ProceduresDiscipline.PremiereSemaineGrille(); }

}  // namespace Retards_detail

using namespace Retards_detail;

TUniteRetard UniteRetard(DescriptionRetard());

// Follow-ups and file elements are found through the lateness that is current, so the position
// must still be on the record being deleted.
void TUniteRetard::CascadeSuppression() {
  SupprimerElementsDeCible(GenreElementDossier::Retard, XiNumeroCourant(Handle()), 0);
  SupprimerSuivisDeRetard();
}

void ViderEnregistrementRetard(uint8_t* aEnregistrement) { std::memset(aEnregistrement, 0, R::Taille); }

bool CreerRetard(uint32_t aEleve, int32_t aPlace, uint32_t aMotif, const std::string& aTexte, int32_t aDuree) {
  uint8_t* e = UniteRetard.Enregistrement();
  if (!e || !UniteEleve.Existe()) return false;
  // The text field holds a length byte and 8 characters: "texte trop long" is kept as "texte tr".
  // Both roads use this cut text, which keeps the copies below within bounds.
  const std::string lTexte = aTexte.substr(0, 8);
  if (LienEstHorsModeExclusif()) {
    // The server is given idents, whereas the local record holds record numbers. A pupil without
    // ident or a reason that does not exist is refused before anything is sent.
    const uint32_t lEleve = OD::IdentDe(NumeroTable::Eleve, aEleve);
    if (lEleve == 0 || (aMotif != 0 && !OD::Existe(NumeroTable::MotifRetard, aMotif))) return false;
    // Layout of the request: place at 0, pupil at 4, reason at 8, minutes at 12, text length at
    // 16, then up to 8 characters from 17 to 24. The remaining bytes stay zero.
    uint8_t lRequete[28] = {};
    OD::Ecrire32(lRequete, static_cast<uint32_t>(aPlace));
    OD::Ecrire32(lRequete + 4, lEleve);
    OD::Ecrire32(lRequete + 8, OD::IdentDe(NumeroTable::MotifRetard, aMotif));
    OD::Ecrire32(lRequete + 12, static_cast<uint32_t>(aDuree));
    lRequete[16] = static_cast<uint8_t>(lTexte.size());
    std::memcpy(lRequete + 17, lTexte.data(), lTexte.size());
    uint8_t lReponse[4] = {};
    EmpilerCommande(CM_CREER_RETARD);
    const bool r = LienRequete(CM_CREER_RETARD, 0, sizeof lRequete, lRequete, false, lReponse, 4) != 0;
    // The answer is the ident of the new lateness. Moving onto it makes it the current record, as
    // on the local road.
    if (r) TrouverRetard(OD::Lire32(lReponse));
    DepilerCommande();
    return r;
  }
  EmpilerCommande(CM_CREER_RETARD);
  UniteEleve.EmpilerPosition();
  DebuterModificationLocale(true, true);
  bool lInsere = false;
  uint32_t lLettreMotif = 0, lSMSMotif = 0;
  // The pupil has to be current for the guardian SMS check further down, not only to prove that it
  // exists.
  const bool lEleveExiste = UniteEleve.AllerA(aEleve);
  if (lEleveExiste && (aMotif == 0 || ProceduresDiscipline.LiensMotifRetard(aMotif, lLettreMotif, lSMSMotif))) {
    int32_t& lCompteur = CompteursArticles[static_cast<size_t>(SlotBaseCourant())][NumeroTable::Retard];
    UniteRetard.EmpilerPosition();
    // The last record by ident may be ahead of the counter, which would hand out an ident already
    // taken. With the counter at 10 and a last ident of 15, the counter goes to 15 and the new
    // lateness gets 16.
    if (XiDernier(e, 1) && static_cast<uint32_t>(lCompteur) < UniteRetard.Ident()) {
      lCompteur = static_cast<int32_t>(UniteRetard.Ident());
      MarquerBaseModifiee();
    }
    UniteRetard.DepilerPosition();
    const bool lSMS = !AucunResponsableSMSEleve();
    uint32_t lLettre = 0, lSMSType = 0;
    if (aMotif != 0) {
      // A reason brings its own letter and SMS types. Without a reason they come from the base
      // parameters, where a type that is not found gives 0. In both cases the SMS type is kept
      // only if a guardian takes SMS.
      lLettre = lLettreMotif;
      if (lSMS) lSMSType = lSMSMotif;
    } else {
      lLettre = ProceduresDiscipline.TrouverLettreType(Parametres().LettreTypeRetardDeMotifInconnu);
      if (lSMS) lSMSType = ProceduresDiscipline.TrouverSMSType(Parametres().SMSTypeRetardDeMotifInconnu);
    }
    ++lCompteur;
    std::memset(e, 0, R::Taille);
    OD::Ecrire32(e + 4, static_cast<uint32_t>(lCompteur));
    OD::Ecrire32(e + R::Eleve, aEleve);
    OD::Ecrire32(e + R::Place, static_cast<uint32_t>(aPlace));
    OD::Ecrire32(e + R::Motif, aMotif);
    e[R::Texte] = static_cast<uint8_t>(lTexte.size());
    std::memcpy(e + R::Texte + 1, lTexte.data(), lTexte.size());
    OD::Ecrire32(e + R::Duree, static_cast<uint32_t>(aDuree));
    OD::Ecrire32(e + R::LettreType, lLettre);
    // A TDateTime of 1.0 lies before any school date, so a letter is due at once; 0.0 goes with
    // having no letter.
    const double lEcheance = lLettre != 0 ? 1.0 : 0.0;
    std::memcpy(e + R::DateEcheance, &lEcheance, 8);
    OD::Ecrire32(e + R::SMSType, lSMSType);
    // A second lateness for the same pupil and place is refused by the unique key, which shows in
    // StatutXi.
    XiInserer(e);
    lInsere = StatutXi == XI_TROUVE;
    if (lInsere) {
      SignalerModification(0, NumeroTable::Retard, 0);
      MarquerBaseModifiee();
      // The position is kept around the follow-up creation so that the new lateness is the current
      // record on return. Callers that note the creation in a journal depend on this.
      UniteRetard.EmpilerPosition();
      CreerSuivisDeRetard();
      UniteRetard.DepilerPosition();
    } else {
      // Gives the ident back after a refused insertion, so refusals leave no gaps in the
      // numbering.
      --lCompteur;
    }
  }
  // Reached on success and on refusal alike, which keeps the local change, the pupil position and
  // the command stack balanced.
  TerminerModificationLocale(nullptr);
  UniteEleve.DepilerPosition();
  DepilerCommande();
  return lInsere;
}

bool ModifierPlaceRetard(int32_t aPlace) {
  return ModificationRetard(CM_MODIFIER_PLACE_RETARD, &aPlace, 4,
                            [&](uint8_t* e) { OD::Ecrire32(e + R::Place, static_cast<uint32_t>(aPlace)); });
}

bool ModifierDureeRetard(int32_t aMinutes) {
  return ModificationRetard(CM_MODIFIER_DUREE_RETARD, &aMinutes, 4,
                            [&](uint8_t* e) { OD::Ecrire32(e + R::Duree, static_cast<uint32_t>(aMinutes)); });
}

bool ModifierReglementRetard(uint8_t aRegle) {
  return ModificationRetard(CM_MODIFIER_REGLEMENT_RETARD, &aRegle, 1, [&](uint8_t* e) { e[R::Regle] = aRegle; });
}

bool ModifierMotifRetardRetard(uint32_t aMotif) {
  uint32_t lLettre = 0, lSMS = 0;
  // Reads the letter type that goes with the reason before anything changes, and refuses an
  // unknown reason. Reason 0 skips the lookup, which leaves no letter and a due date of 0.0.
  if (aMotif != 0 && !ProceduresDiscipline.LiensMotifRetard(aMotif, lLettre, lSMS)) return false;
  const uint32_t lIdent = OD::IdentDe(NumeroTable::MotifRetard, aMotif);
  return ModificationRetard(CM_MODIFIER_MOTIFRETARD_RETARD, &lIdent, 4, [&](uint8_t* e) {
    OD::Ecrire32(e + R::Motif, aMotif);
    OD::Ecrire32(e + R::LettreType, lLettre);
    const double d = lLettre != 0 ? 1.0 : 0.0;
    std::memcpy(e + R::DateEcheance, &d, 8);
  });
}

bool ModifierLettreTypeRetard(uint32_t aLettreType) {
  // Type 0 removes the letter and needs no check. The request carries the ident and the local
  // record the record number, as for the other links.
  if (aLettreType != 0 && !OD::Existe(NumeroTable::LettreType, aLettreType)) return false;
  const uint32_t lIdent = OD::IdentDe(NumeroTable::LettreType, aLettreType);
  return ModificationRetard(CM_MODIFIER_LETTRE_TYPE_RETARD, &lIdent, 4,
                            [&](uint8_t* e) { OD::Ecrire32(e + R::LettreType, aLettreType); });
}

bool ModifierSMSTypeRetard(uint32_t aSMSType) {
  if (aSMSType != 0 && !OD::Existe(NumeroTable::SMSType, aSMSType)) return false;
  const uint32_t lIdent = OD::IdentDe(NumeroTable::SMSType, aSMSType);
  return ModificationRetard(CM_MODIFIER_SMSTYPE_RETARD, &lIdent, 4,
                            [&](uint8_t* e) { OD::Ecrire32(e + R::SMSType, aSMSType); });
}

bool ModifierDateEcheanceRetard(TDateTime aDate) {
  return ModificationRetard(CM_MODIFIER_DATE_ECHEANCE_RETARD, &aDate, 8,
                            [&](uint8_t* e) { std::memcpy(e + R::DateEcheance, &aDate, 8); });
}

bool ModifierSelectionRetard(uint8_t aMarque) {
  return ModificationRetard(CM_MODIFIER_SELECTION_RETARD, &aMarque, 1, [&](uint8_t* e) { e[R::Selection] = aMarque; });
}

bool ModifierRetardPublipostage(uint32_t aLettreType, uint8_t aMarque, TDateTime aDate) {
  if (aLettreType != 0 && !OD::Existe(NumeroTable::LettreType, aLettreType)) return false;
  // One order carries the three fields, so they are accepted or refused together. The ident is at
  // 0, the date at 8 and the mark at 16, with zeros in between and after.
  uint8_t lRequete[24] = {};
  OD::Ecrire32(lRequete, OD::IdentDe(NumeroTable::LettreType, aLettreType));
  std::memcpy(lRequete + 8, &aDate, 8);
  lRequete[16] = aMarque;
  return ModificationRetard(CM_MODIFIER_RETARD_PUBLIPOSTAGE, lRequete, sizeof lRequete, [&](uint8_t* e) {
    OD::Ecrire32(e + R::LettreType, aLettreType);
    std::memcpy(e + R::DateEcheance, &aDate, 8);
    e[R::Selection] = aMarque;
  });
}

bool SupprimerRetard() { return UniteRetard.Supprimer(CM_SUPPRIMER_RETARD); }

bool PourChaqueRetardDEleve(TypeRappelTable aRappel, void* aDonnees) {
  // Only the pupil part of key 2 is given, so all places of the current pupil match.
  return UniteRetard.PourChaqueAvecCle(2, {{R::Eleve, 4, UniteEleve.NumeroCourant()}}, aRappel, aDonnees);
}

bool PourChaqueRetard(TypeRappelTable aRappel, void* aDonnees) { return UniteRetard.PourChaque(0, aRappel, aDonnees); }

// On success the lateness found becomes the current record, ready for the change orders.
// RetardEleveExisteALaPlace only answers whether there is one.
bool RetardEleveALaPlace(int32_t aPlace) {
  const uint32_t n = RetardALaPlace(UniteEleve.NumeroCourant(), aPlace);
  return n != 0 && UniteRetard.AllerA(n);
}

bool RetardEleveExisteALaPlace(int32_t aPlace) { return RetardALaPlace(UniteEleve.NumeroCourant(), aPlace) != 0; }

bool RetardEleveDansIntervalle(int32_t aPremiere, int32_t aDerniere) {
  // Both bounds are included, with one key lookup per place, so the cost grows with the width of
  // the interval. A first place after the last gives false.
  for (int32_t p = aPremiere; p <= aDerniere; ++p)
    if (RetardALaPlace(UniteEleve.NumeroCourant(), p) != 0) return true;
  return false;
}

uint32_t NombreRetardsEleveEntreDates(TDateTime aPremiere, TDateTime aDerniere) {
  uint32_t n = 0;
  for (uint32_t r : UniteRetard.NumerosAvecCle(2, {{R::Eleve, 4, UniteEleve.NumeroCourant()}}))
    OD::Sur(UniteRetard, r, [&] {
      const TDateTime d = DateDePlace(UniteRetard.Valeur32(R::Place));
      // The first bound is cut to its day so that a time in it does not drop that day's lateness;
      // the last bound is compared as given. With 20 places a day, places 40 and 85 fall on days 2
      // and 4: days 2 to 4 count 2, days 3 to 4 count 1.
      if (d >= std::trunc(aPremiere) && d <= aDerniere) ++n;
    });
  return n;
}

// Last in key order means the highest year place, not the latest one entered: a pupil late at 40
// and 85 gives the record at 85.
uint32_t DernierRetardEleve() {
  const std::vector<uint32_t> n = UniteRetard.NumerosAvecCle(2, {{R::Eleve, 4, UniteEleve.NumeroCourant()}});
  return n.empty() ? 0 : n.back();
}

// Gives 0 when the pupil has no lateness, the same value as for place 0. A caller that must tell
// them apart asks DernierRetardEleve first.
int32_t PlaceDernierRetardEleve() {
  int32_t r = 0;
  OD::Sur(UniteRetard, DernierRetardEleve(), [&] { r = static_cast<int32_t>(UniteRetard.Valeur32(R::Place)); });
  return r;
}

uint32_t MatiereDuRetard() {
  if (!UniteRetard.Existe() || !UniteEleve.Existe()) return 0;
  OD::TRechercheCours r;
  bool lOuvert = false;
  // Splits the year place into a week and a place in that week, the form the course search
  // compares with. A place that is not open has no course, hence no subject.
  r.PlaceSemaine = PlaceSemaineDePlaceAnnee(UniteRetard.Valeur32(R::Place), r.Semaine, lOuvert);
  if (!lOuvert) return 0;
  UniteEleve.EmpilerPosition();
  // The search runs on the pupil of the lateness, who may differ from the current one, whose
  // position is restored afterwards.
  if (UniteEleve.AllerA(UniteRetard.Valeur32(R::Eleve))) {
    constexpr TDateTime Toujours = 9.2e18;
    ProceduresDiscipline.PourChaqueClasseDEleve(&OD::CoursDeClasseCorrespond, &r, false, 0, Toujours);
    // Groups are searched only when no class course matched, so a class course wins over a group
    // course at the same place.
    if (!r.Trouve) PourChaqueGroupeDEleve(&OD::CoursDeGroupeCorrespond, &r, false, 0, Toujours);
  }
  UniteEleve.DepilerPosition();
  return r.Matiere;
}

void TexteDureeRetard(std::string& aTexte) {
  // No current lateness and a duration of 0 both show as "-"; 12 minutes show as "12 " and the
  // translated unit.
  const int32_t lDuree = UniteRetard.Existe() ? static_cast<int32_t>(UniteRetard.Valeur32(R::Duree)) : 0;
  aTexte = lDuree != 0 ? std::to_string(lDuree) + " " + TraduireCle("ZelRetardMn") : "-";
}

bool CreerRetardEleveCourant(int32_t aPlace, int32_t aMinutes) {
  return CreerRetard(UniteEleve.NumeroCourant(), aPlace, ProceduresDiscipline.MotifRetardCourant(), "", aMinutes);
}

bool CreerRetardEleveSemaine(uint32_t aPlaceSemaine, int32_t aMinutes) {
  return CreerRetardEleveCourant(PlaceAnnee(aPlaceSemaine, PremiereSemaine()), aMinutes);
}

bool RetardEleveSemaine(uint32_t aPlaceSemaine) {
  return RetardEleveExisteALaPlace(PlaceAnnee(aPlaceSemaine, PremiereSemaine()));
}

bool RetardElevesSemaine(uint32_t aPlaceSemaine) {
  const int32_t lPlace = PlaceAnnee(aPlaceSemaine, PremiereSemaine());
  for (uint32_t e : ProceduresDiscipline.ElevesSelectionnes())
    if (RetardALaPlace(e, lPlace) != 0) return true;
  return false;
}

// When the pupil has no lateness there, the lookup gives 0 and nothing is deleted.
void SupprimerRetardEleveALaPlace(uint32_t aPlaceSemaine, uint32_t aSemaine) {
  OD::Sur(UniteRetard, RetardALaPlace(UniteEleve.NumeroCourant(), PlaceAnnee(aPlaceSemaine, aSemaine)),
          [] { SupprimerRetard(); });
}

void SupprimerRetardEleveSemaine(uint32_t aPlaceSemaine) {
  SupprimerRetardEleveALaPlace(aPlaceSemaine, PremiereSemaine());
}

namespace Retards_detail {
// Deletes the lateness aNumeros one by one, in the order given, and stops at
// the first refused: a delete cannot be taken back. How many are gone.
size_t SupprimerRetards(const std::vector<uint32_t>& aNumeros) {
  size_t r = 0;
  UniteRetard.EmpilerPosition();
  for (uint32_t n : aNumeros) {
    // A record that can no longer be reached stops the run just like a refused delete, so the
    // count returned covers the leading entries of the list.
    if (!UniteRetard.AllerA(n) || !SupprimerRetard()) break;
    ++r;
  }
  UniteRetard.DepilerPosition();
  return r;
}

// The lateness at the year place aPlace of the selected pupils.
std::vector<uint32_t> RetardsDesEleves(int32_t aPlace) {
  std::vector<uint32_t> r;
  for (uint32_t e : ProceduresDiscipline.ElevesSelectionnes())
    if (const uint32_t n = RetardALaPlace(e, aPlace)) r.push_back(n);
  return r;
}

void SignalerRetard(const char* aCle) {
  MessageKal(true, TraduireCle(aCle), "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
}
}  // namespace Retards_detail

void SupprimerRetardsElevesSemaine(uint32_t aPlaceSemaine) {
  if (!UniteEleve.Existe()) return;
  // The record numbers are gathered before the first delete. Of three lateness, a refusal on the
  // first reports a plain refusal, a refusal on the second reports an incomplete deletion, and an
  // empty list says nothing.
  const std::vector<uint32_t> l = RetardsDesEleves(PlaceAnnee(aPlaceSemaine, PremiereSemaine()));
  const size_t lFaits = SupprimerRetards(l);
  if (lFaits == 0 && !l.empty())
    SignalerRetard(l.size() == 1 ? "ZelRetardSuppressionRefusee" : "ZelRetardsSuppressionRefusee");
  else if (lFaits < l.size())
    SignalerRetard("ZelRetardsSuppressionIncomplete");
}

int32_t ConflitRetardAbsence(int32_t aPlace) {
  // An absence covering the place is looked for first, so a pupil with both conflicts counts as
  // absent. The open absence must start strictly before the place to give 2.
  if (ProceduresDiscipline.PlacesDeCoursDEleveDansIntervalle(aPlace, aPlace) != 0) return 1;
  int32_t lDebut = 0;
  if (ProceduresDiscipline.AbsenceOuverteDEleve(lDebut) && lDebut < aPlace) return 2;
  return 0;
}

int64_t EtatRetardPlace(uint32_t aPlaceSemaine) {
  // The state is 64 bits wide so that -1 and the unsigned record numbers of reasons can be
  // compared without wrapping.
  constexpr int64_t lMixte = 2147483647;
  const int32_t lPlace = PlaceAnnee(aPlaceSemaine, PremiereSemaine());
  int64_t lEtat = -1;
  bool lPremier = true;
  for (uint32_t e : ProceduresDiscipline.ElevesSelectionnes()) {
    if (lEtat == lMixte) break;
    bool lTrouve = false;
    OD::Sur(UniteRetard, RetardALaPlace(e, lPlace), [&] {
      lTrouve = true;
      const int64_t m = UniteRetard.Valeur32(R::Motif);
      // Only the first pupil may set the state. Reasons 4 and 4 give 4; 4 then none gives mixed at
      // the check after this block; none then 4 gives mixed here, because lPremier is already
      // false and 4 differs from -1.
      if (lEtat == -1 && lPremier)
        lEtat = m;
      else if (m != lEtat)
        lEtat = lMixte;  // another reason, or an earlier pupil without lateness here
    });
    if (!lTrouve && lEtat >= 0) lEtat = lMixte;
    lPremier = false;
  }
  return lEtat;
}

namespace Retards_detail {
// The lateness of the selected pupils at p, one change on both roads: a new
// one to each pupil without (one per pupil and place), the duration then the
// current reason to those there (their follow-ups and file elements stay); a
// pupil absent there loses the one he had, last, since a delete cannot be
// taken back. False on a refusal, every step made taken back, unless a delete
// was made before the refused one or the take-back was refused (aIncomplet). The pupils that could not be
// given one are counted.
bool SaisirRetardsElevesSemaine(uint32_t aPlaceSemaine, uint32_t aMotif, int32_t aMinutes, uint32_t& aAbsents,
                                uint32_t& aOuvertes, bool& aIncomplet) {
  const int32_t lPlace = PlaceAnnee(aPlaceSemaine, PremiereSemaine());
  std::vector<uint32_t> lSansRetard, lAvecRetard, lASupprimer;
  UniteEleve.EmpilerPosition();
  // All pupils are sorted into lists before any change, so each decision rests on the state found
  // at the start. The conflict check reads the current pupil, hence the move before it.
  for (uint32_t e : ProceduresDiscipline.ElevesSelectionnes()) {
    if (!UniteEleve.AllerA(e)) continue;
    const int32_t lConflit = ConflitRetardAbsence(lPlace);
    const uint32_t n = RetardALaPlace(e, lPlace);
    if (lConflit != 0) {
      ++(lConflit == 1 ? aAbsents : aOuvertes);
      if (n != 0) lASupprimer.push_back(n);
    } else {
      (n == 0 ? lSansRetard : lAvecRetard).push_back(n == 0 ? e : n);
    }
  }
  TJournalReprise j;
  bool lFait = true;
  UniteRetard.EmpilerPosition();
  for (uint32_t e : lSansRetard) {
    if (!UniteEleve.AllerA(e)) continue;
    // The new lateness take the current reason through CreerRetardEleveSemaine, not aMotif, so the
    // caller must pass the current reason as aMotif.
    if (!(lFait = CreerRetardEleveSemaine(aPlaceSemaine, aMinutes))) break;
    j.NoterCreation(UniteRetard, CM_SUPPRIMER_RETARD);
  }
  UniteEleve.DepilerPosition();
  for (uint32_t n : lAvecRetard) {
    // After a refused creation lFait is false and the two loops over existing lateness change
    // nothing more.
    if (!lFait || !UniteRetard.AllerA(n)) continue;
    const uint32_t lIdent = UniteRetard.Ident();
    const int32_t lDuree = static_cast<int32_t>(UniteRetard.Valeur32(R::Duree));
    // A duration that is already right sends no order and needs no undo step.
    if (lDuree == aMinutes) continue;
    if (!(lFait = ModifierDureeRetard(aMinutes))) break;
    // The undo step finds the lateness again by its ident, since the current record will have
    // moved on by the time it runs.
    j.Noter([lIdent, lDuree] { return UniteRetard.Trouver(lIdent) && ModifierDureeRetard(lDuree); });
  }
  // The reason also sets the letter type and its date: the whole record is put back.
  for (uint32_t n : lAvecRetard) {
    if (!lFait || !UniteRetard.AllerA(n) || UniteRetard.Valeur32(R::Motif) == aMotif) continue;
    lFait = j.Modification(UniteRetard, CM_MODIFIER_RETARD, [&] { return ModifierMotifRetardRetard(aMotif); });
  }
  UniteRetard.DepilerPosition();
  if (lFait) {
    const size_t lFaits = SupprimerRetards(lASupprimer);
    lFait = lFaits == lASupprimer.size();
    // Deletes already made cannot be undone, so the other changes are kept and the result is
    // reported as incomplete. With two to delete, a refusal on the second ends here; a refusal on
    // the first leaves lFaits at 0 and goes on to the undo below.
    if (!lFait && lFaits != 0) {
      j.Valider();
      aIncomplet = true;
      return false;
    }
  }
  if (lFait) {
    j.Valider();
    return true;
  }
  if (!j.Defaire()) aIncomplet = true;
  return false;
}

void SignalerConflits(size_t aEleves, uint32_t aAbsents, uint32_t aOuvertes) {
  if (aAbsents == 0 && aOuvertes == 0) return;
  std::string lTexte;
  // One message at most is shown, and absent pupils take precedence: one absent and one with an
  // open absence out of three selected gives only the absent text. The wording for a single pupil
  // depends on how many were selected, not on how many conflict.
  if (aEleves == 1)
    lTexte = TraduireCle(aAbsents != 0 ? "ZelRetardEleveAbsent" : "ZelRetardEleveAbsenceOuverte");
  else if (aAbsents == 1)
    lTexte = TraduireCle("ZelRetardUnEleveAbsent");
  else if (aAbsents >= 2)
    lTexte = std::to_string(aAbsents) + " " + TraduireCle("ZelRetardElevesAbsents");
  else if (aOuvertes == 1)
    lTexte = TraduireCle("ZelRetardUnEleveAbsenceOuverte");
  else
    lTexte = std::to_string(aOuvertes) + " " + TraduireCle("ZelRetardElevesAbsenceOuverte");
  MessageKal(true, lTexte, "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
}
}  // namespace Retards_detail

void CreerRetardsElevesSemaine(uint32_t aPlaceSemaine, int32_t aMinutes) {
  if (!UniteEleve.Existe()) return;
  const std::vector<uint32_t> lEleves = ProceduresDiscipline.ElevesSelectionnes();
  const int32_t lPlace = PlaceAnnee(aPlaceSemaine, PremiereSemaine());
  uint32_t lAbsents = 0, lOuvertes = 0;
  // The new lateness of the pupils are one change; one already there is kept.
  TJournalReprise j;
  bool lFait = true;
  UniteEleve.EmpilerPosition();
  for (uint32_t e : lEleves) {
    if (!lFait) break;
    if (!UniteEleve.AllerA(e)) continue;
    switch (ConflitRetardAbsence(lPlace)) {
      case 0:
        if (!RetardEleveExisteALaPlace(lPlace)) {
          lFait = CreerRetardEleveSemaine(aPlaceSemaine, aMinutes);
          // Relies on CreerRetard leaving the new lateness current; the undo of a creation is a
          // delete.
          if (lFait) j.NoterCreation(UniteRetard, CM_SUPPRIMER_RETARD);
        }
        break;
      case 1:
        ++lAbsents;
        break;
      default:
        ++lOuvertes;
        break;
    }
  }
  UniteEleve.DepilerPosition();
  if (!lFait) {
    // Undoes the lateness created before the refusal. The message tells whether that worked, and
    // the conflicts are not reported in this case.
    const bool lRepris = j.Defaire();
    SignalerRetard(!lRepris              ? "ZelRetardsCreationIncomplete"
                   : lEleves.size() == 1 ? "ZelRetardCreationRefusee"
                                         : "ZelRetardsCreationRefusee");
    return;
  }
  j.Valider();
  SignalerConflits(lEleves.size(), lAbsents, lOuvertes);
}

void BasculerRetardsPlace(uint32_t aPlaceSemaine, int32_t aMinutes) {
  if (!RetardElevesSemaine(aPlaceSemaine)) {
    CreerRetardsElevesSemaine(aPlaceSemaine, aMinutes);
    return;
  }
  const int64_t lEtat = EtatRetardPlace(aPlaceSemaine);
  const uint32_t lMotif = ProceduresDiscipline.MotifRetardCourant();
  // The state equals the current reason only when every selected pupil has a lateness with it, and
  // then the toggle removes them. With current reason 3, a pupil at reason 4 beside one without
  // lateness is mixed: the first is changed to 3 and the second gets a new lateness.
  if (lEtat == static_cast<int64_t>(lMotif)) {
    SupprimerRetardsElevesSemaine(aPlaceSemaine);
    return;
  }
  // Lateness re-reasoned to the current reason: a reason that has gone
  // could be given to none, so the old ones stay.
  uint32_t lLettre = 0, lSMS = 0;
  // Each road checks the reason with its own lookup. The letter and SMS types returned here are
  // not used; only the existence counts.
  const bool lMotifPresent =
      lMotif == 0 || (LienEstHorsModeExclusif() ? OD::Existe(NumeroTable::MotifRetard, lMotif)
                                                : ProceduresDiscipline.LiensMotifRetard(lMotif, lLettre, lSMS));
  if (!lMotifPresent || !UniteEleve.Existe()) return;
  const size_t lEleves = ProceduresDiscipline.ElevesSelectionnes().size();
  uint32_t lAbsents = 0, lOuvertes = 0;
  bool lIncomplet = false;
  if (!SaisirRetardsElevesSemaine(aPlaceSemaine, lMotif, aMinutes, lAbsents, lOuvertes, lIncomplet)) {
    SignalerRetard(lIncomplet      ? "ZelRetardsModificationIncomplete"
                   : lEleves == 1 ? "ZelRetardModificationRefusee"
                                  : "ZelRetardsModificationRefusee");
    return;
  }
  SignalerConflits(lEleves, lAbsents, lOuvertes);
}

uint32_t RecalerRetardsSurPremiereDate(TDateTime aAncienDebut) {
  const TDateTime lNouveau = DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())];
  if (NombreRetard() == 0 || lNouveau == aAncienDebut) return 0;
  DebuterModificationLocale(true, true);
  const int64_t lP = OD::PlacesParJour();
  // Shift in places: a start 7 days later with 20 places a day gives 140, so place 190 becomes 50
  // and place 50 becomes -90, which is outside the year.
  const int64_t lDecalage = static_cast<int64_t>(std::trunc((lNouveau - aAncienDebut) * static_cast<double>(lP)));
  // True when the lateness is moved or deleted.
  auto lDeplacer = [&](uint32_t aNumero) {
    bool lFait = true;
    OD::Sur(UniteRetard, aNumero, [&] {
      const int64_t lPlace = static_cast<int32_t>(UniteRetard.Valeur32(R::Place)) - lDecalage;
      // The sum is kept in 64 bits, so a negative or too large place is seen before it is
      // narrowed. With 20 places a day the highest place kept is 7280.
      if (lPlace < 0 || lPlace > lP * 364)
        SupprimerRetard();
      else
        lFait = ModifierPlaceRetard(static_cast<int32_t>(lPlace));
    });
    return lFait;
  };
  std::vector<uint32_t> lReste;
  // A move can be refused because its target still holds a lateness of the same pupil that has not
  // moved yet. Going from 300 to 160 fails while another is at 160; once that one is at 20, the
  // retry succeeds.
  for (uint32_t n : OD::NumerosEnOrdre(UniteRetard))
    if (!lDeplacer(n)) lReste.push_back(n);
  // Retry from the last entry towards the first until a whole pass moves nothing.
  for (bool lBouge = true; lBouge && !lReste.empty();) {
    lBouge = false;
    // Going backwards lets an entry be erased without shifting those still to visit. Every further
    // pass needs at least one success, so the loop ends: two lateness that are always refused cost
    // two first attempts and two retries.
    for (size_t i = lReste.size(); i-- > 0;)
      if (lDeplacer(lReste[i])) {
        lReste.erase(lReste.begin() + static_cast<std::ptrdiff_t>(i));
        lBouge = true;
      }
  }
  TerminerModificationLocale(nullptr);
  return static_cast<uint32_t>(lReste.size());
}

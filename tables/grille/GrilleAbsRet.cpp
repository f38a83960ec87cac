/*
 * Turns presses, drags and releases on a week grid into absences, lateness or exclusions for the
 * selected pupils, and answers what the drawing side asks about colours, day buttons, reasons and
 * title. For absences (GenreSaisieGrille 0) a press anchors a range, moves stretch it and the
 * release writes it; lateness (1) and exclusions (2) act on the released place alone. After an
 * entry the per-place sets are rebuilt before the event rows, then the grid is repainted. The drag
 * state lives in the globals below, and the controls are reached through the callbacks held by
 * Procedures().
 */
#include "tables/grille/GrilleAbsRet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "store/LongSet.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Discipline.h"
#include "tables/references/Motifs.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/Dispenses.h"
#include "tables/viescolaire/JoursFeries.h"
#include "ui/Patience.h"
#include "ui/VclCouleurs.h"
#include "ui/VclDialogue.h"
#include "users/Droits.h"

uint32_t ObjetDossierCourant = 0;
// PlaceAncre and PlaceCourante are week places (day times places per day, plus row), not year
// places; PlaceAnneeDePlaceSemaine converts them. During a drag either one may be the larger.
int32_t PlaceAncre = 0;
int32_t PlaceCourante = 0;
bool GlissementEnCours = false;
// Set from the release of an absence drag until the entry is done, the question to the user
// included. It keeps the range preview painted while GlissementEnCours is already false, and stops
// a press from starting another absence drag.
bool ValidationEnCours = false;
bool PremierDeplacement = false;
bool PleinEcran = false;
uint8_t GenreListeEleves = 0;
uint8_t GrilleActive = 0;
uint8_t TextesCoursDetaillesGrille = 1;

namespace GrilleAbsRet_detail {
TypeProceduresEcranGrille& Procedures() {
  static TypeProceduresEcranGrille p;
  return p;
}
// At least 1, because with 0 places a day every column would map onto the same week places.
int32_t P() { return std::max(Parametres().PlacesParJour, 1); }
std::string Cle(const char* aCle) { return TraduireCle(aCle); }
// Week 1 stands in when no week is selected, so that place and date conversions still get a week
// number.
uint32_t PremiereSemaine() {
  const TypeDomaine d = DomaineDeLaGrille();
  return d.Vide() ? 1u : static_cast<uint32_t>(TMethodesDomaine::PremiereSemaine(d));
}
size_t NombreSemaines() { return static_cast<size_t>(TMethodesDomaine::NombreSemaines(DomaineDeLaGrille())); }
bool DomaineVide() { return DomaineDeLaGrille().Vide(); }
void Information(const std::string& aTexte) { MessageKal(false, aTexte, "", gmkInformation, bmkFermer); }
// 6 is the Yes result of a message box; any other result counts as a refusal.
bool Question(const char* aOperation, const char* aValider) {
  return MessageKal(false, Cle(aOperation) + "\r\n" + Cle(aValider), "", gmkConfirmation, bmkOui | bmkNon) == 6;
}
// The half-day of the place is worked and, with one selected week, the day is no holiday.
bool PlaceSaisissable(uint32_t w) {
  if (DemiJourneeNonTravaillee(w)) return false;
  return NombreSemaines() != 1 || !PlaceSemaineFeriee(w, PremiereSemaine());
}
// Both callers run ReconstruireEnsemblesAbsences first. The list is told only once the rows are
// filled.
void ReconstruireLignes() {
  PatienterPendant(Cle("ZelConstTraitementEnCours"), [] { RemplirTableLignesEvenements(); });
  Procedures().ListeRafraichie();
}
// The pupil of the single selection is outside the list's class or group on aDate.
bool EleveHorsListe(TDateTime aDate) {
  TypeProceduresEcranGrille& p = Procedures();
  if (EnsembleElevesAbsences.size() != 1 || !p.ControleAppartenance() || p.NombreClasses() <= 1) return false;
  if (GenreListeEleves != 3 && GenreListeEleves != 4) return false;
  if (p.EleveDansListe(EnsembleElevesAbsences.front(), GenreListeEleves, aDate)) return false;
  Information(Cle(GenreListeEleves == 3 ? "EcnAffGrilleAbsRetEleveEleveEnDehorsDeLaClasse"
                                        : "EcnAffGrilleAbsRetEleveEleveEnDehorsDuGroupe") +
              " " + FormatDateTime("dd/mm/yyyy", aDate));
  return true;
}
// A pupil's open absence ends before the pressed year place.
bool PressionApresAbsenceOuverte(uint32_t aPlaceAn) {
  bool lRefus = false;
  UniteEleve.EmpilerPosition();
  UniteAbsence.EmpilerPosition();
  for (uint32_t e : EnsembleElevesAbsences) {
    if (!UniteEleve.AllerA(e) || !PositionnerSurAbsenceOuverteDEleve()) continue;
    // The comparison is strict: a press on the place where the open absence currently ends is
    // still accepted, the next one is refused.
    if (static_cast<int64_t>(aPlaceAn) > FinEffectiveAbsence()) {
      lRefus = true;
      break;
    }
  }
  UniteAbsence.DepilerPosition();
  UniteEleve.DepilerPosition();
  return lRefus;
}
}  // namespace GrilleAbsRet_detail

namespace GAR = GrilleAbsRet_detail;

TypeProceduresEcranGrille& ProceduresEcranGrille() { return GAR::Procedures(); }
// Assigning a default value brings back the harmless default callbacks rather than empty ones, so
// they can still be called without a test.
void ReinitialiserProceduresEcranGrille() { GAR::Procedures() = {}; }

// With 4 places a day, column 1 and row 2 give 1 * 4 + 2 = 6.
int32_t PlaceDeCellule(int32_t c, int32_t r) { return c * GAR::P() + r; }

// A negative place is treated as 0, and the time of day is cut off so that the result can be
// compared with whole dates.
TDateTime DateDePlaceGrille(int32_t w) {
  return std::floor(
      DateDePlace(PlaceAnneeDePlaceSemaine(static_cast<uint32_t>(std::max(w, 0)), GAR::PremiereSemaine())));
}

// PlaceAncre is stored before the tests, so even a refused press moves it. What lets a release
// write something is GlissementEnCours, set here only when PlaceSaisissable accepts the place.
void GrillePression(int32_t c, int32_t r) {
  TypeProceduresEcranGrille& p = GAR::Procedures();
  PlaceAncre = PlaceDeCellule(c, r);
  const TDateTime d = DateDePlaceGrille(PlaceAncre);
  if ((ProfesseurConnecte != 0 && !ProfesseurPeutSaisirAbsence(d)) || p.Occupe()) return;
  if (GAR::EleveHorsListe(d)) return;
  const uint32_t w = static_cast<uint32_t>(PlaceAncre);
  // Lateness and exclusions have no range: the press merely arms the release, and
  // GrilleDeplacement leaves PlaceCourante alone for these kinds.
  if (GenreSaisieGrille != 0) {
    if (!EnsembleElevesAbsences.empty()) {
      p.EffacerSelectionListe();
      GlissementEnCours = GAR::PlaceSaisissable(w);
    }
    return;
  }
  if (ValidationEnCours || EnsembleElevesAbsences.empty()) return;
  if (GAR::DomaineVide()) {
    MessageKal(false,
               GAR::Cle("EcnAffGrilleAbsenceEleveSaisieGrilleImpossible") + "\r\n" +
                   GAR::Cle("EcnAffGrilleAbsenceEleveAucuneSemaineActive"),
               "", gmkInformation, bmkFermer);
    return;
  }
  p.EffacerSelectionListe();
  if (GAR::PressionApresAbsenceOuverte(PlaceAnneeDePlaceSemaine(w, GAR::PremiereSemaine()))) {
    GAR::Information(GAR::Cle("EcnAffGrilleAbsRetEleveImpossibleSaisir"));
    return;
  }
  PlaceCourante = PlaceAncre;
  GlissementEnCours = GAR::PlaceSaisissable(w);
  // PlaceCourante already equals the pressed place, so without this flag the call below would see
  // no change and the pressed place would not be repainted.
  PremierDeplacement = true;
  GrilleDeplacement(c, r);
}

void GrilleDeplacement(int32_t c, int32_t r) {
  TypeProceduresEcranGrille& p = GAR::Procedures();
  const int32_t w = PlaceDeCellule(c, r);
  // Outside a drag, a teacher gets the no-drop cursor over places before the day given by
  // DernierJourOuvreAvant or after today. This only guides the eye; the refusal itself comes from
  // ProfesseurPeutSaisirAbsence at press and release.
  if (!GlissementEnCours && ProfesseurConnecte != 0) {
    const TDateTime lAujourdhui = std::floor(Now());
    const int32_t lDe = PlaceDeDate(DernierJourOuvreAvant(lAujourdhui));
    // The place of tomorrow at midnight, less one, is the last place of today.
    const int32_t lA = PlaceDeDate(lAujourdhui + 1) - 1;
    const int32_t a = static_cast<int32_t>(PlaceAnneeDePlaceSemaine(static_cast<uint32_t>(w), GAR::PremiereSemaine()));
    p.CurseurInterdit(a < lDe || a > lA);
  }
  if (GenreSaisieGrille != 0 || !GlissementEnCours || GAR::DomaineVide()) return;
  if (PremierDeplacement || w != PlaceCourante) {
    PremierDeplacement = false;
    // Repainting from the old to the new place serves growing and shrinking ranges alike: going
    // back from 5 to 3 repaints 3 to 5. PlaceCourante is updated after the call, so a callback
    // that painted at once would still use the old range in CouleurPlaceGrille.
    p.InvaliderPlaces(std::min(w, PlaceCourante), std::max(w, PlaceCourante));
    PlaceCourante = w;
  }
}

void GrilleRelachement(int32_t c, int32_t r) {
  TypeProceduresEcranGrille& p = GAR::Procedures();
  const int32_t g = PlaceDeCellule(c, r);
  const TDateTime d = DateDePlaceGrille(g);
  // The date is tested again because the drag may have ended on another day than the pressed one.
  // The repaint removes the preview of the abandoned range.
  if (ProfesseurConnecte != 0 && !ProfesseurPeutSaisirAbsence(d)) {
    GlissementEnCours = false;
    p.RafraichirGrille();
    return;
  }
  const bool lEleves = !EnsembleElevesAbsences.empty();
  if (GenreSaisieGrille == 1 || GenreSaisieGrille == 2) {
    if (!GlissementEnCours || !lEleves || GAR::DomaineVide()) return;
    bool lOui = true;
    if (EnsembleElevesAbsences.size() >= 2)
      lOui = GAR::Question("EcnAffGrilleRetardEleveOperationDemande", "EcnAffGrilleRetardEleveVoulezVousValider");
    const uint32_t w = static_cast<uint32_t>(g);
    // The released place is tested here, not the pressed one: its half-day must be worked, its
    // date not before the first place of the year, and its day no holiday in the first selected
    // week. PlaceSaisissable skips the holiday test when several weeks are selected, so a drag may
    // start and still write nothing here.
    if (lOui && !DemiJourneeNonTravaillee(w) && d >= std::floor(DateDePlace(0)) &&
        !PlaceSemaineFeriee(w, GAR::PremiereSemaine())) {
      // The two calls take different places: the exclusion gets a year place in the first selected
      // week, the lateness gets the week place.
      if (GenreSaisieGrille == 2)
        BasculerExclusionsDuCours(static_cast<int32_t>(PlaceAnneeDePlaceSemaine(w, GAR::PremiereSemaine())),
                                  ObjetDossierCourant);
      else
        BasculerRetardsPlace(w, DureeRetardDefaut);
      ReconstruireEnsemblesAbsences();
      GAR::ReconstruireLignes();
    }
    // Reached after a No or a refused place as well, so the grid is repainted and the drag ends
    // whatever the outcome.
    p.RafraichirGrille();
    GlissementEnCours = false;
    p.ActualiserBoutonsJours();
    return;
  }
  if (!GlissementEnCours || GAR::DomaineVide()) {
    p.ActualiserBoutonsJours();
    return;
  }
  // Cleared before the question is shown, so that mouse moves arriving meanwhile cannot change the
  // range; GrilleDeplacement ignores them once this is false.
  GlissementEnCours = false;
  PlaceCourante = g;
  // SaisirIntervalleAbsence receives the lower place first: a drag from 5 back to 2 is entered as
  // 2 to 5.
  if (PlaceAncre > PlaceCourante) std::swap(PlaceAncre, PlaceCourante);
  ValidationEnCours = true;
  bool lAppliquer = true;
  if (EnsembleElevesAbsences.size() >= 2)
    lAppliquer = GAR::Question("EcnAffGrilleAbsenceEleveOperationDemande", "EcnAffGrilleAbsenceEleveVoulezVousValider");
  if (lAppliquer)
    PatienterPendant(GAR::Cle("ZelConstTraitementEnCours"), [] {
      // The last argument is true when the range is a single place, as after a plain click.
      SaisirIntervalleAbsence(static_cast<uint32_t>(PlaceAncre), static_cast<uint32_t>(PlaceCourante),
                              PlaceAncre == PlaceCourante);
    });
  // From here CouleurPlaceGrille stops showing the preview and uses the recorded states again.
  ValidationEnCours = false;
  if (lAppliquer) {
    // After a No the range keeps its places, in increasing order; it is no longer painted since
    // both flags are false.
    PlaceAncre = PlaceCourante = 0;
    ReconstruireEnsemblesAbsences();
    GAR::ReconstruireLignes();
  }
  p.RafraichirGrille();
  p.ActualiserBoutonsJours();
}

// Picks up the reason of the clicked place as the current one. State 0, an absence without reason,
// also counts and clears the current reason; a mixed place or one without absence leaves it
// unchanged. Exclusions have no such pick-up.
void GrilleClicUnique(int32_t c, int32_t r) {
  const uint32_t w = static_cast<uint32_t>(PlaceDeCellule(c, r));
  if (GenreSaisieGrille == 0) {
    const int32_t e = EtatAbsencePlace(w);
    if (e >= 0 && e != EtatMixte) MotifAbsenceCourant = static_cast<uint32_t>(e);
  } else if (GenreSaisieGrille == 1) {
    const int64_t e = EtatRetardPlace(w);
    if (e >= 0 && e != EtatMixte) MotifRetardCourant = static_cast<uint32_t>(e);
  }
}

// White stands for no reason, a missing table and a reason that no longer exists. The table's
// position is restored, so painting does not disturb a caller that is reading the reasons.
TColor CouleurMotifAbsence(uint32_t aMotif) {
  if (aMotif == 0 || !UniteMotifAbsence.Existe()) return 0xFFFFFF;
  UniteMotifAbsence.EmpilerPosition();
  const TColor c = UniteMotifAbsence.AllerA(aMotif)
                       ? static_cast<TColor>(UniteMotifAbsence.Valeur32(DispositionMotifAbsence::Couleur))
                       : TColor(0xFFFFFF);
  UniteMotifAbsence.DepilerPosition();
  return c;
}

// The first match wins: a recorded lateness, then the range being entered, then the recorded
// absence. A lateness therefore stays visible inside a dragged range.
TColor CouleurPlaceGrille(int32_t w) {
  const uint32_t u = static_cast<uint32_t>(std::max(w, 0));
  const int64_t lRetard = EtatRetardPlace(u);
  if (lRetard == 0) return 0xFFFFFF;
  if (lRetard == EtatMixte) return CouleurGrisGrille;
  if (lRetard > 0) return GAR::Procedures().CouleurMotifRetard(static_cast<uint32_t>(lRetard));
  const int32_t lEtat = EtatAbsencePlace(u);
  // The bounds go through min and max because the anchor lies above the current place when the
  // user drags backwards.
  if (((GenreSaisieGrille == 0 && GlissementEnCours) || ValidationEnCours) &&
      w >= std::min(PlaceAncre, PlaceCourante) && w <= std::max(PlaceAncre, PlaceCourante)) {
    // The place is about to lose its absence when it already bears the current reason.
    const bool lMeme = lEtat >= 0 && lEtat != EtatMixte && static_cast<uint32_t>(lEtat) == MotifAbsenceCourant;
    if (lMeme) return CouleurFondGrille;
    if (MotifAbsenceCourant == 0) return 0xFFFFFF;
    return CouleurMotifAbsence(MotifAbsenceCourant);
  }
  // Grey covers both no absence and a mixed selection, whereas white below means absent without a
  // reason.
  if (lEtat == EtatAucuneAbsence || lEtat == EtatMixte) return CouleurGrisGrille;
  if (lEtat == 0) return 0xFFFFFF;
  return CouleurMotifAbsence(static_cast<uint32_t>(lEtat));
}

TColor CouleurPlaceCourante() { return 0x3399FF; }

// A lateness without a reason, state 0, counts as one; -1 is the state without lateness.
bool RetardALaPlaceGrille(int32_t w) { return EtatRetardPlace(static_cast<uint32_t>(std::max(w, 0))) != -1; }

bool ExclusionDansColonneSemaine(int32_t w) {
  return ExclusionDUnElevePourPlace(
      EnsembleElevesAbsences,
      static_cast<int32_t>(PlaceAnneeDePlaceSemaine(static_cast<uint32_t>(std::max(w, 0)), GAR::PremiereSemaine())));
}

bool PanneauJourVisible(int32_t d) {
  if (d < 0 || d > 6 || ModeAcces != 1 || ProfesseurConnecte != 0) return false;
  // The callback is tested before it is called, because calling an empty std::function throws.
  if (!ProceduresGrilleAbsRet().DroitSaisieAbsences || !ProceduresGrilleAbsRet().DroitSaisieAbsences()) return false;
  if (Parametres().JoursParSemaine <= d || GenreSaisieGrille != 0 || EnsembleElevesAbsences.empty()) return false;
  // d * P() is the first place of day d, and the holiday is looked up in the first selected week.
  return !PlaceSemaineFeriee(static_cast<uint32_t>(d * GAR::P()), GAR::PremiereSemaine());
}

// Returns 1 (remove) when the whole selection is already absent that day for the current reason,
// else 0 (mark). A gap for one pupil, in one open place of one selected week, is enough to give 0.
int32_t TagBoutonJour(int32_t d) {
  if (EnsembleElevesAbsences.empty() || EnsemblesAbsencesParPlace.empty()) return 0;
  const int32_t p = GAR::P();
  // Every selected pupil has every open place of the day absent.
  int32_t lOuvertes = 0;
  // Closed places are left out of the target: on a day of 4 places with 2 closed, lOuvertes is 2
  // and the two open places are enough. A day closed throughout gives 0.
  for (int32_t r = 0; r < p; ++r)
    if (!DemiJourneeNonTravaillee(static_cast<uint32_t>(d * p + r))) ++lOuvertes;
  if (lOuvertes == 0) return 0;
  for (uint32_t e : EnsembleElevesAbsences) {
    int32_t n = 0;
    for (int32_t r = 0; r < p; ++r) {
      const uint32_t w = static_cast<uint32_t>(d * p + r);
      if (DemiJourneeNonTravaillee(w)) continue;
      // Stays true only if the pupil is absent at this place in each selected week; absent in week
      // 3 but not in week 4 does not count.
      bool lCouverte = true;
      for (const auto& lSemaine : EnsemblesAbsencesParPlace) {
        // This return stands before EmpilerPosition, so it leaves no saved position behind.
        if (w >= lSemaine.size()) return 0;
        bool lTrouve = false;
        UniteAbsence.EmpilerPosition();
        for (uint32_t a : lSemaine[w].Absences)
          if (UniteAbsence.AllerA(a) && UniteAbsence.Valeur32(DispositionAbsence::Eleve) == e) lTrouve = true;
        UniteAbsence.DepilerPosition();
        lCouverte = lCouverte && lTrouve;
      }
      if (lCouverte) ++n;
    }
    if (n != lOuvertes) return 0;
  }
  // Presence alone is not enough: the state at the day's first place must be the current reason. A
  // mixed state or another reason gives 0, so the button offers to mark the day.
  const int32_t lEtat = EtatAbsencePlace(static_cast<uint32_t>(d * p));
  return lEtat >= 0 && lEtat != EtatMixte && static_cast<uint32_t>(lEtat) == MotifAbsenceCourant ? 1 : 0;
}

// Item 0 is present for every kind and carries Motif 0. ElementMotifCourant and MotifChoisi rely
// on these positions, so they must see the same order the chooser was filled with.
std::vector<TypeElementMotif> ElementsComboMotifs() {
  std::vector<TypeElementMotif> l;
  const std::string lInconnu = GAR::Cle("EcnAffGrilleAbsRetEleveMotifNonEncoreConnu");
  if (GenreSaisieGrille == 2) {
    l.push_back({" " + lInconnu, 0xFFFFFF, 0});
    // The topics of disciplinary matters of topic kind 0, in their second index (kind, label).
    if (!UniteObjetDossier.Existe() || NombreObjetsDeGenre(0) == 0) return l;
    UniteObjetDossier.EmpilerPosition();
    uint8_t* e = UniteObjetDossier.Enregistrement();
    // A zeroed record is the lowest key of kind 0, so the search starts at the head of that kind.
    // Since the index sorts by kind first, the loop can stop at the first record of another kind.
    // e is the table's own record buffer, which each XiSuivant refills.
    std::memset(e, 0, DispositionObjetDossier::Taille);
    XiChercher(e, 2);
    while (StatutXi > 0 && e[DispositionObjetDossier::Genre] == 0) {
      l.push_back({" " + UniteObjetDossier.Texte(DispositionObjetDossier::Libelle, 40), 0xFFFFFF,
                   XiNumeroCourant(UniteObjetDossier.Handle())});
      XiSuivant(e, 2);
    }
    UniteObjetDossier.DepilerPosition();
    return l;
  }
  l.push_back({lInconnu, 0xFFFFFF, 0});
  if (GenreSaisieGrille == 1) {
    for (const TypeMotifRetardGrille& m : ProceduresGrilleAbsRet().MotifsRetard())
      l.push_back({m.Code + " " + m.Nom.substr(0, 31), m.Couleur, m.Numero});
    return l;
  }
  if (GenreSaisieGrille == 0 && UniteMotifAbsence.Existe()) {
    UniteMotifAbsence.EmpilerPosition();
    // The reasons in their second index's order; in record order when the table keeps no such index.
    const uint32_t lIndex = XiPositionner(UniteMotifAbsence.Handle(), 2, 1) ? 2 : 0;
    for (uint32_t k = 1; XiPositionner(UniteMotifAbsence.Handle(), lIndex, k); ++k) {
      const uint32_t n = XiNumeroCourant(UniteMotifAbsence.Handle());
      UniteMotifAbsence.AllerA(n);
      l.push_back({UniteMotifAbsence.Texte(DispositionMotifAbsence::Code, 2) + " " +
                       UniteMotifAbsence.Texte(DispositionMotifAbsence::Nom, 31).substr(0, 31),
                   static_cast<TColor>(UniteMotifAbsence.Valeur32(DispositionMotifAbsence::Couleur)), n});
    }
    UniteMotifAbsence.DepilerPosition();
  }
  return l;
}

// Finds the item by reason number, starting at 1 because item 0 means no reason; 0 is returned
// when nothing matches. This is more than a query: for exclusions a topic that is not found also
// resets ObjetDossierCourant.
int32_t ElementMotifCourant() {
  const uint32_t m = GenreSaisieGrille == 0   ? MotifAbsenceCourant
                     : GenreSaisieGrille == 1 ? MotifRetardCourant
                                              : ObjetDossierCourant;
  const std::vector<TypeElementMotif> l = ElementsComboMotifs();
  for (size_t i = 1; i < l.size(); ++i)
    if (l[i].Motif == m) return static_cast<int32_t>(i);
  // A reason beyond the table stays current; a topic gone or of another kind is forgotten.
  if (GenreSaisieGrille == 2) ObjetDossierCourant = 0;
  return 0;
}

void MotifChoisi(int32_t aElement) {
  const std::vector<TypeElementMotif> l = ElementsComboMotifs();
  // Item 0, a negative index and one past the end all give 0, that is, no reason.
  const uint32_t m =
      aElement > 0 && static_cast<size_t>(aElement) < l.size() ? l[static_cast<size_t>(aElement)].Motif : 0;
  if (GenreSaisieGrille == 0)
    MotifAbsenceCourant = m;
  else if (GenreSaisieGrille == 1)
    MotifRetardCourant = m;
  else
    ObjetDossierCourant = m;
  // TagBoutonJour compares each day with the current reason, so a new choice can turn a button
  // from remove to mark or back.
  GAR::Procedures().ActualiserBoutonsJours();
}

void MotifTouche(uint16_t aTouche) {
  if (aTouche == 27) GAR::Procedures().EchappementEcranPrincipal();
}

// Mode 2 hides the chooser for every kind. Exclusions need a connected teacher or the right to
// enter punishments; the other kinds follow SaisieGrillePossible.
bool ComboMotifsVisible() {
  if (ModeAcces == 2) return false;
  if (GenreSaisieGrille == 2) return ProfesseurConnecte != 0 || DroitSaisiePunitions();
  return SaisieGrillePossible();
}

// With no pupil the title is a prompt to select one, with several it is empty. For a single pupil
// it joins kind, name, list wording and classes, and stays empty if the pupil's record is not
// found.
std::string TitreGrilleAbsRet() {
  if (EnsembleElevesAbsences.empty()) return "  " + GAR::Cle("EcnAffGrilleAbsRetEleveSelectionnerEleve");
  if (EnsembleElevesAbsences.size() > 1) return "";
  std::string lMot = GenreListeEleves == 3   ? GAR::Cle("EcnAffGrilleAbsRetEleveDeLaClasse")
                     : GenreListeEleves == 4 ? GAR::Cle("EcnAffGrilleAbsRetEleveDuGroupe")
                                             : std::string("-");
  std::string t;
  // The label calls below take no pupil number and rely on the current record, hence the move to
  // the pupil and the saved position.
  UniteEleve.EmpilerPosition();
  if (UniteEleve.AllerA(EnsembleElevesAbsences.front())) {
    std::string lRegime, lNom, lClasses;
    LibelleRegimeEleve(true, true, lRegime);
    if (!lRegime.empty()) lMot = lRegime + " " + lMot;
    LibelleEleve(3, lNom);
    const TDateTime p0 = std::floor(DateDePlace(0));
    // The classes are asked for over 365 days, both ends included, from the date of the year's
    // first place.
    LibelleClassesEleve(lClasses, p0, p0 + 364);
    const char* lCle = GenreSaisieGrille == 0   ? "EcnAffGrilleAbsRetEleveAbsencesDe"
                       : GenreSaisieGrille == 1 ? "EcnAffGrilleAbsRetEleveRetardsDe"
                                                : "EcnAffGrilleAbsRetEleveExclusionDe";
    t = "  " + GAR::Cle(lCle) + " " + lNom + " " + lMot + " " + lClasses;
  }
  UniteEleve.DepilerPosition();
  return t;
}

uint8_t ModeTexteGrilleAbsRet() { return TextesCoursDetaillesGrille != 0 ? 0 : 4; }

// Rights flag 14 (pupils' files) also governs the guardians' SMS consent.
bool DroitSMSResponsablesGrille() {
  return ModeAcces == 1 && ProfesseurConnecte == 0 && DroitModificationFichesEleves();
}

// The colour is used only when the reader reports success, so whatever it left in c for an unknown
// reason is ignored.
TColor CouleurMotifRetardGrille(uint32_t aMotif) {
  TColor c = 0xFFFFFF;
  std::string lCode;
  return aMotif != 0 && ProceduresGrilleAbsRet().MotifRetard(aMotif, c, lCode) ? c : TColor(0xFFFFFF);
}

// Builds the complement of the visible weeks over 1 to 52: with weeks 3 and 4 visible, 1, 2 and 5
// to 52 are forbidden. The teacher test comes first, so a teacher connected in mode 2 gets the
// teacher's weeks. An empty result means no restriction.
TypeDomaine SemainesInterditesGrille() {
  TypeDomaine lVisibles;
  if (ProfesseurConnecte != 0)
    SemainesVisiblesAbsencesProfesseur(lVisibles);
  else if (ModeAcces == 2)
    SemainesVisiblesAbsences(lVisibles);
  else
    return {};
  TypeDomaine lInterdites;
  for (int32_t w = 1; w <= 52; ++w)
    if (!lVisibles.Contient(w)) lInterdites.Inclure(w);
  return lInterdites;
}

// Only the first chosen week is considered: for a choice of 5 to 7, if 5 is forbidden, 6 is not
// tried. Choosing the week already shown also returns false.
bool ChoisirSemaineGrille(const TypeDomaine& aChoix) {
  if (aChoix.Vide()) return false;
  const int32_t w = TMethodesDomaine::PremiereSemaine(aChoix);
  if (SemainesInterditesGrille().Contient(w)) return false;
  TypeDomaine u;
  u.Inclure(w);
  if (u == DomaineDeLaGrille()) return false;
  DefinirDomaineDeLaGrille(u);
  return true;
}

bool ChangerRepasGrille(uint32_t aEleve, TDateTime aDate, uint8_t aRepas, bool aAbsent) {
  if (ModeAcces != 1 || ProfesseurConnecte != 0) return false;
  return DefinirAbsenceRepas(aEleve, aDate, aRepas, aAbsent);
}

// The order matters: the weeks are narrowed and the pupils set before anything is computed from
// them, and the controls are notified last, when sets and rows are ready. Nothing happens until
// GrilleActive is 1.
void RafraichirGrilleAbsRet(int32_t) {
  if (GrilleActive != 1) return;
  TypeDomaine d = DomaineDeLaGrille();
  // The grid shows one week: keep the first one.
  if (TMethodesDomaine::NombreSemaines(d) > 1) {
    TypeDomaine u;
    u.Inclure(TMethodesDomaine::PremiereSemaine(d));
    DefinirDomaineDeLaGrille(u);
  }
  // The selected pupils are lines of the pupil list view.
  TypeLongSet lLignes;
  // This temporary set is built for the one call below and released right after it.
  for (uint32_t l : ElevesGrille) LongSetAjouter(l, lLignes);
  DefinirElevesAbsences(true, lLignes);
  LongSetLiberer(lLignes);
  // Must follow the narrowing to one week above, since the marks are computed for the grid's first
  // week.
  CalculerMarquesSanctionsSemaine(GAR::PremiereSemaine());
  ReconstruireEnsemblesAbsences();
  RemplirTableLignesEvenements();
  GAR::Procedures().ListeRafraichie();
  GAR::Procedures().ActualiserBoutonsJours();
  GAR::Procedures().RafraichirGrille();
}

// Resets the screen state only. The callbacks, the entry kind, the current absence and lateness
// reasons and TextesCoursDetaillesGrille keep their values. GrilleActive goes back to 0, so
// RafraichirGrilleAbsRet does nothing until it is set to 1 again.
void InitialiserGrilleAbsRet() {
  ObjetDossierCourant = 0;
  PlaceAncre = PlaceCourante = 0;
  GlissementEnCours = ValidationEnCours = PremierDeplacement = PleinEcran = false;
  GenreListeEleves = 0;
  GrilleActive = 0;
}

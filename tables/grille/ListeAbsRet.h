// The event list under the absence grid: one row per visible row of the
// event-row table, its columns by entry kind and rights, the texts and colours
// of its cells, and the actions of its cells (status toggles, reason, duration,
// report half-days, open/close, letter type, due date, mail merge, SMS type and
// immediate SMS). Every action that changes a record checks the entry right,
// the teacher test and the access mode first, then sends one change order and
// rebuilds the rows. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Graphics.h"

class TCanvas;
class TKalStringList;

// One row of the event-row table, as the list reads it.
struct TypeLigneAbsRet {
  bool EstAbsence = false, Recevable = false, Exterieur = false, Sante = false, Reglee = false, SMSPossible = false;
  uint32_t Evenement = 0, PositionEleve = 0, Motif = 0, Matiere = 0, LettreType = 0, SMSType = 0;
  int32_t PlaceDebut = 0, PlaceFin = 0, CoursManques = 0, DemiJourneesEntieres = 0;
  int32_t DemiJourneesProportionnelles = 0, DemiJourneesBulletin = 0;  // hundredths
  TDateTime Echeance = 0;                                              // 0 none, 1 immediate, else a date
};
// Row aLigne (1 = first visible row) of the event-row table; false when there is none.
bool LireLigneAbsRet(uint32_t aLigne, TypeLigneAbsRet& aLigneLue);
// Row aLigne (from 1) of the event-row table in its first index, visible or not.
bool LireLigneEvenement(uint32_t aLigne, TypeLigneAbsRet& aLigneLue);
// Writes back the letter type, due date, SMS type and report half-days of the current row.
void EnregistrerLigneAbsRet(const TypeLigneAbsRet& aLigne);

// A lateness reason as the grid's reason chooser lists it.
struct TypeMotifRetardGrille {
  uint32_t Numero = 0;  // record number
  std::string Code, Nom;
  TColor Couleur = 0xFFFFFF;
};

// Rights and outside readers the list asks; the defaults read the logged-in
// user's rights and give nothing for what other folders own.
struct TypeProceduresGrilleAbsRet {
  std::function<bool()> DroitSaisieAbsences, DroitPublipostageAbsences, DroitEnvoiSMSAbsences;
  // The connected teacher's profile allows absence entry.
  std::function<bool()> ProfilAutoriseSaisieAbsences = [] { return false; };
  // Colour and code of a lateness reason (its table lives with the letters).
  std::function<bool(uint32_t aMotif, TColor& aCouleur, std::string& aCode)> MotifRetard =
      [](uint32_t, TColor&, std::string&) { return false; };
  // The lateness reasons in their second index's order (their table lives with the letters).
  std::function<std::vector<TypeMotifRetardGrille>()> MotifsRetard = [] {
    return std::vector<TypeMotifRetardGrille>{};
  };
  // Popup selection list under a cell: aGenre 0 absence reasons, 1 lateness
  // reasons, 3 absence letter types, 5 lateness letter types, 6 SMS types.
  // Returns the chosen record number, or false when cancelled.
  std::function<bool(int32_t aGenre, const TRect& aCellule, uint32_t& aChoix)> ChoisirDansListe =
      [](int32_t, const TRect&, uint32_t&) { return false; };
  // Due-date dialog (no date, immediate, a date from aMinimum): false when cancelled.
  std::function<bool(TDateTime aProposee, TDateTime aMinimum, TDateTime& aReponse)> ChoisirEcheance =
      [](TDateTime, TDateTime, TDateTime&) { return false; };
  // Grade entry over the report half-days cell (0 to 99,00): false when cancelled.
  std::function<bool(const std::string& aTexte, const TRect& aCellule, std::string& aSaisie)> SaisirDemiJournees =
      [](const std::string&, const TRect&, std::string&) { return false; };
  // In-place entry of a duration (3 characters). aQuitte: the entry ended by leaving the cell.
  std::function<bool(const std::string& aTexte, const TRect& aCellule, std::string& aSaisie, bool& aQuitte)>
      SaisirDuree = [](const std::string&, const TRect&, std::string&, bool&) { return false; };
  // Letter types: the name, and whether a letter document is attached.
  std::function<std::string(uint32_t aLettreType)> LibelleLettreType = [](uint32_t) { return std::string(); };
  std::function<bool(uint32_t aLettreType)> LettreTypeAvecDocument = [](uint32_t) { return false; };
  std::function<std::string(uint32_t aSMSType)> LibelleSMSType = [](uint32_t) { return std::string(); };
  // The follow-ups hold a sent letter / SMS for the absence (true) or lateness record.
  std::function<bool(bool aAbsence, uint32_t aEvenement)> CourrierEnvoye = [](bool, uint32_t) { return false; };
  std::function<bool(bool aAbsence, uint32_t aEvenement)> SMSEnvoye = [](bool, uint32_t) { return false; };
  // Mail merge of the current pupil's absence (true) or lateness records, under aTitre.
  std::function<void(bool aAbsence, uint32_t aEleve, const std::string& aTitre)> LancerPublipostage =
      [](bool, uint32_t, const std::string&) {};
  // SMS preview (a type is set) or editor (aSMSType 0, gives back the type): the text confirmed.
  std::function<bool(uint32_t aEleve, uint32_t& aSMSType, std::string& aTexte)> PreparerTexteSMS =
      [](uint32_t, uint32_t&, std::string&) { return false; };
  // Sends the pupil's SMS (recipients, sending, sent or failed records). -1: the
  // recipients could not be built; -2: the sending failed; otherwise the number
  // of messages correctly sent.
  std::function<int32_t(uint32_t aEleve, uint32_t aSMSType, const std::string& aTexte)> EnvoyerSMSEleve =
      [](uint32_t, uint32_t, const std::string&) { return -1; };
  // Follow-up of an SMS sent for an absence (kind 0) or lateness (kind 1).
  std::function<void(uint8_t aGenre, uint32_t aEvenement, uint32_t aSMSType)> SuiviSMSEnvoye = [](uint8_t, uint32_t,
                                                                                                  uint32_t) {};
  // The establishment number of the current base.
  std::function<std::string()> NumeroEtablissement = [] { return std::string(); };
  // Called after the rows were rebuilt (the screen refreshes its list and totals).
  std::function<void()> ListeModifiee = [] {};
  // Called after an absence was opened or closed or a reason changed: the whole grid is refreshed.
  std::function<void()> GrilleModifiee = [] {};
};
TypeProceduresGrilleAbsRet& ProceduresGrilleAbsRet();
void ReinitialiserProceduresGrilleAbsRet();

// Display size of the school-life screens, 1 to 10 (above 3: large texts).
extern int32_t TailleAffichageGrille;
// Process-wide flag of the larger list fonts.
extern bool GrandesPolicesListes;

// True when no teacher is connected; otherwise the Part's date window and the
// teacher teaching the pupil. They work on the current absence / lateness record.
bool ProfesseurPeutAgirSurAbsence();
bool ProfesseurPeutAgirSurRetard();

// Entry is possible at all on the list: not in consultation mode, and the
// entry right (no teacher) or the teacher's profile.
bool SaisieGrillePossible();

// Names of the columns of the current kind and rights, in creation order.
std::vector<std::string> NomsColonnesListeAbsRet(uint8_t aGenre, size_t aNombreEleves);
// Width of column aNom for the current kind, pupil count and display size.
int32_t LargeurColonneListeAbsRet(uint8_t aGenre, size_t aNombreEleves, const std::string& aNom);
void ConstruireColonnesListeAbsRet(TKalStringList* aListe);
void ConstruireColonnesListeTotalite(TKalStringList* aListe);
// What the list refresh leaves for the window: the totals and the reopen button.
struct TypeEtatListeAbsRet {
  std::string LegendeTotaux, ValeurTotaux;
  bool Rouvrir = false;             // the reopen flag
  bool BoutonRouvrirActif = false;  // absence kind only
  // The pupil's latest absence (0 none), its end place, effective end and start.
  uint32_t DerniereAbsence = 0;
  int32_t FinDerniere = -1, DebutDerniere = -1;
  int64_t FinEffectiveDerniere = -1;
};
TypeEtatListeAbsRet ActualiserListeAbsRet(TKalStringList* aListe, TKalStringList* aListeTotalite);

// Header captions: the lower row's key of a grid column, the upper row's
// group key (empty when none) and whether the caption is embossed.
struct TypeTitreListeAbsRet {
  std::string Bas, Haut;
  int32_t HautDe = -1, HautA = -1;  // span of the upper caption
  bool Relief = false;
};
TypeTitreListeAbsRet TitreColonneListeAbsRet(uint8_t aGenre, size_t aNombreEleves, int32_t aPosition);
std::string LegendeSemaineListeAbsRet();
// A header caption on lines that fit aLargeur x aHauteur: words kept whole
// (a hyphenated word may break after its hyphen), the canvas's font made
// smaller down to size 5, then a word still too wide cut between letters.
// The canvas keeps the size chosen.
std::vector<std::string> LignesLegendeListeAbsRet(TCanvas& aCanvas, int aLargeur, int aHauteur,
                                                  const std::string& aTexte);

// Texts of a cell of row aLigne (the row's record made current first).
struct TypeTexteCellule {
  std::string Texte;
  TColor Couleur = clBlack;
  TColor Fond = clWhite;
  bool Gras = false;
  bool Vide = false;  // light grey or empty cell (already sent)
};
TypeTexteCellule TexteCelluleListeAbsRet(const std::string& aColonne, const TypeLigneAbsRet& aLigne,
                                         bool aSelectionnee);
std::string TexteDateAbsence(const TypeLigneAbsRet& aLigne, size_t aNombreEleves);
std::string TexteLongDateAbsence(const TypeLigneAbsRet& aLigne);
std::string LibelleDateRetard(int32_t aPlace);
// Report half-days agree with the counting setting.
bool DemiJourneesBulletinConcordent(const TypeLigneAbsRet& aLigne);

// Cell actions on row aLigne; each returns true when it sent a change order.
bool ActionCelluleListeAbsRet(const std::string& aColonne, uint32_t aLigne, const TRect& aCellule);

// SMS state of the sending in progress (cleared at finalisation).
extern uint32_t SMSTypeGrille;
extern std::string TexteSMSGrille;
void FinaliserListeAbsRet();

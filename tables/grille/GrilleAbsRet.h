// The absence and lateness grid screen's logic: its state, the cell-to-place
// mapping, press / drag / release entry with its refusals and questions, the
// colour of a place, the day buttons, the reason chooser's items, the grid
// title and the refresh order. The drawing controls (the pupil day of
// courses and its course blocks) and the popup lists are reached through
// TypeProceduresEcranGrille, so this logic stands without them. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Domaine.h"
#include "platform/DateTime.h"
#include "platform/Graphics.h"

// The user's preference of detailed course texts on the grid's course blocks
// (kept in the user-information stream; 1 at start).
extern uint8_t TextesCoursDetaillesGrille;
// Text-line mode of the grid's course blocks: 0 (subject, group and comment)
// with detailed course texts, else 4 (no text).
uint8_t ModeTexteGrilleAbsRet();
bool DroitSMSResponsablesGrille();
TColor CouleurMotifRetardGrille(uint32_t aMotif);

// Screen state (entry kind and pupils: GenreSaisieGrille, ElevesGrille; the
// weeks: DomaineGrille; the reasons: MotifAbsenceCourant, MotifRetardCourant).
extern uint32_t ObjetDossierCourant;
extern int32_t PlaceAncre;
extern int32_t PlaceCourante;
extern bool GlissementEnCours;
extern bool ValidationEnCours;
extern bool PremierDeplacement;
extern bool PleinEcran;
extern uint8_t GenreListeEleves;  // 3 a class, 4 a group
extern uint8_t GrilleActive;      // the refresh runs only when 1

constexpr TColor CouleurGrisGrille = 0x949494;
constexpr TColor CouleurFondGrille = 0xFFFFFF;  // cell background of the header grid

// What the screen needs of its controls and of other layers; the defaults
// make a screen without controls (nothing busy, no membership check).
struct TypeProceduresEcranGrille {
  std::function<bool()> Occupe = [] { return false; };
  // Membership check of the current pupil view (its setting is 1) and the pupil's class / group on a date.
  std::function<bool()> ControleAppartenance = [] { return false; };
  std::function<uint32_t()> NombreClasses = [] { return 0u; };
  std::function<bool(uint32_t aEleve, uint8_t aGenreListe, TDateTime aDate)> EleveDansListe =
      [](uint32_t, uint8_t, TDateTime) { return true; };
  // Repaint of the week places aDe..aA (either order) and of the whole grid.
  std::function<void(int32_t aDe, int32_t aA)> InvaliderPlaces = [](int32_t, int32_t) {};
  std::function<void()> RafraichirGrille = [] {};
  std::function<void()> EffacerSelectionListe = [] {};
  std::function<void()> ActualiserBoutonsJours = [] {};
  // Rebuild of the event list rows was done: refresh the list.
  std::function<void()> ListeRafraichie = [] {};
  // The grid's cursor: true the no-drop cursor, false the default one.
  std::function<void(bool aInterdit)> CurseurInterdit = [](bool) {};
  // Colour of a lateness reason (from the event list's reader of those reasons); 0xFFFFFF when unknown.
  std::function<TColor(uint32_t aMotif)> CouleurMotifRetard = [](uint32_t aMotif) {
    return CouleurMotifRetardGrille(aMotif);
  };
  // The escape operation of the program's main screen (Escape in the reason chooser).
  std::function<void()> EchappementEcranPrincipal = [] {};
  // The user may change the guardians' SMS consent: modification mode, no
  // teacher connected and the right to change the pupils' files.
  std::function<bool()> DroitSMSResponsables = [] { return DroitSMSResponsablesGrille(); };
};
TypeProceduresEcranGrille& ProceduresEcranGrille();
void ReinitialiserProceduresEcranGrille();

// Week place of cell (column c, row r) and its date in the first selected week.
int32_t PlaceDeCellule(int32_t c, int32_t r);
TDateTime DateDePlaceGrille(int32_t aPlaceSemaine);

void GrillePression(int32_t c, int32_t r);
void GrilleDeplacement(int32_t c, int32_t r);
void GrilleRelachement(int32_t c, int32_t r);
void GrilleClicUnique(int32_t c, int32_t r);

TColor CouleurPlaceGrille(int32_t aPlaceSemaine);
TColor CouleurPlaceCourante();
TColor CouleurMotifAbsence(uint32_t aMotif);
bool RetardALaPlaceGrille(int32_t aPlaceSemaine);
bool ExclusionDansColonneSemaine(int32_t aPlaceSemaine);

// Day buttons: day panel d (0..6) shown, its tag (1 remove, 0 mark) and glyph name.
bool PanneauJourVisible(int32_t d);
int32_t TagBoutonJour(int32_t d);
inline const char* GlypheBoutonJour(int32_t aTag) { return aTag == 1 ? "A_ENLEVE" : "A_METTRE"; }

// Reason chooser: item texts for the kind (item 0 = not yet known), the item
// of the current reason, and the choice of an item.
struct TypeElementMotif {
  std::string Texte;
  TColor Couleur = 0xFFFFFF;
  uint32_t Motif = 0;  // record number, 0 for item 0
};
std::vector<TypeElementMotif> ElementsComboMotifs();
int32_t ElementMotifCourant();
void MotifChoisi(int32_t aElement);
// A key in the reason chooser: Escape runs the main screen's escape operation.
void MotifTouche(uint16_t aTouche);
bool ComboMotifsVisible();

// The grid's title for the current pupils and kind.
std::string TitreGrilleAbsRet();

// Weeks the user may not choose in the week selector: in consultation mode or
// with a teacher connected, every week outside what they may see; else none.
TypeDomaine SemainesInterditesGrille();
// A week choice in the selector: the first chosen week becomes the grid's only
// week, unless it is forbidden; false when the grid's weeks did not change.
bool ChoisirSemaineGrille(const TypeDomaine& aChoix);

// A meal box changed: records or removes that meal's absence (bit 0 midday,
// bit 1 evening), in modification mode only; false when nothing was done.
bool ChangerRepasGrille(uint32_t aEleve, TDateTime aDate, uint8_t aRepas, bool aAbsent);

void RafraichirGrilleAbsRet(int32_t aIgnore = 0);
void InitialiserGrilleAbsRet();

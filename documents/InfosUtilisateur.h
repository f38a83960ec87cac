// The user-information stream (stream kind 1): the settings that belong to
// the person using a base (selections and display orders of records, list
// columns, print parameters, window positions, options), as a 128-byte
// general record followed by size-prefixed blocks and the per-record
// preference sections; its reader with the rules for older streams, and the
// defaults of a new base. It lives with the documents because most of what
// it carries are the print screens' blocks; it is installed in the link as
// the reader, writer and reset of the user information.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/VersionProduit.h"
#include "platform/ShortString.h"
#include "platform/Streams.h"
#include "tables/grille/FenetrePhoto.h"

constexpr int32_t TailleEnregistrementGeneral = 128;
constexpr int32_t VersionInfosUtilisateur[4] = {int32_t(VersionProduitMajeure), int32_t(VersionProduitMineure),
                                                int32_t(VersionProduitRelease), int32_t(VersionProduitBuild)};

// Values of the general record that no other unit keeps.
struct TypeValeursInfosUtilisateur {
  uint8_t Option32 = 0;  // school data, no reader
  uint8_t Option36 = 0;  // general parameters, no reader
  uint8_t OptionAbsences48 = 0;
  uint8_t Option52 = 0;
  uint8_t Option112 = 0;  // no reader
  uint8_t ConfirmationAbsences120 = 1;
};
extern TypeValeursInfosUtilisateur ValeursInfosUtilisateur;
// Slot 84 is the grid's detailed course texts: TextesCoursDetaillesGrille (tables/grille/GrilleAbsRet.h).

// Six column keys: subjects, groups, (classes: ColonneListeClasses), two pupils lists, pupil display.
extern ShortString<30> ColonneListeMatieres, ColonneListeGroupes, ColonneListeEleves1, ColonneListeEleves2,
    ColonneAffichageEleve;
extern int32_t CouleurUtilisateur;  // COLORREF, red in the low byte
// The school data's 4-byte option record: OptionsDonneesScolaires (tables/grille/MarquesSemaine.h).
// Three one-byte option sets of the school data (blocks 25, 27, 28).
extern std::array<uint8_t, 3> OptionsModulesScolaires;
// The old-version option byte of the general parameters (default 1).
extern uint8_t OptionAncienneVersion;
// User options record: a byte and two ShortString[255] (513 bytes).
struct TypeOptionsUtilisateur {
  static constexpr int32_t Taille = 513;
  uint8_t Option = 1;
  ShortString<255> Texte1, Texte2;
};
extern TypeOptionsUtilisateur OptionsUtilisateur;
extern ShortString<255> RepertoireProgrammeInfos;
extern uint8_t Option29InfosUtilisateur;  // no reader

// Floating pupil-photo window: ten contexts, each flag, left, top (120 bytes);
// the window's own positions, so what is read is where the window opens.
using TypePositionFenetre = TypePositionPhoto;
extern std::array<TypePositionPhoto, NombreContextesPhoto>& PositionsFenetrePhoto;
// Geometry the defaults are computed from (null: a 1920 x 1080 monitor at 0, 0 and no main window).
struct TypeGeometriePhoto {
  int32_t LargeurMoniteur, HautMoniteur;        // the main window's monitor
  int32_t Gauche, Haut, Largeur, HauteurBarre;  // the main window and its upper bar
};
extern TypeGeometriePhoto (*ProcedureGeometriePhoto)();
void InitialiserPositionsFenetres();

// Two access records of the base parameters, on base slot 0.
void InitialiserAccesBase();

bool EcrireInfosUtilisateur(TStream* aFlux);
bool LireInfosUtilisateur(TStream* aFlux);
void InitialiserNouvelleBase();
bool EcrireSectionsPreferences(TStream* aFlux);
bool LireSectionsPreferences(TStream* aFlux);

void EnregistrerUniteInfosUtilisateur();

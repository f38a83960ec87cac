// Mail merge of a pupil letter: fields «name» replaced by their values, and
// repeated blocks (§* ... *§ and their seven siblings) copied once per
// absence, lateness, punishment or sanction of the merge context with the
// school-life fields of each copy filled; a block whose markers lie in one
// table row repeats the row. The merge edits the letter's RTF
// bytes: markers and blocks change, every other byte goes through as it was.
// Merged values are never read again as markup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/courriers/TexteRiche.h"

struct ContexteFusion {
  int32_t Personne = 1;                     // guardian person the letter is addressed to (1 or 2)
  int32_t Destinataires = 0;                // guardian persons that receive the pupil's letters
  std::vector<uint32_t> Absences, Retards;  // positions in index 2 of their tables
  std::vector<uint32_t> Exclusions, Retenues, TIG, DevoirsSupp, AutresPunitions;  // punishment record numbers
  std::vector<uint32_t> Sanctions;                                                // sanction record numbers
};

constexpr int32_t NombreRubriquesEleve = 64, NombreRubriquesVieScolaire = 65, NombreGenresBlocs = 8;
// Names as stored in letters (Windows-1252); empty outside the tables.
std::string NomRubriqueEleve(int32_t aIndex);
std::string NomRubriqueVieScolaire(int32_t aIndex);
std::string BaliseRubriqueEleve(int32_t aIndex);  // "«" + name + "»"
// Opening and closing markers of block kind 0..7.
std::string OuvertureBloc(int32_t aGenre);
std::string FermetureBloc(int32_t aGenre);

// What the merge reads of tables built elsewhere (school life, discipline,
// the mail-merge recipient table). Replaceable; the defaults give nothing
// (no selected rows, empty texts), except PositionnerElement, which positions
// the absence (58) or lateness (61) table on an index-2 position and the
// punishment (124) or sanction (126) table on a record number through the
// registry of tables.
struct TypeAbsenceSelectionnee {
  uint32_t Numero;        // record number
  int32_t PremierePlace;  // year places
  int32_t DernierePlace;  // -1 while open
  int32_t DemiJournees;   // hundredths, within the mail-merge period
};
struct TypeRetardSelectionne {
  uint32_t Numero;
  int32_t Place;
};
struct TypeSourcesPublipostage {
  // Rows of the current pupil for the current letter type.
  std::vector<TypeAbsenceSelectionnee> (*AbsencesSelectionnees)();
  std::vector<TypeRetardSelectionne> (*RetardsSelectionnes)();
  // Pupil fields read from other tables: 9 "Classe", 11 "LieuNais.", and the
  // punishment and sanction lists 27-29, 32, 33, 36, 39, 42, 45.
  void (*RubriqueEleve)(int32_t aIndex, const ContexteFusion& aContexte, std::string& aTexte);
  // School-life item fields 0-64, for the item the block has made current.
  void (*RubriqueVieScolaire)(int32_t aIndex, const ContexteFusion& aContexte, std::string& aTexte);
  // Makes item aValeur of block kind aGenre current; false when it is gone.
  bool (*PositionnerElement)(int32_t aGenre, uint32_t aValeur);
};
TypeSourcesPublipostage& SourcesPublipostage();
void ReinitialiserSourcesPublipostage();

void ValeurRubriqueEleve(int32_t aIndex, const ContexteFusion& aContexte, std::string& aTexte);
void ComposerRubriquesVieScolaire(int32_t aIndex, uint32_t aElement, const ContexteFusion& aContexte,
                                  std::string& aTexte);
bool PositionnerElementBloc(uint32_t aElement, const ContexteFusion& aContexte, int32_t aGenre);

// Texts of the selected absences and lateness (pupil fields 17-19, 22, 24).
uint32_t NombreAbsencesSelectionnees();
uint32_t NombreRetardsSelectionnes();
std::string DemiJourneesAbsencesSelectionnees();
std::string LibelleAbsencesSelectionnees();
std::string LibelleRetardsSelectionnes();
std::string PhraseAbsence(int32_t aPremierePlace, int32_t aDernierePlace);
std::string PhraseRetard(int32_t aPlace);

// The pupil merge on a letter's text: fields, then blocks. False when a block
// has no closing marker (the blocks after it stay as they are).
bool FusionnerEleve(TTexteRiche& aTexte, const ContexteFusion& aContexte);

// The shared popup selection list: one process-wide form whose list shows the
// rows of a temporary record table (TableSelection) built for each use by the
// filler of the list kind. The caller declares the columns, runs the popup and
// reads the chosen rows back from TableSelection on validation.
//
// The toolkit knows no data table: the fillers and typed-search functions of
// the kinds are registered by the units that own the tables (FillerSelection,
// RechercheSelection); a kind without a filler stays empty.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/VCLStLst.h"
#include "ui/vclpanel.h"

#pragma pack(push, 1)
struct TypeLigneSelection {
  uint8_t Choix;
  uint8_t Element;
  uint8_t Visible;
  uint8_t Marque;
  uint8_t Valeur;
  uint8_t EnTete;
  uint8_t Contexte;
  uint8_t Reserve1;
  int32_t Numero;
  uint8_t Genre;
  uint8_t Reserve2[7];
  int32_t Ordre;
  uint8_t Libelle1[41];  // length byte + at most 40 characters
  uint8_t Libelle2[41];
  uint8_t Reserve3[2];
  int32_t Hauteur;
};
#pragma pack(pop)
static_assert(sizeof(TypeLigneSelection) == 112);

constexpr int NombreGenresSelection = 54;
using TypeOptionsGenre = std::array<uint8_t, 8>;
extern std::array<TypeOptionsGenre, NombreGenresSelection> OptionsGenreSelection;

// The row table (record buffer handle); null before the first preparation.
extern TypeLigneSelection* TableSelection;
// Set at each preparation; a filler clears it as soon as it meets a source record.
extern bool PremierRemplissageSelection;

// Typed text -> 1-based visible row (0: none).
using TypeRechercheSelection = std::function<int32_t(const std::string& aTexte)>;
using TypeRemplissageSelection = std::function<void()>;
// Per kind, registered by the table units.
extern std::array<TypeRemplissageSelection, NombreGenresSelection> FillerSelection;
extern std::array<TypeRechercheSelection, NombreGenresSelection> RechercheSelection;
// Whether the kind's source holds nothing but its reserved first record (kinds 5, 8, 10, 12, 13).
extern std::array<std::function<bool()>, NombreGenresSelection> SourceVideSelection;
// Kinds 22 and 23: the service (record number) has a parent and sub-services,
// so it may not be chosen itself; installed by the services table's unit.
extern std::function<bool(int32_t aService)> ProcedureServiceAvecSousServices;
// The upstream client link is there and active; a running popup is cancelled otherwise.
extern std::function<bool()> ProcedureLienActifSelection;
// Test hook: called once the popup is shown, before it waits.
extern std::function<void(class TFicheSelection*)> CrochetSelectionAffichee;

// Inserts a zero-filled-then-completed row (texts cut to 40 characters).
struct LigneSelection {
  bool Choix = false, Element = false, Visible = true, Marque = false, EnTete = false, Contexte = false;
  uint8_t Valeur = 0, Genre = 0;
  int32_t Numero = 0, Ordre = 0, Hauteur = 0;
  std::string Libelle1, Libelle2;
};
bool InsererLigneSelection(const LigneSelection& aLigne);
// Positions TableSelection on the list's data row (1-based, the index-1 position); false when none.
bool PositionnerLigneSelection(int32_t aLigne);
// Index-1 position (1-based) of the row whose Numero is given; 0 when none.
int32_t LigneDeNumeroSelection(int32_t aNumero);
int32_t NombreLignesVisibles();

class TFicheSelection : public TForm {
  VESTRAL_CLASSE(TFicheSelection)
 public:
  explicit TFicheSelection(TComponent* AOwner = nullptr);
  ~TFicheSelection() override;

  TPanel* PanelBoutons;
  TButton* BoutonAnnuler;
  TButton* BoutonValider;
  TPanel* PanelCheckBox;
  TCheckBox* CheckBoxExtrait;
  TRadioButton* RBClasses;
  TRadioButton* RBGroupes;
  TCheckBox* CheckBoxToutesLesMatieres;
  TCheckBox* CheckBoxTousLesProfs;
  TKalPanel* PanelNouveau;
  TKalSortedStringList* ListeSelection;

  uint8_t Genre = 0;
  bool VideAutorise = false;
  bool Nouveau = false;
  int32_t Valeur = 0;
  int32_t Entier = 0;
  bool Modale = false;
  TypeRechercheSelection Recherche;
  std::function<bool()> ControleFermeture;
  // Pupil lists: the list is about the current group (not the class).
  bool ContexteGroupe = false;

  void DisposerOptions();
  void Dimensionner(bool aPremierePlacement);
  void ChangementSelection();
  void BasculerGroupeSelection(int32_t aPositionEnTete);
  void FermerSelection();
  // Keeps the option bytes of the current kind in step with the boxes.
  void OptionsDepuisCases();
  void CasesDepuisOptions();
};

TFicheSelection* FicheSelection();
extern bool SelectionValidee;

void PreparerSelection(uint8_t aGenre, int32_t aValeur, bool aVideAutorise, bool aNouveau);
int32_t ExecuterSelection(const TRect& aZone, int32_t aNombreLignes, int32_t aEntier,
                          TypeRechercheSelection aRecherche, bool aSansControleVide, bool aReaffichage);
// Column edit procedure that closes the popup (a double click on a row).
void EditionFermerSelection(TKalCustomList* Sender, int Col, int Row, TypeToucheDeValidation& Touche, bool& Continuer);
// Ready-made entries: the popup hidden, prepared for the kind (value 0, empty
// choice offered, no "Nouveau"), captioned from the key, given the columns
// (name, width, cell painter reading the row's item), and run; true when validated.
struct ColonneSelection {
  std::string Nom;
  int Largeur = 0;
  ProcedureDessinCellule Dessin;
};
// aHauteurListe: the list's height set before running (0: unchanged); the
// form's sizing then fits the list to its rows.
bool ExecuterSelectionPrete(uint8_t aGenre, const std::string& aCleTitre, const std::string& aTitre,
                            const std::vector<ColonneSelection>& aColonnes, int aHauteurListe = 0);

// Frees the form and the row table (program exit).
void LibererSelection();

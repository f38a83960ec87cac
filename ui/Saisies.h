// In-place entry: one line of text asked over a list cell or a rectangle of a
// window. A borderless field opens with the current text; the caller waits in
// a local message loop until the user validates, cancels or leaves the field.
// Only one entry is open at a time; a process-wide test tells whether one
// (or the grade field) is open, and DemanderFinSaisie ends it from outside.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/StdCtrls.h"
#include "ui/vclliste.h"

// End status of the open entry: bits 1 validated, 2 cancelled, 4 exception, 8 ended, 16 left.
extern uint8_t EtatFinSaisie;
constexpr uint8_t efsValide = 1, efsAnnule = 2, efsException = 4, efsTermine = 8, efsQuitte = 16;

// (key, shift, caret at the start with nothing selected, out exit key, caret at the end) -> validates.
using TTesteurTouche = std::function<bool(uint16_t aTouche, TShiftState aShift, bool aAuDebut,
                                          TypeToucheDeValidation& aSortie, bool aALaFin)>;
bool ToucheValidationParDefaut(uint16_t aTouche, TShiftState aShift, bool aAuDebut, TypeToucheDeValidation& aSortie,
                               bool aALaFin);

// Data type of the field: 0 text; 6 a number (digits, one sign in front, one decimal separator).
constexpr int tdsTexte = 0, tdsNumerique = 6;

class TChampsSaisieSimple : public TCustomEdit {
  VESTRAL_CLASSE(TChampsSaisieSimple)
 public:
  explicit TChampsSaisieSimple(TComponent* AOwner = nullptr);
  bool Obligatoire = false;
  int TypeDonnee = tdsTexte;
  TTesteurTouche TesterTouche;
  TypeToucheDeValidation ToucheSortie = tvAucune;
  // Text with the blanks trimmed.
  std::string TexteLu() const;
  // Shown at the rectangle's top-left with width - 1 and height - 1; an empty rectangle hides it.
  void Placer(const TRect& r, bool aForcer = false);
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoExit() override;
  bool VeutTouche(uint16_t Key) const override;
  void Paint() override;
};

extern TChampsSaisieSimple* ChampSaisieCourant;

bool SaisirDansCellule(TKalCustomList* aListe, int aTypeDonnee, int aColonne, int aLigne, int aLongueurMax,
                       bool aToutSelectionner, bool aObligatoire, TTesteurTouche aTesteur,
                       TypeToucheDeValidation& aToucheSortie, std::string& aTexte);
bool SaisirDansRectangle(TWinControl* aParent, int aTypeDonnee, TRect aRect, bool aAvecBord, int aLongueurMax,
                         bool aToutSelectionner, bool aObligatoire, TTesteurTouche aTesteur,
                         TypeToucheDeValidation& aToucheSortie, std::string& aTexte);
bool SaisirMotDePasseDansCellule(TKalCustomList* aListe, int aTypeDonnee, int aColonne, int aLigne,
                                 int aLongueurMax, bool aToutSelectionner, bool aObligatoire,
                                 TTesteurTouche aTesteur, TypeToucheDeValidation& aToucheSortie,
                                 std::string& aTexte);
bool SaisirMotDePasseDansRectangle(TWinControl* aParent, int aTypeDonnee, TRect aRect, bool aAvecBord,
                                   int aLongueurMax, bool aToutSelectionner, bool aObligatoire,
                                   TTesteurTouche aTesteur, TypeToucheDeValidation& aToucheSortie,
                                   std::string& aTexte);

// Asks the open entry to end (validated, or cancelled); returns whether one was open.
bool DemanderFinSaisie(bool aAnnuler);
void TerminerSaisie(TChampsSaisieSimple* aChamp, bool aValider);

using TTestSaisieEnCours = bool (*)();
bool SaisieEnCoursParDefaut();
bool TestSaisieEnCours();
TTestSaisieEnCours RemplacerTestSaisieEnCours(TTestSaisieEnCours aTest);

// Test hook: called once an entry field (or the grade field) is shown, before its loop waits.
using TCrochetSaisieOuverte = std::function<void(TCustomEdit* aChamp)>;
void DefinirCrochetSaisieOuverte(TCrochetSaisieOuverte aCrochet);
void AppelerCrochetSaisieOuverte(TCustomEdit* aChamp);

// Grade and coefficient entry: a one-line numeric field opened over a cell,
// run in a local loop until the user validates, cancels or leaves it. In
// grade mode the special marks are typed by a letter ("a" Abs, "d" Disp,
// "n" N.Not, "i" Inap, "r" N.Rdu); in coefficient mode only numbers pass.
// A value out of range is reported once and never stored: the field stays
// open until a value in range is validated or the entry is cancelled.
#pragma once

#include <cstdint>

#include "store/ValeurNote.h"
#include "ui/Saisies.h"
#include "ui/VCLEdit.h"

class TChampsSaisieNoteOuCoefficient : public TKalEdit {
  VESTRAL_CLASSE(TChampsSaisieNoteOuCoefficient)
 public:
  TChampsSaisieNoteOuCoefficient(TComponent* AOwner, int aBord, bool aModeCoefficient, double aMinimum,
                                 double aMaximum, int aDecimales);
  bool ObligatoireNonVide = false;
  bool ValiderEnSortie = false;
  bool SansMarques = true;
  uint8_t ResultatTouche = 0;
  TTesteurTouche TesterTouche;

  void Placer(const TRect& r);
  // The text is a value outside the range (marks and, in grade mode, an empty text are not).
  bool HorsBornes() const;
  bool EstMarque() const;

  void DoExit() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Dispatch(TMessage& m) override;
  bool VeutTouche(uint16_t Key) const override;

 private:
  void EtatSortie();
};

extern TChampsSaisieNoteOuCoefficient* SaisieNoteOuverte;

// The modal entry; aModeCoefficient false opens it in grade mode (special marks, maximum-100 rules).
bool SaisirNoteOuCoefficient(TWinControl* aParent, TRect aRect, bool aAutoSelect, int aBord, ValeurNote aMinimum,
                             ValeurNote aMaximum, bool aValiderEnSortie, TTesteurTouche aTesteur,
                             uint8_t& aResultat, ValeurNote& aValeur, bool aModeCoefficient = true);
bool TerminerSaisieEnCours(bool aAnnuler);
// The range message of the field ("La valeur doit ...").
std::string MessageBornesNote(double aMinimum, double aMaximum);
// Installs the open-entry test that also counts this field and the lists' editors (unit start).
void InstallerTestSaisieNote();

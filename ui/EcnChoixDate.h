// Date-choice dialog: one date on a month calendar, with optional extra
// choices (no date, immediate, an assignment choice between two radio
// buttons, two comment lines), laid out for one of five variants.
#pragma once

#include <string>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TFicheChoixDate : public TForm {
  VESTRAL_CLASSE(TFicheChoixDate)
 public:
  explicit TFicheChoixDate(TComponent* AOwner = nullptr);

  TMonthCalendar* Calendrier;
  TPanel* PanelAucune;
  TPanel* Bouton1;
  TButton* BtnOk;
  TButton* BtnCancel;
  TPanel* PanelCoches;
  TLabel* LabelAffecter;
  TRadioButton* Coche1;
  TRadioButton* Coche2;
  TPanel* PanelComment;
  TLabel* Comment1;
  TLabel* Comment2;

  TDateTime DateChoisie = 0;
  int CocheChoisie = 0;

  void FormCreate();
  void BtnOkClick();
  void PanelAucuneClick();
  void Bouton1Click();
  void CocheMouseUp(TObject* Sender);
};

// A deferred exclusive-mode change that the upstream link may leave pending:
// the program sets this to drop it before the dialog opens.
using TProcAbandonnerTraitementDiffere = void (*)();
extern TProcAbandonnerTraitementDiffere AbandonnerTraitementDiffere;

// Opens the dialog modally; True when validated, and aDate then holds the answer
// (0 = no date, 1.0 = immediate, else the date); aCoche, when given, receives
// the tag of the radio button last released (variant 3). aPosition (0, 0) centres it.
bool ChoisirDate(const std::string& aTitre, TPoint aPosition, TDateTime& aDate, TDateTime aMinimum,
                 TDateTime aMaximum, int aVariante, const std::string& aComment1 = {},
                 const std::string& aComment2 = {}, int* aCoche = nullptr);
// The dialog while it is open (nullptr otherwise).
TFicheChoixDate* FicheChoixDate();

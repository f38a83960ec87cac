// The shared progress dialog: a caption and a progress bar, opened, updated
// and closed through three routines; the other windows are disabled while it
// is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TFicheProgression : public TForm {
  VESTRAL_CLASSE(TFicheProgression)
 public:
  explicit TFicheProgression(TComponent* AOwner);
  TProgressBar* BarreDeProgression;
  std::vector<TCustomForm*> FenetresDesactivees;
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
};

void AfficherProgression(TComponent* aProprietaire, const std::string& aTitre);
void MettreAJourProgression(const std::string& aTexte, int aPosition, int aMaximum, bool aCreer);
void FermerProgression();
// The form shown, if any.
TFicheProgression* FicheProgression();

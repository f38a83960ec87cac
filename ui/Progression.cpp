/*
 * Keeps one progress dialog for the whole program, held in FicheCourante. AfficherProgression
 * creates it, MettreAJourProgression moves the bar and can create the dialog on demand, and
 * FermerProgression destroys it. Showing it disables the other forms and hiding it gives them
 * back.
 */
#include "ui/Progression.h"

#include <algorithm>

#include "platform/StdCtrls.h"

VESTRAL_CLASSE_IMPL(TFicheProgression, TForm)

namespace Progression_detail {
TFicheProgression* FicheCourante = nullptr;

int LargeurTexte(TFicheProgression* f, const std::string& t) {
  TCanvas c;
  c.Font = f->Font();
  return c.TextWidth(t);
}
}  // namespace Progression_detail

TFicheProgression::TFicheProgression(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsfDialog;
  Position = poOwnerFormCenter;
  SetCaption("Chargement en cours...");
  SetClientWidth(315);
  SetClientHeight(23);
  BarreDeProgression = new TProgressBar(this);
  BarreDeProgression->SetParent(this);
  BarreDeProgression->SetAlign(alClient);
  OnShow = [this](TObject* s) { FormShow(s); };
  OnHide = [this](TObject* s) { FormHide(s); };
}

void TFicheProgression::FormShow(TObject*) {
  // Measured on showing, since the title is set after construction; 16 pixels are left around the
  // text.
  int l = Progression_detail::LargeurTexte(this, Caption()) + 16;
  if (ClientWidth() < l) SetClientWidth(l);
  FenetresDesactivees = DesactiverAutresFiches(this);
}

void TFicheProgression::FormHide(TObject*) {
  ReactiverFiches(FenetresDesactivees);
  FenetresDesactivees.clear();
}

TFicheProgression* FicheProgression() { return Progression_detail::FicheCourante; }

void AfficherProgression(TComponent* aProprietaire, const std::string& aTitre) {
  using Progression_detail::FicheCourante;
  // A second opening is ignored: the first title and owner stay.
  if (FicheCourante) return;
  FicheCourante = new TFicheProgression(aProprietaire);
  FicheCourante->SetCaption(aTitre);
  FicheCourante->Show();
  FicheCourante->Repaint();
}

void MettreAJourProgression(const std::string& aTexte, int aPosition, int aMaximum, bool aCreer) {
  using Progression_detail::FicheCourante;
  if (!FicheCourante) {
    if (!aCreer) return;
    AfficherProgression(Application().MainForm, aTexte);
  }
  TFicheProgression* f = FicheCourante;
  // An empty text means that the caption is kept. The window widens for a longer text but does not
  // shrink for a shorter one.
  if (!aTexte.empty() && aTexte != f->Caption()) {
    int l = Progression_detail::LargeurTexte(f, aTexte) + 16;
    // A hidden form is skipped here because FormShow measures its caption later.
    if (f->Visible() && f->ClientWidth() < l) f->SetClientWidth(l);
    f->SetCaption(aTexte);
  }
  // The maximum goes first, so that the position is set within the new range; a position of 12
  // with a maximum of 10 shows as 10.
  f->BarreDeProgression->SetMax(aMaximum);
  f->BarreDeProgression->SetPosition(std::min(aPosition, aMaximum));
}

void FermerProgression() {
  using Progression_detail::FicheCourante;
  if (!FicheCourante) return;
  TFicheProgression* f = FicheCourante;
  // Cleared before hiding, so that code run by the hide handlers finds no current form rather than
  // one about to be deleted.
  FicheCourante = nullptr;
  f->Hide();
  delete f;
}

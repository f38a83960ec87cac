/*
 * Builds a modal date form in code and runs it for one question at a time. ChoisirDate creates the
 * form, lays it out for the requested variant, sets the calendar's bounds and starting day, then
 * blocks in ShowModal. Meanwhile the click handlers store the answer in DateChoisie and close the
 * form with mrOk, and ChoisirDate copies it out before deleting the form. Instance follows that
 * lifetime so that FicheChoixDate() can reach the open dialog.
 */
#include "ui/EcnChoixDate.h"

#include <algorithm>
#include <cmath>

#include "ui/TextesUi.h"

VESTRAL_CLASSE_IMPL(TFicheChoixDate, TForm)

TProcAbandonnerTraitementDiffere AbandonnerTraitementDiffere = nullptr;

namespace {
TFicheChoixDate* Instance = nullptr;

// Makes a panel that serves as a button. ParentFont goes off before the font is changed so that
// the blue bold italic belongs to this panel; the form's font is copied as it stands, so the form
// must have set its own first.
TPanel* PanneauChoix(TFicheChoixDate* f, int gauche) {
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetBounds(gauche, 8, 100, 25);
  p->SetParentFont(false);
  p->Font().Assign(f->Font());
  p->Font().Color = clBlue;
  p->Font().Style = fsBold | fsItalic;
  return p;
}
}  // namespace

// Gives the calendar, the two choice panels and the buttons the coordinates that variant 2 keeps;
// ChoisirDate moves or hides controls for the other variants. PanelCoches and PanelComment both
// start at the top, overlapping the calendar's area, until that step.
TFicheChoixDate::TFicheChoixDate(TComponent* AOwner) : TForm(AOwner) {
  Name = "FicheChoixDate";
  BorderStyle = bsfSingle;
  BorderIcons = biSystemMenu;
  Font().Name = "Arial";
  Font().Height = -12;
  SetCaption("Choix de la date");
  SetClientWidth(212);
  SetClientHeight(256);

  Calendrier = new TMonthCalendar(this);
  Calendrier->SetParent(this);
  Calendrier->SetBounds(0, 40, 213, 177);
  PanelAucune = PanneauChoix(this, 107);
  Bouton1 = PanneauChoix(this, 4);
  BtnOk = new TButton(this);
  BtnOk->SetParent(this);
  BtnOk->SetBounds(137, 224, 75, 25);
  BtnOk->ModalResult = mrOk;
  BtnOk->Default = true;
  BtnCancel = new TButton(this);
  BtnCancel->SetParent(this);
  BtnCancel->SetBounds(57, 224, 75, 25);
  BtnCancel->Cancel = true;
  BtnCancel->ModalResult = mrCancel;

  PanelCoches = new TPanel(this);
  PanelCoches->SetParent(this);
  PanelCoches->SetBounds(0, 0, 209, 80);
  PanelCoches->BevelOuter = bvLowered;
  PanelCoches->BorderWidth = 5;
  LabelAffecter = new TLabel(this);
  LabelAffecter->SetParent(PanelCoches);
  LabelAffecter->SetBounds(10, 8, 60, 15);
  LabelAffecter->SetCaption("Affecter");
  Coche1 = new TRadioButton(this);
  Coche1->SetParent(PanelCoches);
  Coche1->SetBounds(18, 28, 185, 18);
  Coche1->Tag = 1;
  Coche1->SetCaption("\xE0 toutes les classes coch\xE9" "es");
  Coche2 = new TRadioButton(this);
  Coche2->SetParent(PanelCoches);
  Coche2->SetBounds(18, 52, 185, 18);
  Coche2->Tag = 2;
  Coche2->SetCaption("aux classes s\xE9lectionn\xE9" "es");

  PanelComment = new TPanel(this);
  PanelComment->SetParent(this);
  PanelComment->SetBounds(0, 0, 215, 45);
  PanelComment->BevelOuter = bvNone;
  Comment1 = new TLabel(this);
  Comment1->SetParent(PanelComment);
  Comment1->SetBounds(8, 6, 200, 15);
  Comment2 = new TLabel(this);
  Comment2->SetParent(PanelComment);
  Comment2->SetBounds(8, 24, 200, 15);
  PanelComment->Hide();

  BtnOk->OnClick = [this](TObject*) { BtnOkClick(); };
  PanelAucune->OnClick = [this](TObject*) { PanelAucuneClick(); };
  Bouton1->OnClick = [this](TObject*) { Bouton1Click(); };
  // Both radio buttons share this handler, which tells them apart by Tag (1 or 2). CocheChoisie
  // stays 0 until the mouse is released on one of them.
  Coche1->OnMouseUp = [this](TObject* s, TMouseButton, TShiftState, int, int) { CocheMouseUp(s); };
  Coche2->OnMouseUp = Coche1->OnMouseUp;
  // Comes after the controls are created because it dereferences them.
  FormCreate();
}

void TFicheChoixDate::FormCreate() {
  PanelAucune->SetCaption(TexteUi("EcnChoixDateAucuneDate", "Aucune date"));
  BtnOk->SetCaption(TexteUi("ZelConstOK", "OK"));
  BtnCancel->SetCaption(TexteUi("ZelConstAnnuler", "Annuler"));
  Bouton1->SetCaption(TexteUi("EcnChoixDateImmediate", "Imm\xE9" "diate"));
}

void TFicheChoixDate::BtnOkClick() {
  DateChoisie = Calendrier->Date();
  SetModalResult(mrOk);
}

// Answers without reading the calendar, whatever day is selected there.
void TFicheChoixDate::PanelAucuneClick() {
  DateChoisie = 0;
  SetModalResult(mrOk);
}

void TFicheChoixDate::Bouton1Click() {
  DateChoisie = 1.0;
  SetModalResult(mrOk);
}

void TFicheChoixDate::CocheMouseUp(TObject* Sender) {
  if (auto* c = dynamic_cast<TComponent*>(Sender)) CocheChoisie = c->Tag;
}

TFicheChoixDate* FicheChoixDate() { return Instance; }

bool ChoisirDate(const std::string& aTitre, TPoint aPosition, TDateTime& aDate, TDateTime aMinimum,
                 TDateTime aMaximum, int aVariante, const std::string& aComment1, const std::string& aComment2,
                 int* aCoche) {
  if (AbandonnerTraitementDiffere) AbandonnerTraitementDiffere();
  // Instance is emptied before the new form is built, so FicheChoixDate() cannot return the
  // deleted one in between.
  delete Instance;
  Instance = nullptr;
  auto* f = new TFicheChoixDate(&Application());
  Instance = f;

  switch (aVariante) {
    case 0:
      f->PanelAucune->SetLeft(55);
      f->SetClientHeight(256);
      f->Bouton1->Hide();
      f->PanelCoches->Hide();
      f->PanelComment->Hide();
      break;
    case 1:
      f->Calendrier->SetTop(0);
      f->BtnOk->SetTop(184);
      f->BtnCancel->SetTop(184);
      f->SetClientHeight(212);
      f->PanelAucune->Hide();
      f->Bouton1->Hide();
      f->PanelCoches->Hide();
      f->PanelComment->Hide();
      break;
    case 2:
      f->SetClientHeight(256);
      f->PanelCoches->Hide();
      f->PanelComment->Hide();
      break;
    // The height is read from the panel, so resizing the panel shifts what lies below it: 80 puts
    // the calendar at 80 and the buttons at 264, in a client height of 302.
    case 3: {
      const int h = f->PanelCoches->Height();
      f->PanelCoches->SetTop(0);
      f->Calendrier->SetTop(h);
      f->BtnOk->SetTop(h + 184);
      f->BtnCancel->SetTop(h + 184);
      f->SetClientHeight(h + 222);
      f->PanelAucune->Hide();
      f->Bouton1->Hide();
      f->PanelComment->Hide();
      f->PanelCoches->Show();
      break;
    }
    case 4: {
      const int h = f->PanelComment->Height();
      f->PanelComment->SetTop(0);
      f->Calendrier->SetTop(h);
      f->BtnOk->SetTop(h + 184);
      f->BtnCancel->SetTop(h + 184);
      f->SetClientHeight(h + 212);
      f->PanelAucune->Hide();
      f->Bouton1->Hide();
      f->PanelCoches->Hide();
      f->Comment1->SetCaption(aComment1);
      f->Comment2->SetCaption(aComment2);
      f->PanelComment->Show();
      break;
    }
    default:
      break;
  }
  f->SetCaption(aTitre.empty() ? TexteUi("EcnChoixDateTitreFenetre", "Choix de la date") : aTitre);

  // Runs after the layout because the form's height must be final. With a main form, the right and
  // bottom edges are held inside it; a position to its left or above it is kept as given.
  if (aPosition.X != 0 || aPosition.Y != 0) {
    int haut = aPosition.Y, gauche = aPosition.X;
    if (TCustomForm* m = Application().MainForm) {
      haut = std::min(haut, m->Top() + m->Height() - f->Height());
      gauche = std::min(gauche, m->Left() + m->Width() - f->Width());
    }
    f->Position = poDesigned;
    f->SetBounds(gauche, haut, f->Width(), f->Height());
  } else {
    f->Position = poScreenCenter;
  }

  // The bounds go in before the date so that SetDate can refuse a proposal outside them; 0 leaves
  // that side open.
  if (aMinimum > 0) f->Calendrier->SetMinDate(aMinimum);
  if (aMaximum > 0) f->Calendrier->SetMaxDate(aMaximum);
  // 0 and 1.0 stand for "no date" and "immediate": the calendar opens on today.
  TDateTime proposee = aDate > 1.0 ? aDate : ::Date();
  try {
    f->Calendrier->SetDate(proposee);
  } catch (const EDateHorsLimites&) {
    // Outside the bounds: the nearer bound.
    f->Calendrier->SetDate(aMaximum > 0 && std::floor(proposee) > std::floor(aMaximum) ? aMaximum : aMinimum);
  }
  f->DateChoisie = f->Calendrier->Date();
  const TModalResult r = f->ShowModal();
  const bool valide = r == mrOk;
  // On cancel both outputs keep the caller's values. The answer is read here because the form is
  // deleted next.
  if (valide) {
    aDate = f->DateChoisie;
    if (aCoche) *aCoche = f->CocheChoisie;
  }
  delete f;
  Instance = nullptr;
  return valide;
}

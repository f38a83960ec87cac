/*
 * Keeps a small borderless window on screen while a blocking procedure runs, and takes it down
 * however that procedure ends. PatienterPendant goes through a replaceable function pointer, which
 * falls back to PatienterParDefaut: build a TPatienter, show and paint it, run the procedure,
 * destroy it. The base form's show and hide handlers disable the other forms and give them back
 * from a list held by each window, which is what lets calls nest.
 */
#include "ui/Patience.h"

#include <QImage>

#include "platform/BoucleEvenements.h"
#include "ui/Ressources.h"

VESTRAL_CLASSE_IMPL(TFormePatience, TForm)
VESTRAL_CLASSE_IMPL(TPatienter, TFormePatience)

bool FinAttente = false;
TProcPatienter ProcedurePatienter = nullptr;

TFormePatience::TFormePatience(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsfNone;
  Position = poMainFormCenter;
  SetCaption("Patientez");
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Image1 = new TImage(this);
  Image1->SetParent(Panel1);
  OnShow = [this](TObject*) { FenetresDesactivees = DesactiverAutresFiches(this); };
  OnHide = [this](TObject*) {
    ReactiverFiches(FenetresDesactivees);
    FenetresDesactivees.clear();
  };
}

void TFormePatience::Terminer() {
  // Hiding fires OnHide, which gives the other forms back, so it has to happen before the window
  // is deleted.
  Hide();
  Image1->Picture = TBitmap();
}

TPatienter::TPatienter(TComponent* AOwner, const std::string& aMessage) : TFormePatience(AOwner) {
  SetClientWidth(200);
  SetClientHeight(210);
  Panel1->SetColor(clWhite);
  Image1->SetBounds(16, 5, 168, 168);
  Image1->Center = true;
  Image1->Picture = ChargerBitmapRessource("PATIENCE");
  Image1->Picture.Image() = Image1->Picture.Image().scaled(168, 168);
  Texte = new TGraphicPanel(this);
  Texte->SetParent(Panel1);
  Texte->SetHeight(31);
  Texte->SetAlign(alBottom);
  Texte->SetColor(clNavy);
  Texte->BevelOuter = bvNone;
  Texte->Font().Name = "Arial";
  Texte->Font().SetSize(10);
  Texte->Font().Style = fsBold;
  Texte->Font().Color = clWhite;
  Texte->SetParentFont(false);
  TCanvas mesure;
  mesure.Font = Texte->Font();
  int largeur = mesure.TextWidth(aMessage);
  // A message 280 pixels wide does not fit the initial 200, so the client width becomes 280 + 16 =
  // 296.
  if (Texte->Width() < largeur + 4) SetClientWidth(largeur + 16);
  Texte->SetCaption(aMessage);
}

void PatienterPendant(const std::string& aMessage, const TProcedurePatience& aProcedure) {
  if (!ProcedurePatienter) ProcedurePatienter = &PatienterParDefaut;
  ProcedurePatienter(aMessage, aProcedure);
}

void PatienterParDefaut(const std::string& aMessage, const TProcedurePatience& aProcedure) {
  auto* f = new TPatienter(&Application(), aMessage);
  // A local destructor does the cleanup, so an exception from aProcedure still closes the window
  // and then reaches the caller.
  struct Fin {
    TPatienter* f;
    ~Fin() {
      f->Terminer();
      delete f;
    }
  } fin{f};
  f->Show();
  // Paints at once: aProcedure holds this thread, and a queued paint could wait until it is over.
  f->Repaint();
  if (aProcedure) aProcedure();
}

void AttendreFinAttente() {
  // Cleared first, or the flag left by an earlier wait would end this one immediately; a handler
  // must therefore set it after this point.
  FinAttente = false;
  TBoucleEvenements::Instance().AttendreQue([] { return FinAttente; }, -1);
}

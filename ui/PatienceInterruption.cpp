/*
 * Adds to the wait window a button that asks for confirmation before it records an interruption,
 * and a gauge that can take the place of the text. TFormePatienceInterruptible lays out the
 * controls and handles the click, while its descendants supply the question and what follows a
 * yes. PatienterAvecInterruption hands a new window to the Executer template, which publishes it
 * in PatienceInterruptionCourante so that the running procedure can reach the gauge and the
 * Interrompu flag.
 */
#include "ui/PatienceInterruption.h"

#include "ui/Ressources.h"
#include "ui/TextesUi.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TFormePatienceInterruptible, TFormePatience)
VESTRAL_CLASSE_IMPL(TPatienceInterruption, TFormePatienceInterruptible)

TProcDeconnexionSMS CrochetDeconnexionHTTPSMS = nullptr;
TPatienceInterruption* PatienceInterruptionCourante = nullptr;

TFormePatienceInterruptible::TFormePatienceInterruptible(TComponent* AOwner, const std::string& aMessage,
                                                         const std::string& aLegendeBouton,
                                                         const std::string& aLegendeGeneration)
    : TFormePatience(AOwner) {
  SetBounds(0, 0, 260, 150);
  Panel1->SetColor(clWhite);
  Image1->Picture = ChargerBitmapRessource("PATIENCE");
  Image1->Transparent = true;
  Texte = new TGraphicPanel(this);
  Texte->SetParent(Panel1);
  Texte->BevelOuter = bvNone;
  Texte->SetBounds(4, 72, 252, 24);
  Texte->Font().Name = "Arial";
  Texte->Font().SetSize(10);
  Texte->Font().Style = fsBold;
  Texte->SetParentFont(false);
  PanelJauge = new TKalPanel(this);
  PanelJauge->SetParent(Panel1);
  PanelJauge->SetBevelOuter(bvNone);
  // Same place as Texte, so the two are not meant to show together: Executer hides the text when
  // it shows this panel.
  PanelJauge->SetBounds(4, 72, 252, 40);
  PanelJauge->Hide();
  LabelGeneration = new TLabel(this);
  LabelGeneration->SetParent(PanelJauge);
  LabelGeneration->SetBounds(0, 0, 252, 14);
  Jauge = new TJauge(this);
  Jauge->SetParent(PanelJauge);
  Jauge->SetBounds(0, 18, 252, 19);
  Interrompre = new TKalSpeedButton(this);
  Interrompre->SetParent(Panel1);
  Interrompre->SetBounds(4, 118, 252, 25);
  Interrompre->OnClick = [this](TObject* s) { InterrompreClick(s); };

  Interrompre->SetCaption(aLegendeBouton);
  LabelGeneration->SetCaption(" " + aLegendeGeneration);
  Jauge->SetCouleurGauche(clRed);
  TCanvas mesure;
  mesure.Font = Texte->Font();
  int largeur = mesure.TextWidth(aMessage);
  // With a text of 280 pixels, 252 < 284 holds: the window becomes 296 wide and Texte 284.
  if (Texte->Width() < largeur + 4) SetWidth(largeur + 16);
  Texte->SetWidth(largeur + 4);
  Texte->SetCaption(aMessage);
  // Panel1 fills the window, so its width is read after the widening; the button starts at 4 and
  // keeps 4 pixels free on the right.
  Interrompre->SetWidth(Panel1->Width() - 8);
  Interrompu = false;
  // Centred last, because the final panel width and the loaded picture's size are both needed.
  Image1->SetBounds((Panel1->Width() - Image1->Picture.Width()) / 2, 4, Image1->Picture.Width(),
                    Image1->Picture.Height());
}

void TFormePatienceInterruptible::InterrompreClick(TObject*) {
  // After a yes, further clicks ask nothing and ApresInterruption is not run again. After a no,
  // the flag is still false and the question can come back.
  if (Interrompu) return;
  if (MessageKal(true, Question(), "", gmkConfirmation, bmkOui | bmkNon) == mrYes) {
    // This only records the request; the running procedure has to read Interrompu itself to stop
    // early.
    Interrompu = true;
    ApresInterruption();
  }
}

TPatienceInterruption::TPatienceInterruption(TComponent* AOwner, const std::string& aMessage)
    : TFormePatienceInterruptible(AOwner, aMessage, TexteUiNumero(25027, "Interrompre"),
                                  TexteUi("PatienceInterruptionG", "G\xE9n\xE9ration en cours")) {
  SetCaption("Patientez");
}

std::string TPatienceInterruption::Question() const {
  return TexteUiNumero(25028, "Voulez-vous vraiment interrompre l'op\xE9ration en cours ?");
}

void TPatienceInterruption::ApresInterruption() {
  // The hook is optional: while it is null, a confirmed interruption just sets the flag.
  if (CrochetDeconnexionHTTPSMS) CrochetDeconnexionHTTPSMS();
}


void PatienterAvecInterruption(const std::string& aMessage, const TProcedurePatience& aProcedure, bool aAvecJauge,
                               bool aBoutonVisible) {
  // Executer takes ownership of the window and deletes it, also on an exception. aBoutonVisible
  // counts only with a gauge; without one the button is shown regardless.
  PatienceInterruption_detail::Executer(new TPatienceInterruption(&Application(), aMessage),
                                        PatienceInterruptionCourante, aProcedure, aAvecJauge, aBoutonVisible);
}

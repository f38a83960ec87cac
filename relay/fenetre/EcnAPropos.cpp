/*
 * Lays out the about box at fixed positions and shows it modally. The mode travels through a
 * global that the constructor reads to choose the caption, so it is set before the form is
 * created. Once closed, the form is not deleted on the spot but registered for a later release.
 */
#include "relay/fenetre/EcnAPropos.h"

#include "link/VersionProduit.h"
#include "relay/FichesRelais.h"
#include "relay/fenetre/Composants.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TFicheAPropos, TForm)

uint8_t ModeAPropos = 4;
TFicheAPropos* FicheAPropos = nullptr;

TFicheAPropos::TFicheAPropos(TComponent* AOwner) : TForm(AOwner) {
  PreparerDialogue(*this, "FicheAPropos", 420);
  // The relay's logo: the product's band with its name.
  Image1 = CreerPanel(this, this, alNone, 0, 0, 420, 330, CouleurBandeRelais);
  LabelLogo = CreerLabel(this, Image1, 0, 0, "VESTRAL", 56, fsBold, clWhite);
  // Centred only now because the width depends on text and font: a label 300 wide would start at
  // (420 - 300) / 2 = 60.
  LabelLogo->SetLeft((420 - LabelLogo->Width()) / 2);
  LabelLogo->SetTop(110);
  auto* lSousTitre = CreerLabel(this, Image1, 0, 0, "Relais", 26, fsItalic, clWhite);
  lSousTitre->SetLeft((420 - lSousTitre->Width()) / 2);
  lSousTitre->SetTop(190);
  PanelProposVestral = CreerPanel(this, this, alNone, 0, 330, 420, 100, clWhite);
  LabelNumero =
      CreerLabel(this, PanelProposVestral, 16, 20,
                 std::string("VESTRAL ") + VersionProduitTexte + " - " + TraduireCle("EcnAproposVersionReseau"), 14,
                 fsBold, clNavy);
  LabelVersion = CreerLabel(this, PanelProposVestral, 16, 50, TraduireCle("EcnAproposLogicielGestionNotes"), 12);
  LabelVersion->Hide();
  PanelBas = CreerPanel(this, this, alNone, 0, 430, 420, 44);
  PanelBas->SetBevelOuter(bvRaised);
  BtnFermer = CreerBouton(this, PanelBas, 420 - 100 - 10, 9, 100, 27, TraduireCle("ZelConstFermer"));
  BtnFermer->ModalResult = mrCancel;
  BtnFermer->Cancel = true;
  BtnFermer->Default = true;
  if (ModeAPropos == 2) {
    SetCaption(TraduireCle("EcnAproposVestralClient"));
  } else {
    SetCaption(TraduireCle("EcnAproposVestralRelais"));
  }
  // 474 is the sum of the three stacked panels: 330 + 100 + 44.
  SetClientHeight(474);
}

void AfficherAPropos(uint8_t aMode) {
  ModeAPropos = aMode;
  // Taking the old form off the release list gives its ownership back here, which prevents a
  // second delete by the list.
  if (FicheAPropos && RetirerFicheALiberer(FicheAPropos)) {
    delete FicheAPropos;
    FicheAPropos = nullptr;
  }
  FicheAPropos = new TFicheAPropos(&Application());
  FicheAPropos->ShowModal();
  // The variable's address is registered too, so that the release can set FicheAPropos to null.
  EnregistrerFicheALiberer(FicheAPropos, reinterpret_cast<TObject**>(&FicheAPropos));
}

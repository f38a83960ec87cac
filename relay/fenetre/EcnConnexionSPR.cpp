/*
 * Builds the password window of the start-up and turns its buttons into state changes of the
 * shared controller. Accepting hands the password to the controller and moves it to state 7, while
 * cancelling or closing sends it back to state 0. The opener must call FormShow before making the
 * window visible, because that call empties the password left from an earlier attempt.
 */
#include "relay/fenetre/EcnConnexionSPR.h"

#include "link/Utilisateurs.h"
#include "platform/Cp1252.h"
#include "relay/fenetre/Composants.h"
#include "store/Traduction.h"
#include "ui/Saisies.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TEcranConnexionSPR, TForm)

TEcranConnexionSPR::TEcranConnexionSPR(TComponent* AOwner, TControleurRelais& aControleur)
    : TForm(AOwner), Controleur(aControleur) {
  PreparerDialogue(*this, "EcranConnexionSPR", 215);
  SetCaption(TraduireCle("EcnLicencesTitreFenetreHttp"));

  PanelServeurHttp = CreerPanel(this, this, alNone, 0, 0, 215, 74);
  PanelServeurHttp->SetBevelOuter(bvRaised);
  LabelHttpCode = CreerLabel(this, PanelServeurHttp, 10, 12, TraduireCle("EcnLicencesCodeUtilisateur"), 12);
  LabelHttpMdP = CreerLabel(this, PanelServeurHttp, 10, 44, TraduireCle("EcnLicencesMotDePasse"), 12);
  KalPanelHttpCode = CreerPanel(this, PanelServeurHttp, alNone, 118, 8, 86, 22, clWhite);
  KalPanelHttpCode->SetBevelOuter(bvLowered);
  KalPanelHttpCode->SetAlignment(taLeftJustify);
  KalPanelHttpMdp = CreerPanel(this, PanelServeurHttp, alNone, 118, 40, 86, 22, clWhite);
  KalPanelHttpMdp->SetBevelOuter(bvLowered);
  KalPanelHttpMdp->SetAlignment(taLeftJustify);
  PanelBoutons = CreerPanel(this, this, alNone, 0, 74, 215, 32);
  BAnnuler = CreerBouton(this, PanelBoutons, 45, 2, 80, 27, TraduireCle("ZelConstAnnuler"));
  BAnnuler->Cancel = true;
  BValider = CreerBouton(this, PanelBoutons, 45 + 84, 2, 80, 27, TraduireCle("ZelConstValider"));
  BValider->Default = true;
  SetClientHeight(PanelServeurHttp->Height() + PanelBoutons->Height());

  KalPanelHttpMdp->OnClick = [this](TObject*) { PHttpUserPasswordClick(); };
  BValider->OnClick = [this](TObject*) { BValiderClick(); };
  BAnnuler->OnClick = [this](TObject*) { BAnnulerClick(); };
  // Closing only hides the window, so it can be shown again, and otherwise counts as a cancel.
  OnClose = [this](TObject*, TCloseAction& aAction) {
    aAction = caHide;
    BAnnulerClick();
  };
}

void TEcranConnexionSPR::FormShow() {
  // The main server sends its users after the login.
  CreerTableGroupesUtilisateurs();
  CreerTableUtilisateurs();
  KalPanelHttpCode->SetCaption(" SPR");
  KalPanelHttpCode->SetEnabled(false);
  DefinirMotDePasse("");
  SetClientHeight(PanelServeurHttp->Height() + PanelBoutons->Height());
}

// Typing "abc" stores "ABC" and shows a blank followed by three stars; an empty text leaves only
// the blank.
void TEcranConnexionSPR::DefinirMotDePasse(const std::string& aTexte) {
  MotDePasse = MajusculesCp1252(aTexte);
  KalPanelHttpMdp->SetCaption(" " + std::string(MotDePasse.size(), '*'));
}

void TEcranConnexionSPR::PHttpUserPasswordClick() {
  if (DemanderFinSaisie(false)) return;
  if (Controleur.EtatDemarrage != 5 && Controleur.EtatDemarrage != 6) return;
  // Esc and Enter must reach the in-place entry, so the two buttons give up those keys until it
  // ends.
  BAnnuler->Cancel = false;
  BValider->Default = false;
  std::string lTexte = MotDePasse;
  TypeToucheDeValidation lTouche = tvAucune;
  // The entry works on a copy, so an abandoned one leaves the stored password as it was.
  if (SaisirMotDePasseDansRectangle(KalPanelHttpMdp, 0, KalPanelHttpMdp->GetClientRect(), false, 12, true, false,
                                    nullptr, lTouche, lTexte))
    DefinirMotDePasse(lTexte);
  BAnnuler->Cancel = true;
  BValider->Default = true;
}

void TEcranConnexionSPR::BValiderClick() {
  if (MotDePasse.empty()) {
    MessageKal(true, TraduireCle("EcnLicencesMotDePasseObligatoire"), "", gmkInformation, bmkFermer);
    return;
  }
  // Blocks a second validation while the login runs; the main window enables both again when the
  // state returns to 5 or 6.
  BValider->SetEnabled(false);
  SetEnabled(false);
  CodeUtilisateurCourant = "INV";
  Controleur.MotDePasseLogin = MotDePasse;
  Controleur.ClientRelais.StatutDemande = DemandeInvite;
  Controleur.DefinirEtat(7);
}

void TEcranConnexionSPR::BAnnulerClick() {
  // Closing the window also ends here, so the test keeps a start-up already in another state from
  // being reset.
  if (Controleur.EtatDemarrage == 5 || Controleur.EtatDemarrage == 6) Controleur.DefinirEtat(0);
}

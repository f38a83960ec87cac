/*
 * Builds the internet settings dialog in two variants, with or without SMTP login, and moves the
 * settings into its fields and back. AfficherFicheParametresInternet sets the order: build,
 * Charger, ShowModal, Lire. While the dialog is open, the check boxes go through ActiverPanneaux
 * to enable or disable their fields, and both the button and the close query go through
 * PeutFermer. The flag avecAuthentification_, fixed at construction, decides what is shown,
 * checked and written back.
 */
#include "ui/utilisateurs/FicheParametresInternet.h"

#include "store/Traduction.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TNewFicheParametreInternet, TForm)

namespace FicheParametresInternet_detail {

// Takes a translation key, not a text. The control p is both owner and parent, so x and y count
// from its corner; the label is returned for further styling.
TLabel* Libelle(TWinControl* p, const char* cle, int x, int y) {
  auto* l = new TLabel(p);
  l->SetParent(p);
  l->SetCaption(TraduireCle(cle));
  l->SetLeft(x);
  l->SetTop(y);
  return l;
}

TEdit* Saisie(TWinControl* p, const char* nom, int x, int y, int largeur) {
  auto* e = new TEdit(p);
  e->Name = nom;
  e->SetParent(p);
  e->SetBounds(x, y, largeur, 21);
  return e;
}

// Frames are 404 wide from left 8, which leaves 8 on the right of the 420 wide form. The title
// takes the top of the frame, so fields start lower, at 24.
TPanel* Cadre(TWinControl* p, const char* cle, int y, int hauteur) {
  auto* c = new TPanel(p);
  c->SetParent(p);
  c->BevelOuter = bvLowered;
  c->SetBounds(8, y, 404, hauteur);
  Libelle(c, cle, 8, 4)->Font().Style = fsBold;
  return c;
}

}  // namespace FicheParametresInternet_detail

using namespace FicheParametresInternet_detail;

// Creates the same controls in both variants and merely hides the login ones when they are not
// wanted, so the other methods can use each pointer without a null test.
TNewFicheParametreInternet::TNewFicheParametreInternet(TComponent* AOwner, bool aAvecAuthentification)
    : TForm(AOwner), avecAuthentification_(aAvecAuthentification) {
  Name = aAvecAuthentification ? "NewFicheParametreInternet" : "FicheParametreInternet";
  BorderStyle = bsfDialog;
  Position = poScreenCenter;
  SetCaption(TraduireCle("ParametresInternetTitre"));
  // What lies below the outgoing server frame moves with this height. With 140 the form is 390
  // high and the proxy frame starts at 260; with 62 these are 312 and 182. The gap of 6 between
  // frames is the same in both cases.
  const int hauteurSmtp = aAvecAuthentification ? 140 : 62;
  SetBounds(0, 0, 420, 110 + hauteurSmtp + 90 + 50);

  TPanel* utilisateur = Cadre(
      this, aAvecAuthentification ? "NewParametresInternetConfigurationEmail" : "ParametresInternetConfigurationEmail",
      8, 100);
  Libelle(utilisateur, "ParametresInternetNom", 8, 28);
  EditNom = Saisie(utilisateur, "EditNom", 150, 24, 240);
  Libelle(utilisateur, "ParametresInternetEmail", 8, 52);
  EditEmail = Saisie(utilisateur, "EditEmail", 150, 48, 240);
  Libelle(utilisateur, "ParametresInternetReply", 8, 76);
  EditReply = Saisie(utilisateur, "EditReply", 150, 72, 240);

  TPanel* smtp = Cadre(
      this, aAvecAuthentification ? "NewParametresInternetServeurSortant" : "ParametresInternetConfigurationEmail", 114,
      hauteurSmtp);
  Libelle(smtp, "ParametresInternetServeurSMTP", 8, 28);
  EditServeurSMTP = Saisie(smtp, "EditServeurSMTP", 150, 24, 120);
  Libelle(smtp, "ParametresInternetPortSMTP", 278, 28);
  EditPortSMTP = Saisie(smtp, "EditPortSMTP", 345, 24, 45);
  CheckAuthentification = new TCheckBox(this);
  CheckAuthentification->SetParent(smtp);
  CheckAuthentification->SetBounds(8, 52, 380, 20);
  CheckAuthentification->SetCaption(TraduireCle("NewParametresInternetRequiertAuthentification"));
  CheckAuthentification->SetVisible(aAvecAuthentification);
  PanelAuthentification = new TPanel(this);
  PanelAuthentification->SetParent(smtp);
  PanelAuthentification->BevelOuter = bvNone;
  PanelAuthentification->SetBounds(20, 76, 380, 56);
  PanelAuthentification->SetVisible(aAvecAuthentification);
  Libelle(PanelAuthentification, "NewParametresInternetNomCompte", 0, 6);
  EditCompte = Saisie(PanelAuthentification, "EditCompte", 130, 2, 240);
  Libelle(PanelAuthentification, "NewParametresInternetMotDePasse", 0, 32);
  EditMotDePasse = Saisie(PanelAuthentification, "EditMotDePasse", 130, 28, 120);
  EditMotDePasse->PasswordChar = '*';
  // Limits what can be typed to 12 characters.
  EditMotDePasse->MaxLength = 12;

  TPanel* proxy = Cadre(
      this, aAvecAuthentification ? "NewParametresInternetConfigurationProxy" : "ParametresInternetConfigurationProxy",
      120 + hauteurSmtp, 84);
  CheckProxy = new TCheckBox(this);
  CheckProxy->SetParent(proxy);
  CheckProxy->SetBounds(8, 24, 380, 20);
  CheckProxy->SetCaption(TraduireCle("ParametresInternetUtiliserProxy"));
  PanelProxy = new TPanel(this);
  PanelProxy->SetParent(proxy);
  PanelProxy->BevelOuter = bvNone;
  PanelProxy->SetBounds(20, 48, 380, 30);
  Libelle(PanelProxy, "ParametresInternetServeurProxy", 0, 6);
  EditServeurProxy = Saisie(PanelProxy, "EditServeurProxy", 130, 2, 110);
  Libelle(PanelProxy, "ParametresInternetPortProxy", 248, 6);
  EditPortProxy = Saisie(PanelProxy, "EditPortProxy", 318, 2, 52);

  CheckAuthentification->OnClick = [this](TObject*) { ActiverPanneaux(); };
  CheckProxy->OnClick = [this](TObject*) { ActiverPanneaux(); };

  BtnValider = new TButton(this);
  BtnValider->SetParent(this);
  // Placed from the form's height, so the form's SetBounds has to come first: a height of 390 puts
  // the button at 350, and 312 at 272.
  BtnValider->SetBounds(300, Height() - 40, 110, 28);
  BtnValider->SetCaption(TraduireCle("ParametresInternetValider"));
  BtnValider->Default = true;
  BtnValider->OnClick = [this](TObject* s) { BtnValiderClick(s); };
  // Catches closings that do not start from the button, so the close box cannot get round the
  // check.
  OnCloseQuery = [this](TObject*, bool& aPeutFermer) { aPeutFermer = PeutFermer(); };
}

void TNewFicheParametreInternet::ActiverPanneaux() {
  PanelAuthentification->SetEnabled(CheckAuthentification->Checked());
  PanelProxy->SetEnabled(CheckProxy->Checked());
  // The edits are switched along with their panel, so that each one's own Enabled state follows
  // the check box.
  for (TControl* c : {static_cast<TControl*>(EditCompte), static_cast<TControl*>(EditMotDePasse)})
    c->SetEnabled(CheckAuthentification->Checked());
  for (TControl* c : {static_cast<TControl*>(EditServeurProxy), static_cast<TControl*>(EditPortProxy)})
    c->SetEnabled(CheckProxy->Checked());
}

void TNewFicheParametreInternet::Charger(const TypeInfosInternet& i) {
  EditNom->SetText(i.Nom);
  EditEmail->SetText(i.Email);
  EditReply->SetText(i.ReplyTo);
  EditServeurSMTP->SetText(i.ServeurSMTP);
  EditPortSMTP->SetText(i.PortSMTP);
  EditCompte->SetText(i.CompteSMTP);
  EditMotDePasse->SetText(std::string(i.MotDePasseSMTP.Vue()));
  EditServeurProxy->SetText(i.ServeurProxy);
  EditPortProxy->SetText(i.PortProxy);
  // Without the login part the box is forced off, whatever the settings say, because the user
  // could neither see nor change it.
  CheckAuthentification->SetChecked(avecAuthentification_ && i.UtiliserAuthentificationSMTP);
  CheckProxy->SetChecked(i.UtiliserProxy);
  // Brings the panels in line with the boxes just set, whether or not SetChecked triggers their
  // OnClick.
  ActiverPanneaux();
}

void TNewFicheParametreInternet::Lire(TypeInfosInternet& i) const {
  i.Nom = EditNom->Text();
  i.Email = EditEmail->Text();
  i.ReplyTo = EditReply->Text();
  i.ServeurSMTP = EditServeurSMTP->Text();
  i.PortSMTP = EditPortSMTP->Text();
  i.ServeurProxy = EditServeurProxy->Text();
  i.PortProxy = EditPortProxy->Text();
  i.UtiliserProxy = CheckProxy->Checked();
  // The variant without login stops here and leaves the account, password and flag of i as they
  // were. Going on would overwrite the stored flag with the hidden box that Charger forced off.
  if (!avecAuthentification_) return;
  i.UtiliserAuthentificationSMTP = CheckAuthentification->Checked();
  i.CompteSMTP = EditCompte->Text();
  i.MotDePasseSMTP = EditMotDePasse->Text();
}

bool TNewFicheParametreInternet::PeutFermer() {
  if (!avecAuthentification_) return true;
  // The fields are read into a temporary record, so a refused closing leaves the caller's settings
  // unchanged.
  TypeInfosInternet i;
  Lire(i);
  // An empty answer means accepted; otherwise it is the translation key of the message to show.
  const std::string refus = ValiderFermetureParametresInternet(i);
  if (refus.empty()) return true;
  MessageKal(true, TraduireCle(refus), "", gmkInformation, bmkFermer);
  return false;
}

void TNewFicheParametreInternet::BtnValiderClick(TObject*) {
  // On a refusal the modal result stays unset, so the dialog remains open with what was typed.
  if (PeutFermer()) SetModalResult(mrOk);
}

int AfficherFicheParametresInternet(TypeInfosInternet& aInfos, bool aAvecAuthentification) {
  // A local object: it outlives ShowModal, so its fields can still be read afterwards, and it is
  // destroyed on return.
  TNewFicheParametreInternet f(&Application(), aAvecAuthentification);
  f.Charger(aInfos);
  const int r = f.ShowModal();
  // The fields go back into the settings whether or not it was validated.
  f.Lire(aInfos);
  return r;
}

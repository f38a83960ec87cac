/*
 * Builds one password form that serves several modes: the constructor creates all the panels and
 * edits, and FormShow then shows, sizes and words those the mode needs. Mode must therefore be set
 * after construction and before ShowModal, as OuvrirFicheMotDePasse does. While the user types,
 * the key and change handlers check single fields, move the focus and decide when OK is enabled or
 * is the default button. BtnOkClick gathers the entries for ValiderMotDePasse, and only a nonzero
 * modal result in its verdict closes the form through OK.
 */
#include "ui/utilisateurs/FicheMotDePasse.h"

#include "link/Utilisateurs.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TFicheMotDePasse, TForm)

namespace FicheMotDePasse_detail {

// The height given here also counts in the size of the dialog, since FormShow adds up the heights
// of the visible panels. Panels go to the top unless the caller passes another alignment, as the
// button panel does.
TPanel* Panneau(TFicheMotDePasse* f, const char* nom, int hauteur, TAlign a = alTop) {
  auto* p = new TPanel(f);
  p->Name = nom;
  p->SetParent(f);
  p->BevelOuter = bvNone;
  p->SetHeight(hauteur);
  p->SetAlign(a);
  return p;
}

TLabel* Libelle(TWinControl* parent, const std::string& texte, int x, int y) {
  auto* l = new TLabel(parent);
  l->SetParent(parent);
  l->SetCaption(texte);
  l->SetLeft(x);
  l->SetTop(y);
  return l;
}

// A password edit: "*" echo, 12 characters, upper case forced.
TEdit* Saisie(TWinControl* parent, const char* nom, int x, int y) {
  auto* e = new TEdit(parent);
  e->Name = nom;
  e->SetParent(parent);
  e->SetBounds(x, y, 150, 21);
  e->PasswordChar = '*';
  e->MaxLength = 12;
  // The character is replaced through the reference, before the edit takes it. Password and
  // NewPassword later assign their own OnKeyPress over this one, so those handlers must repeat the
  // upper-casing; PasswordEtablissement and ConfirmPassword keep this one.
  e->OnKeyPress = [](TObject*, char& k) { k = MajusculeCp1252(k); };
  return e;
}

}  // namespace FicheMotDePasse_detail

using namespace FicheMotDePasse_detail;

// Mode still has its initial 0 here, so nothing in this constructor may depend on it; such choices
// wait for FormShow.
TFicheMotDePasse::TFicheMotDePasse(TComponent* AOwner) : TForm(AOwner) {
  Name = "FicheMotDePasse";
  BorderStyle = bsfDialog;
  Position = poScreenCenter;
  SetBounds(0, 0, 340, 300);
  PanelBouton = Panneau(this, "PanelBouton", 48, alBottom);
  PanelChoixEntree = Panneau(this, "PanelChoixEntree", 128);
  PanelUsername = Panneau(this, "PanelUsername", 56);
  PanelVerification = Panneau(this, "PanelVerification", 135);
  PanelPassword = Panneau(this, "PanelPassword", 69);
  PanelInitial = Panneau(this, "PanelInitial", 74);
  PanelNewPassword = Panneau(this, "PanelNewPassword", 109);
  PanelNewLogin = Panneau(this, "PanelNewLogin", 70);

  RadioEtablissement = new TRadioButton(this);
  RadioEtablissement->SetParent(PanelChoixEntree);
  RadioEtablissement->SetBounds(16, 8, 250, 20);
  LabelPasswordEtablissement = Libelle(PanelChoixEntree, "Mot de passe :", 40, 38);
  PasswordEtablissement = Saisie(PanelChoixEntree, "PasswordEtablissement", 150, 34);
  RadioEnseignant = new TRadioButton(this);
  RadioEnseignant->SetParent(PanelChoixEntree);
  RadioEnseignant->SetBounds(16, 90, 250, 20);
  // Both radio buttons share one handler, which ignores the sender and reads the state of
  // RadioEtablissement.
  RadioEtablissement->OnClick = [this](TObject* s) { ChoixVersionClick(s); };
  RadioEnseignant->OnClick = [this](TObject* s) { ChoixVersionClick(s); };

  LabelUsername = Libelle(PanelUsername, "Nom du professeur :", 10, 6);
  UserName = new TEdit(PanelUsername);
  UserName->Name = "UserName";
  UserName->SetParent(PanelUsername);
  UserName->SetBounds(90, 24, 200, 21);
  UserName->MaxLength = 32;
  UserName->OnKeyPress = [this](TObject* s, char& k) { UserNameKeyPress(s, k); };

  Label5 = Libelle(PanelVerification, "Attention :", 10, 8);
  Label6 = Libelle(PanelVerification,
                   "Cette base a \xE9t\xE9 enregistr\xE9"
                   "e avec un mot de passe \xE9tablissement diff\xE9rent de votre mot de passe actuel !",
                   10, 32);
  Label7 = Libelle(PanelVerification, "Pour ouvrir cette base, veuillez entrer le mot de passe initial :", 10, 100);

  LabelPassword = Libelle(PanelPassword, "Mot de passe :", 10, 10);
  Password = Saisie(PanelPassword, "Password", 90, 32);
  Password->OnChange = [this](TObject* s) { PasswordChange(s); };
  // Enter checks the current password at once in modes 3 and 6, where a new password or login is
  // still to be typed. Only the mode and this field are filled in, as the other entries may not
  // exist yet. In the other modes the key is just put in upper case.
  Password->OnKeyPress = [this](TObject*, char& k) {
    k = MajusculeCp1252(k);
    if (k != '\r' || (Mode != 3 && Mode != 6)) return;
    TSaisiesMotDePasse s;
    s.mode = Mode;
    s.password = Password->Text();
    const TVerdictMotDePasse v = ValiderMotDePasseActuel(s);
    if (!v.message.empty()) MessageKal(true, v.message, "", gmkInformation, bmkFermer);
    // The focus is handled apart from the message: the verdict may name a field with or without a
    // text to show, and a null edit leaves the focus where it is.
    if (TEdit* e = EditDuFocus(v.focus)) DefinirControleActif(e);
  };

  Label1 = Libelle(PanelInitial,
                   "Vous pouvez d\xE9"
                   "finir un mot de passe",
                   10, 6);
  Label3 = Libelle(PanelInitial, "pour l'application VESTRAL", 10, 26);
  Label4 = Libelle(PanelInitial, "en mode chef d'\xE9tablissement :", 10, 46);

  LabelNouveau = Libelle(PanelNewPassword, "Nouveau mot de passe :", 10, 8);
  NewPassword = Saisie(PanelNewPassword, "NewPassword", 10, 26);
  NewPassword->OnKeyPress = [this](TObject* s, char& k) { NewPasswordKeyPress(s, k); };
  Label2 = Libelle(PanelNewPassword, "Confirmation du mot de passe :", 10, 56);
  ConfirmPassword = Saisie(PanelNewPassword, "ConfirmPassword", 10, 74);

  LabelIdentifiantActuelle = Libelle(PanelNewLogin, "Nouvel identifiant", 10, 4);
  LabelNouvelIdentifiant = Libelle(PanelNewLogin, "Nouvel identifiant (au moins 5 caract\xE8res)", 10, 22);
  NewIdentifiant = new TEdit(PanelNewLogin);
  NewIdentifiant->Name = "NewIdentifiant";
  NewIdentifiant->SetParent(PanelNewLogin);
  NewIdentifiant->SetBounds(32, 40, 200, 21);
  NewIdentifiant->OnKeyPress = [](TObject*, char& k) { k = MajusculeCp1252(k); };
  NewIdentifiant->OnChange = [this](TObject* s) { NewIdentifiantChange(s); };

  BtnCancel = new TButton(this);
  BtnCancel->SetParent(PanelBouton);
  BtnCancel->SetBounds(90, 10, 110, 28);
  BtnCancel->Cancel = true;
  // Cancel closes through its own modal result. OK has none and goes through BtnOkClick, because a
  // refused entry must keep the dialog open.
  BtnCancel->ModalResult = mrCancel;
  BtnOk = new TButton(this);
  BtnOk->SetParent(PanelBouton);
  BtnOk->SetBounds(210, 10, 110, 28);
  BtnOk->OnClick = [this](TObject* s) { BtnOkClick(s); };

  // Captions from the translation keys.
  LabelPasswordEtablissement->SetCaption(TraduireCle("EcnMotDePasseMotDePasse"));
  // These replace the French literals given above. LabelNouveau and the two login labels are
  // absent because their wording depends on the mode or the current teacher, so FormShow sets
  // them.
  LabelUsername->SetCaption(TraduireCle("EcnMotDePasseIdProfesseur"));
  Label5->SetCaption(TraduireCle("EcnMotDePasseAttention"));
  Label6->SetCaption(TraduireCle("EcnMotDePasseDifferentDuMDPActuel"));
  Label7->SetCaption(TraduireCle("EcnMotDePasseEntrerMDPInitial"));
  RadioEtablissement->SetCaption(TraduireCle("EcnMotDePasseChefEtablissement"));
  RadioEnseignant->SetCaption(TraduireCle("EcnMotDePasseEnseignant"));
  Label1->SetCaption(TraduireCle("EcnMotDePasseCommentaire1"));
  Label2->SetCaption(TraduireCle("EcnMotDePasseConfirmationMotDePasse"));
  Label3->SetCaption(TraduireCle("EcnMotDePasseCommentaire2"));
  Label4->SetCaption(TraduireCle("EcnMotDePasseCommentaire3"));
  BtnOk->SetCaption(TraduireCle("ZelConstOK"));
  BtnCancel->SetCaption(TraduireCle("ZelConstAnnuler"));
  OnShow = [this](TObject* s) { FormShow(s); };
}

// Works in three steps: panel visibility from Mode, then the height from the visible panels, then
// captions, focus and default button. The height must come after the visibility, as it counts
// visible panels only.
void TFicheMotDePasse::FormShow(TObject*) {
  const bool avecProfesseur = ProfesseurCourantDefini();
  const uint32_t numeroProfesseur = NumeroProfesseurCourant();
  PanelChoixEntree->SetVisible(Mode == 1);
  // In mode 2 the teacher number gives three cases: 0 asks for the login, 1 hides this panel and
  // asks for the password alone, and above 1 shows the known login greyed.
  PanelUsername->SetVisible(Mode == 2 && numeroProfesseur != 1);
  PanelVerification->SetVisible(Mode == 4);
  PanelInitial->SetVisible(Mode == 0);
  PanelNewPassword->SetVisible(Mode == 0 || Mode == 3);
  PanelPassword->SetVisible((Mode == 3 && !SansMotDePasseActuel) || Mode == 2 || Mode == 4 || Mode == 5 || Mode == 6);
  PanelNewLogin->SetVisible(Mode == 6);
  // Starts from the button panel, which is always shown. Mode 0 gives 48 + 74 + 109 = 231, and
  // mode 4 gives 48 + 135 + 69 = 252.
  int hauteur = PanelBouton->Height();
  for (TPanel* p : {PanelChoixEntree, PanelUsername, PanelVerification, PanelPassword, PanelInitial, PanelNewPassword,
                    PanelNewLogin})
    if (p->Visible()) hauteur += p->Height();
  SetHeight(hauteur);
  switch (Mode) {
    case 0:
      SetCaption(TraduireCle("EcnMotDePasseChoixEntree"));
      LabelNouveau->SetCaption(TraduireCle("EcnMotDePasse"));
      DefinirControleActif(NewPassword);
      break;
    case 1:
      SetCaption(TraduireCle("EcnMotDePasseChoixModeEntree"));
      RadioEtablissement->SetChecked(true);
      // Called directly so that the password field, the focus and the default button are set up
      // whether or not setting Checked fires OnClick.
      ChoixVersionClick(RadioEtablissement);
      break;
    case 2:
      SetCaption(TraduireCle("EcnMotDePasseSaisie"));
      LabelPassword->SetCaption(TraduireCle("EcnMotDePasse"));
      LabelPassword->SetLeft(72);
      if (numeroProfesseur > 1) {
        // The teacher is known: its login shown, not typed.
        UserName->SetText(MajusculesCp1252(IdentifiantProfesseurCourant()));
        // Disabling the edit also makes userNameActif false in BtnOkClick, so the validation is
        // told that this login was not typed.
        UserName->SetEnabled(false);
      } else if (numeroProfesseur == 0) {
        RadioEnseignant->SetChecked(true);
        DefinirControleActif(UserName);
        // Leaves before the lines below, which would move the focus to the password while the
        // login is still empty.
        break;
      }
      DefinirControleActif(Password);
      BtnOk->Default = true;
      break;
    case 4:
      SetCaption(TraduireCle("EcnMotDePasseSaisieInitialle"));
      LabelPassword->SetCaption(TraduireCle("EcnMotDePasse"));
      LabelPassword->SetLeft(72);
      DefinirControleActif(Password);
      // The password starts empty, so OK is disabled and Enter belongs to Cancel; PasswordChange
      // swaps these states as soon as a character is typed.
      BtnOk->SetEnabled(false);
      BtnOk->Default = false;
      BtnCancel->Default = true;
      break;
    case 5:
      SetCaption(TraduireCle("EcnMotDePasseSaisie"));
      LabelPassword->SetCaption(TraduireCle("EcnMotDePassePourConsultation"));
      DefinirControleActif(Password);
      BtnOk->Default = true;
      break;
    case 3:
      if (SansMotDePasseActuel)
        SetCaption(TraduireCle(avecProfesseur ? "EcnMotDePasseChangementClient" : "EcnMotDePasseChangementEtab"));
      else
        SetCaption(TraduireCle(avecProfesseur ? "EcnMotDePasseModifClient" : "EcnMotDePasseModificationEtab"));
      LabelNouveau->SetCaption(TraduireCle("EcnMotDePasseNouveau"));
      // Teacher record 1 at left 72, left-justified; the others centred from left 10.
      if (!avecProfesseur)
        LabelPassword->SetCaption(TraduireCle("EcnMotDePasseChefEtab"));
      else if (numeroProfesseur == 1)
        LabelPassword->SetCaption(TraduireCle("EcnMotDePasse"));
      else
        LabelPassword->SetCaption(TraduireCle("EcnMotDePasseDe") + " " + LibelleProfesseurCourant() + " :");
      if (avecProfesseur && numeroProfesseur == 1) {
        LabelPassword->SetLeft(72);
        LabelPassword->Alignment = taLeftJustify;
      } else {
        // Automatic sizing must be off before the bounds are set; otherwise the label would shrink
        // to its text and centring would have no effect. The width leaves a margin of 10 on each
        // side.
        LabelPassword->SetAutoSize(false);
        LabelPassword->SetBounds(10, LabelPassword->Top(), PanelPassword->ClientWidth() - 20, LabelPassword->Height());
        LabelPassword->Alignment = taCenter;
      }
      // The password panel is hidden when no current password is asked for, so the focus must then
      // start on the new password.
      DefinirControleActif(SansMotDePasseActuel ? NewPassword : Password);
      break;
    case 6:
      SetCaption(TraduireCle("EcnMotDePasseChangementLogin"));
      LabelNouvelIdentifiant->SetCaption(TraduireCle("EcnMotDePasseNouvelIdentifiant"));
      LabelNouvelIdentifiant->SetLeft(32);
      LabelIdentifiantActuelle->SetCaption(TraduireCle("EcnMotDePasseActuelIdentifiant") + " " +
                                           IdentifiantProfesseurCourant());
      NewIdentifiant->MaxLength = 32;
      DefinirControleActif(Password);
      // OK stays disabled until NewIdentifiantChange finds an acceptable login.
      BtnOk->SetEnabled(false);
      break;
    default:
      break;
  }
}

// Refreshes the establishment password field for the selected radio button. Without a password on
// the current user, the field and its label are hidden; with one, choosing the teacher entry
// leaves them visible but greyed. The short-circuit tests keep a missing table or password object
// from being dereferenced.
void TFicheMotDePasse::ChoixVersionClick(TObject*) {
  // The establishment password is asked only when "SPR" (the current user) has one.
  const bool avecMotDePasse = TableUtilisateurs && TableUtilisateurs->Valide() &&
                              TableUtilisateurs->Courant().MotDePasse &&
                              !TableUtilisateurs->Courant().MotDePasse->EstSansMotDePasse();
  PasswordEtablissement->SetVisible(avecMotDePasse);
  LabelPasswordEtablissement->SetVisible(avecMotDePasse);
  LabelPasswordEtablissement->SetEnabled(RadioEtablissement->Checked());
  PasswordEtablissement->SetEnabled(RadioEtablissement->Checked());
  // Comes after the visibility and enabled state are set, so the focus goes only to a field that
  // can take it.
  if (RadioEtablissement->Checked() && avecMotDePasse) DefinirControleActif(PasswordEtablissement);
  BtnOk->Default = true;
}

// On Enter, checks the first entry of the new password alone, before the user types the
// confirmation. A refusal leaves the focus here; an accepted entry moves it to ConfirmPassword,
// which has no Enter handling of its own and relies on OK being the default button.
void TFicheMotDePasse::NewPasswordKeyPress(TObject*, char& Key) {
  Key = MajusculeCp1252(Key);
  if (Key != '\r') return;
  TSaisiesMotDePasse s;
  s.mode = Mode;
  s.newPassword = NewPassword->Text();
  const TVerdictMotDePasse v = ValiderNouveauMotDePasse(s);
  if (!v.message.empty()) {
    // OK may still be the default from an earlier accepted entry, so that is withdrawn until the
    // new text passes.
    BtnOk->Default = false;
    MessageKal(true, v.message, "", gmkInformation, bmkFermer);
    return;
  }
  DefinirControleActif(ConfirmPassword);
  BtnOk->Default = true;
}

// Runs at each edit of the login, so OK is disabled again as soon as the text stops being valid.
// The current password is not looked at here; BtnOkClick passes it on with the login.
void TFicheMotDePasse::NewIdentifiantChange(TObject*) {
  const bool valide = NouvelIdentifiantValide(NewIdentifiant->Text());
  BtnOk->SetEnabled(valide);
  if (valide) BtnOk->Default = true;
}

void TFicheMotDePasse::UserNameKeyPress(TObject*, char& Key) {
  Key = MajusculeCp1252(Key);
  if (Key != '\r') return;
  TSaisiesMotDePasse s;
  s.mode = Mode;
  s.userName = UserName->Text();
  // An empty login is answered here and never reaches ValiderIdentifiantProfesseur.
  if (s.userName.empty()) {
    MessageKal(true, TraduireCle("EcnMotDePasseSaisisserIdProfesseur"), "", gmkInformation, bmkFermer);
    return;
  }
  const TVerdictMotDePasse v = ValiderIdentifiantProfesseur(s);
  if (!v.message.empty()) MessageKal(true, v.message, "", gmkInformation, bmkFermer);
  if (TEdit* e = EditDuFocus(v.focus)) DefinirControleActif(e);
  // OK becomes the default only once the verdict sends the user on to the password, the last entry
  // of this path.
  if (v.focus == TFocusMotDePasse::Password) BtnOk->Default = true;
}

void TFicheMotDePasse::PasswordChange(TObject*) {
  // In mode 6 OK depends on the new login; without this return, typing a password would enable it
  // whatever the login.
  if (Mode != 4) return;
  const bool saisi = !Password->Text().empty();
  BtnOk->SetEnabled(saisi);
  BtnOk->Default = saisi;
  BtnCancel->Default = !saisi;
}

// Turns the field named by a verdict into its edit. Values without an edit give null, so callers
// test the result before moving the focus.
TEdit* TFicheMotDePasse::EditDuFocus(TFocusMotDePasse aFocus) {
  switch (aFocus) {
    case TFocusMotDePasse::UserName:
      return UserName;
    case TFocusMotDePasse::Password:
      return Password;
    case TFocusMotDePasse::PasswordEtablissement:
      return PasswordEtablissement;
    case TFocusMotDePasse::NewPassword:
      return NewPassword;
    case TFocusMotDePasse::ConfirmPassword:
      return ConfirmPassword;
    case TFocusMotDePasse::NewIdentifiant:
      return NewIdentifiant;
    default:
      return nullptr;
  }
}

// Copies all the entries, including those of hidden panels, and sends the mode with them.
void TFicheMotDePasse::BtnOkClick(TObject*) {
  TSaisiesMotDePasse s;
  s.mode = Mode;
  s.radioEtablissement = RadioEtablissement->Checked();
  s.password = Password->Text();
  s.passwordEtablissement = PasswordEtablissement->Text();
  s.newPassword = NewPassword->Text();
  s.confirmPassword = ConfirmPassword->Text();
  s.newIdentifiant = NewIdentifiant->Text();
  s.userName = UserName->Text();
  // True only when the login can really be typed. In mode 2, teacher number 0 gives true, while
  // number 5 gives false because its edit is disabled.
  s.userNameActif = PanelUsername->Visible() && UserName->Enabled();
  s.passwordActif = Password->Enabled();
  const TVerdictMotDePasse v = ValiderMotDePasse(s, &NouveauMotDePasse);
  // Zero means the dialog stays open: the message, if any, comes first, then the focus goes to the
  // field to correct.
  if (v.resultatModal == 0) {
    if (!v.message.empty()) MessageKal(true, v.message, "", gmkInformation, bmkFermer);
    if (TEdit* e = EditDuFocus(v.focus)) DefinirControleActif(e);
    return;
  }
  // Stored before the modal result is set, so the choice is ready when ShowModal returns.
  ChoixModeEnseignant = v.choixModeEnseignant;
  SetModalResult(v.resultatModal);
}

int OuvrirFicheMotDePasse(uint8_t aMode, std::string* aNouveau) {
  TFicheMotDePasse f(&Application());
  f.Mode = aMode;
  const int r = f.ShowModal();
  // The caller's string is written only after OK; with any other result it keeps its former value.
  // A null pointer is accepted when the password is not wanted.
  if (aNouveau && r == mrOk) *aNouveau = f.NouveauMotDePasse;
  return r;
}

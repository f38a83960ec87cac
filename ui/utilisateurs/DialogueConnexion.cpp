/*
 * Builds the login form and wraps it in the view through which DemanderConnexion drives it. The
 * form holds panels rather than edit fields: a click, or a task posted when the form is shown,
 * opens an entry over a panel. An accepted text goes to SaisieCode or SaisieMotDePasse, which are
 * not members of the form, and then to the panel's caption. Validated with Enter, the code leads
 * on to the password and the password closes the form with OK.
 */
#include "ui/utilisateurs/DialogueConnexion.h"

#include "platform/BoucleEvenements.h"
#include "store/Traduction.h"
#include "ui/Saisies.h"

VESTRAL_CLASSE_IMPL(TPasswordDlg, TForm)

namespace DialogueConnexion_detail {

// Only the name and the height on the form differ between the two panels. The entry later opens on
// the panel's BoundsRect, so these bounds also size the entry.
TPanel *PanneauSaisie(TPasswordDlg *f, const char *nom, int y) {
  auto *p = new TPanel(f);
  p->Name = nom;
  p->SetParent(f);
  p->SetBounds(8, y, 192, 22);
  p->BevelOuter = bvNone;
  p->BorderWidth = 0;
  p->SetColor(clWhite);
  p->Alignment = taLeftJustify;
  return p;
}

// The view DemanderConnexion drives.
class TVueConnexion : public IDialogueConnexion {
 public:
  TVueConnexion() : dlg_(new TPasswordDlg(&Application())) {}
  // The view owns the form and deletes it here, although Application() is the form's owner.
  ~TVueConnexion() override { delete dlg_; }
  void DefinirTitre(const std::string &aTitre) override { dlg_->SetCaption(aTitre); }
  void DefinirCodeFixe(bool aCodeFixe) override {
    dlg_->CodeFixe = aCodeFixe;
    // A fixed code is drawn flat in the button-face colour; else raised and
    // white.
    dlg_->PanelUserName->BevelOuter = aCodeFixe ? bvNone : bvRaised;
    dlg_->PanelUserName->SetColor(aCodeFixe ? clBtnFace : clWhite);
  }
  void AfficherCode(const std::string &aCode) override {
    // Changes only what is shown: the next code entry starts from SaisieCode, not from this
    // caption.
    dlg_->PanelUserName->SetCaption(aCode);
    dlg_->AfficherEtoiles();
  }
  int Montrer() override {
    // The same form can be shown again after a refusal, so the result of the last run is cleared
    // first.
    dlg_->SetModalResult(mrNone);
    return dlg_->ShowModal();
  }
  std::string CodeAffiche() const override { return dlg_->PanelUserName->Caption(); }
  void ActiverMotDePasse() override { dlg_->DefinirControleActif(dlg_->PanelPassword); }

 private:
  TPasswordDlg *dlg_;
};

std::unique_ptr<IDialogueConnexion> Creer() { return std::make_unique<TVueConnexion>(); }

}  // namespace DialogueConnexion_detail

using namespace DialogueConnexion_detail;

// The captions set here are replaced by translated ones in FormShow.
TPasswordDlg::TPasswordDlg(TComponent *AOwner) : TForm(AOwner) {
  Name = "PasswordDlg";
  SetCaption("Connexion");
  BorderStyle = bsfDialog;
  Position = poScreenCenter;
  SetBounds(0, 0, 208, 135);
  Font().Style = fsBold;
  Label2 = new TLabel(this);
  Label2->SetParent(this);
  Label2->SetBounds(8, 6, 190, 14);
  Label2->SetCaption("Code de l'utilisateur :");
  PanelUserName = PanneauSaisie(this, "PanelUserName", 22);
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(8, 50, 190, 14);
  Label1->SetCaption("Mot de passe :");
  PanelPassword = PanneauSaisie(this, "PanelPassword", 66);
  PanelPassword->BevelOuter = bvRaised;
  CancelBtn = new TButton(this);
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(8, 100, 92, 27);
  CancelBtn->SetCaption("Annuler");
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = mrCancel;
  OKBtn = new TButton(this);
  OKBtn->SetParent(this);
  // 8 + 92 + 8 + 92 + 8 makes up the 208 of the form's width.
  OKBtn->SetBounds(108, 100, 92, 27);
  OKBtn->SetCaption("OK");
  OKBtn->Default = true;
  OKBtn->ModalResult = mrOk;
  PanelUserName->OnClick = [this](TObject *s) { PanelUserClick(s); };
  PanelPassword->OnClick = [this](TObject *s) { PanelPasswordClick(s); };
  // Mouse down comes before the click, so an open entry is asked to end before the click itself is
  // handled.
  for (TControl *c : std::initializer_list<TControl *>{PanelUserName, PanelPassword, CancelBtn, OKBtn})
    c->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) { SurMouseDown(s, b, sh, x, y); };
  OnShow = [this](TObject *s) { FormShow(s); };
}

void TPasswordDlg::AfficherEtoiles() { PanelPassword->SetCaption(std::string(SaisieMotDePasse.size(), '*')); }

void TPasswordDlg::FormShow(TObject *) {
  // The title stays the one DemanderConnexion gave (its argument or the
  // formatted default).
  Label2->SetCaption(TraduireCle("NetUserCode") + " :");
  Label1->SetCaption(TraduireCle("NetUserMotDePasse") + " :");
  OKBtn->SetCaption(TraduireCle("NetUserValider"));
  CancelBtn->SetCaption(TraduireCle("NetUserAnnuler"));
  AfficherEtoiles();
  // The chosen entry opens at once.
  TBoucleEvenements::Instance().Poster([this, mdp = FocusMotDePasse] {
    // The form may have been closed before the task runs; no entry is opened then.
    if (!EstModale()) return;
    if (mdp)
      PanelPasswordClick(PanelPassword);
    else
      PanelUserClick(PanelUserName);
  });
}

void TPasswordDlg::SurMouseDown(TObject *, TMouseButton, TShiftState, int, int) {
  // A click elsewhere validates the open entry first, so OK keeps what was
  // typed.
  DemanderFinSaisie(false);
}

void TPasswordDlg::PanelUserClick(TObject *) {
  // With an entry already open, the click only asks it to end and opens no second one.
  if (TestSaisieEnCours()) {
    DemanderFinSaisie(false);
    return;
  }
  // With a fixed code nothing opens here, even when FormShow chose this panel.
  if (CodeFixe) return;
  // While the entry is open, Enter and Escape must reach it and not press OK or Annuler. Both are
  // put back before the result is looked at.
  OKBtn->Default = false;
  CancelBtn->Cancel = false;
  TypeToucheDeValidation touche = tvAucune;
  // The entry works on a copy, so cancelling leaves SaisieCode as it was.
  std::string code = SaisieCode;
  const bool valide =
      SaisirDansRectangle(this, tdsTexte, PanelUserName->BoundsRect(), false, 3, true, true, nullptr, touche, code);
  OKBtn->Default = true;
  CancelBtn->Cancel = true;
  if (!valide) return;
  SaisieCode = code;
  PanelUserName->SetCaption(code);
  // Only Enter leads on to the password. The step is posted so that this entry has fully returned
  // before the next one opens.
  if (touche == tvRetour)
    TBoucleEvenements::Instance().Poster([this] {
      if (EstModale()) PanelPasswordClick(PanelPassword);
    });
}

void TPasswordDlg::PanelPasswordClick(TObject *) {
  if (TestSaisieEnCours()) {
    DemanderFinSaisie(false);
    return;
  }
  OKBtn->Default = false;
  CancelBtn->Cancel = false;
  TypeToucheDeValidation touche = tvAucune;
  std::string mdp = SaisieMotDePasse;
  const bool valide = SaisirMotDePasseDansRectangle(this, tdsTexte, PanelPassword->BoundsRect(), false, 32, true, false,
                                                    nullptr, touche, mdp);
  OKBtn->Default = true;
  CancelBtn->Cancel = true;
  if (!valide) return;
  SaisieMotDePasse = mdp;
  AfficherEtoiles();
  // An entry ended in another way, such as a click elsewhere, keeps the password but leaves the
  // form open.
  if (touche == tvRetour) SetModalResult(mrOk);
}

// Only the function is registered; no form exists until it is called.
void EnregistrerDialogueConnexion() { DefinirFabriqueDialogueConnexion(&Creer); }

// The password dialog: panels of the mode stacked from the top, edits that
// force upper case, OK and Cancel at the bottom. Its checks are those of
// users/EcnMotDePasse; a refusal is shown in the toolkit's message box and
// leaves the dialog open. Modes 0 to 6.
#pragma once

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "users/EcnMotDePasse.h"

class TFicheMotDePasse : public TForm {
  VESTRAL_CLASSE(TFicheMotDePasse)
 public:
  explicit TFicheMotDePasse(TComponent* AOwner = nullptr);
  uint8_t Mode = 0;
  // Mode 0: the password the user defined (the no-password value when empty).
  std::string NouveauMotDePasse;
  // Mode 1: the entry chosen (1 teacher, 0 establishment), -1 before OK.
  int ChoixModeEnseignant = -1;

  TPanel *PanelChoixEntree, *PanelUsername, *PanelVerification, *PanelPassword, *PanelInitial, *PanelNewPassword,
      *PanelNewLogin, *PanelBouton;
  TRadioButton *RadioEtablissement, *RadioEnseignant;
  TLabel *LabelPasswordEtablissement, *LabelPassword, *Label1, *Label3, *Label4, *LabelNouveau, *Label2;
  TLabel *LabelIdentifiantActuelle, *LabelNouvelIdentifiant, *LabelUsername, *Label5, *Label6, *Label7;
  TEdit *UserName, *PasswordEtablissement, *Password, *NewPassword, *ConfirmPassword, *NewIdentifiant;
  TButton *BtnOk, *BtnCancel;

  void FormShow(TObject* Sender);
  void BtnOkClick(TObject* Sender);
  void ChoixVersionClick(TObject* Sender);
  void NewPasswordKeyPress(TObject* Sender, char& Key);
  void NewIdentifiantChange(TObject* Sender);
  void UserNameKeyPress(TObject* Sender, char& Key);
  void PasswordChange(TObject* Sender);

 private:
  TEdit* EditDuFocus(TFocusMotDePasse aFocus);
};

// Runs the dialog in a mode; answers its modal result.
int OuvrirFicheMotDePasse(uint8_t aMode, std::string* aNouveau = nullptr);

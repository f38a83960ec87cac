// The password dialog: panels of the mode stacked from the top, edits that
// force upper case, OK and Cancel at the bottom. Its checks are those of
// users/EcnMotDePasse; a refusal is shown in the toolkit's message box and
// leaves the dialog open. Built modes: 0, 1 and 3.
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

  TPanel *PanelChoixEntree, *PanelPassword, *PanelInitial, *PanelNewPassword, *PanelBouton;
  TRadioButton *RadioEtablissement, *RadioEnseignant;
  TLabel *LabelPasswordEtablissement, *LabelPassword, *Label1, *Label3, *Label4, *LabelNouveau, *Label2;
  TEdit *PasswordEtablissement, *Password, *NewPassword, *ConfirmPassword;
  TButton *BtnOk, *BtnCancel;

  void FormShow(TObject* Sender);
  void BtnOkClick(TObject* Sender);
  void ChoixVersionClick(TObject* Sender);
  void NewPasswordKeyPress(TObject* Sender, char& Key);

 private:
  TEdit* EditDuFocus(TFocusMotDePasse aFocus);
};

// Runs the dialog in a mode; answers its modal result.
int OuvrirFicheMotDePasse(uint8_t aMode, std::string* aNouveau = nullptr);

// The login dialog: the user code and the password are shown in two white
// panels; a click opens the toolkit's in-place entry over a panel (3
// characters for the code, 32 echoed as "*" for the password). Enter in the
// code goes on to the password; Enter in the password closes with OK. The
// attempts and messages are those of users/NetUser (DemanderConnexion).
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "users/NetUser.h"

class TPasswordDlg : public TForm {
  VESTRAL_CLASSE(TPasswordDlg)
 public:
  explicit TPasswordDlg(TComponent *AOwner = nullptr);
  bool CodeFixe = false;
  TLabel *Label1, *Label2;
  TPanel *PanelUserName, *PanelPassword;
  TButton *OKBtn, *CancelBtn;

  void FormShow(TObject *Sender);
  void PanelUserClick(TObject *Sender);
  void PanelPasswordClick(TObject *Sender);
  void SurMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Shows one "*" a character of the typed password.
  void AfficherEtoiles();
};

// Registers the dialog as the one DemanderConnexion runs.
void EnregistrerDialogueConnexion();

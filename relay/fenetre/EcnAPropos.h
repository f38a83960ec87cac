// The about box: product, version and logo.
#pragma once

#include <cstdint>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/vclpanel.h"

class TFicheAPropos : public TForm {
  VESTRAL_CLASSE(TFicheAPropos)
 public:
  explicit TFicheAPropos(TComponent* AOwner);
  TKalPanel *Image1, *PanelProposVestral, *PanelBas;
  TLabel *LabelNumero, *LabelVersion, *LabelLogo;
  TButton* BtnFermer;
};

extern uint8_t ModeAPropos;
extern TFicheAPropos* FicheAPropos;
// Shows the box modally (mode 4 in the relay); the form is freed at the next steady idle turn.
void AfficherAPropos(uint8_t aMode);

// The protocol-trace window: the link's trace of received messages shown in
// a sorted string list, oldest first. The link opens and closes it through
// AfficherTraceProtocole / FermerTraceProtocole once the hooks are installed.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/VCLStLst.h"
#include "ui/vclpanel.h"

class TFicheProtocole : public TForm {
  VESTRAL_CLASSE(TFicheProtocole)
 public:
  explicit TFicheProtocole(TComponent* AOwner);
  ~TFicheProtocole() override;
  TKalPanel* PanneauListe;
  TKalSortedStringList* ListeTraces;
  TKalPanel* PanneauBas;
  TButton* BtnFermer;
  // Row count from the trace, repainted; only while the window is shown.
  void Actualiser();
  // Text of a cell of the entry at a 0-based position in time order.
  std::string TexteCellule(int aColonne, int aPosition) const;

 private:
  bool ListeTracesSurAcceder(TListCoord aCellule);
  int position_ = -1;
};

extern TFicheProtocole* FicheProtocole;

// Sets the link's window hooks (unit start) and removes them with the window (unit end).
void InstallerTraceProtocoleUi();
void RetirerTraceProtocoleUi();

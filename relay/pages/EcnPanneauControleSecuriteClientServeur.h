// The security control panel: what the black list and the presence limiter
// follow now (addresses, identified posts, saturation times), read from the
// combined text the main window composes; it changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/VCLBtns.h"
#include "ui/VCLStLst.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

struct TAdresseControlee {
  TDateTime Heure = 0;
  int32_t Ip[4] = {0, 0, 0, 0};
  bool BlackListe = false;
  int32_t Suspensions = 0;
};
struct TPosteIdentifie {
  TDateTime Heure = 0;
  std::string Identification;  // at most 16
  int32_t Ip[4] = {0, 0, 0, 0};
  int32_t ChangementsIp = 0;
  bool BlackListe = false;
  int32_t Suspensions = 0;
};

class TFichePanneauControleSecuriteClientServeur : public TForm {
  VESTRAL_CLASSE(TFichePanneauControleSecuriteClientServeur)
 public:
  explicit TFichePanneauControleSecuriteClientServeur(TComponent* AOwner);
  TKalPanel* KalPanelPrincipal;
  TKalSpeedButton* KalSpeedButtonRafraichir;
  TLabel *LabelDerniereConnexion, *LabelIPPosteConnecte, *LabelSignaturePosteConnecte, *LabelRappelNiveauSecurite,
      *Labeltitredernieresaturation;
  TKalSortedStringList *KalSortedStringListIPPosteConnecte, *KalSortedStringListSignaturePosteConnecte;
  TKalStringList* KalStringListSaturation;
  std::function<void(TObject*)> SurRafraichir;
  int32_t NiveauAffiche = 0;
  std::vector<TDateTime> Saturations;       // newest first
  std::vector<TAdresseControlee> Adresses;  // in the order of the list's sort cursor
  std::vector<TPosteIdentifie> Postes;      // likewise

  // Throws on a value that does not follow its format (the tables stay empty).
  void ChargerTextes(const std::string& aTexte);
  // Sorts both lists by their sort cursors (an unknown column goes back to the time), then repaints.
  void ActualiserPanneau();
};

extern TFichePanneauControleSecuriteClientServeur* FichePanneauControle;
extern bool PanneauControleAffiche;
void AfficherPanneauControle(TWinControl* aHote);
void FermerPanneauControle();

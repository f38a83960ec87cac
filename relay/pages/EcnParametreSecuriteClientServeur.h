// The security parameters page: level, switches and the address ranges of
// "relais.txt". Every change hands the page's whole text to the main window,
// which applies and saves it; the inputs are locked while the relay serves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "relay/ParametreSecuriteClientServeur.h"
#include "ui/VCLBtns.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

class TFicheParametreSecuriteClientServeur : public TForm {
  VESTRAL_CLASSE(TFicheParametreSecuriteClientServeur)
 public:
  explicit TFicheParametreSecuriteClientServeur(TComponent* AOwner);

  TKalPanel *KalPanelPrincipal, *KalPanelTitre, *PanelOngletServeur, *PanelVoirLesConnexions, *GroupBoxNiveauSecurite;
  TPageControl* PageControlSecurite;
  TTabSheet *TabSheetVestralServeur, *TabSheetVoirLesConnexions;
  TTrackBar* TrackBarNiveauSecurite;
  TLabel* LabelsNiveaux[4];
  TLabel *LabelTitreTexteNiveauSecurite, *LabelProtectionDesIdentifiants, *LabeljournalisationSaturation,
      *LabelLimitationDuNombreDeTentative, *LabelAdressesInterditesClient, *LabelLesAutreAdresses,
      *LabelSaisissezAdressesPrivilegiees, *Labelautoriservestralnet;
  TKalPanel *GroupBoxadressevestralnet, *GroupBoxPrivilegiees, *GroupBoxAddressesControlees;
  TCheckBox* CheckBoxVestralNetInterdireClient;
  TRadioButton *RadioButtonadresseautorisation, *RadioButtonadresseinterdiction;
  // Lists by Tag: 0 VESTRAL.net, 2 privileged, 3 or 4 controlled.
  TKalStringList *KalStringListSaisissezIPPosteNet, *KalStringListAdressesPrivilegieesClient,
      *KalStringListAdresseInterditeCLient;

  std::function<void(TObject*, const std::string&)> SurModificationParametres;
  std::function<void(TObject*)> SurVoirConnexions;
  std::string PremiereAdresseSaisie;
  std::vector<PlageAdresses> Plages;  // in order of kind, then of entry
  bool InterdireClientRelais = false;

  void ChargerTexte(const std::string& aTexte);
  std::string TexteParametresPage() const;
  void DesactiverSaisie();
  void ActiverSaisie();
  bool SaisieActive() const { return TrackBarNiveauSecurite->Enabled(); }
  // An address validated in a cell of a list (column 0 first, 1 last address).
  void AdresseSaisie(TKalStringList* aListe, int aColonne, const std::string& aTexte);
  void SupprimerPlageSelectionnee(TKalStringList* aListe);
  void ChangerLeNiveauDeSecurite();
  void SurModificationCheckBox();
  void ChoisirOnglet(int aOnglet);
  int NombrePlages(int32_t aGenre) const;
  const PlageAdresses* Plage(int32_t aGenre, int aRang) const;

 private:
  void ActualiserModeAdresses();
  void ActualiserListes();
  void Signaler();
  void PreparerListe(TKalStringList* aListe);
  std::string textesNiveaux_[4][3];
  bool chargement_ = false;
};

extern TFicheParametreSecuriteClientServeur* FicheParametreSecurite;
extern bool ParametresSecuriteAffiche;
void AfficherParametresSecurite(TWinControl* aHote);
void FermerParametresSecurite();

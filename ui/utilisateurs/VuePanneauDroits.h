// The rights panel of the administration screen: a title, two information
// lines, the categories on the left and, on the right, the group box of the
// selected category with a toggle button per right (and its greyed indicator).
// State and rules come from users/PanneauDroits; every click is written back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/StdCtrls.h"
#include "ui/VCLBtns.h"
#include "users/PanneauDroits.h"

// A framed box with its caption in the top border.
class TBoiteDroits : public TCustomControl {
  VESTRAL_CLASSE(TBoiteDroits)
 public:
  explicit TBoiteDroits(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {}
  void Paint() override;
};

class TVuePanneauDroits : public TPanel {
  VESTRAL_CLASSE(TVuePanneauDroits)
 public:
  explicit TVuePanneauDroits(TComponent* AOwner);
  TPanneauDroits Modele;

  TLabel *LabelTitre, *LabelInfos1, *LabelInfos2;
  TPanel* PanelCategories;  // the categories list sits here
  TPanel* PanelDroits;      // the box of the selected category fills it
  std::map<std::string, TBoiteDroits*> Boites;
  std::map<std::string, TKalSpeedButton*> Boutons;  // main buttons and their "2" indicators
  TPanel *SESemainePrecedente, *SESemaineSuivante;
  TKalSpeedButton *UpDownAvantHaut, *UpDownAvantBas, *UpDownApresHaut, *UpDownApresBas;

  // Selection of the screen: group record number (0 none), user row or not, its code.
  void Selectionner(int32_t aGroupe, bool aLigneUtilisateur, const std::string& aCode = "");
  // The categories of a list (1, 2, 3) and the selected one.
  void DefinirListe(int aListe);
  void ChoisirCategorie(int aNumero);
  int Categorie() const { return categorie_; }
  const std::vector<int>& CategoriesOffertes() const { return categories_; }
  // Repaints every button from the model.
  void Rafraichir();

 private:
  void ConstruireBoites();
  void CliqueBouton(const TBoutonDroit& aBouton, TKalSpeedButton* aSource);
  void ChangerSemaines(bool aAvant, int aPas);
  int liste_ = 0;
  int categorie_ = -1;
  std::vector<int> categories_;
};

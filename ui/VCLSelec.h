// Two-list selection panel: the user moves elements from an origin list to a
// destination list and orders the destination. Elements are 32-bit numbers the
// owner gives meaning to: it fills the two sets, draws the rows through the
// lists' OnDrawCell (row n shows the n-th element of its set) and may refuse
// single elements or whole transfers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/StdCtrls.h"
#include "ui/VCLBtns.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

using TypeTableauIndices = std::vector<uint32_t>;

class TKalSelection : public TKalPanel {
  VESTRAL_CLASSE(TKalSelection)
 public:
  explicit TKalSelection(TComponent* AOwner = nullptr);

  TypeTableauIndices ElementsOrigine;       // sorted, no duplicates
  TypeTableauIndices ElementsDestination;   // order of arrival
  TKalStringList* ListeOrigine = nullptr;
  TKalStringList* ListeDestination = nullptr;
  TButton *BoutonAjouter = nullptr, *BoutonEnlever = nullptr, *BoutonTous = nullptr, *BoutonAucun = nullptr;
  TKalSpeedButton *BoutonHaut = nullptr, *BoutonBas = nullptr;
  TKalPanel *PanneauOrigine = nullptr, *PanneauBoutons = nullptr, *PanneauFleches = nullptr,
            *PanneauDestination = nullptr;

  // Font of each list.
  TFont& FontOrigine() { return ListeOrigine->Font(); }
  TFont& FontDestination() { return ListeDestination->Font(); }

  bool PanelUpDownVisible() const { return PanneauFleches->Visible(); }
  void SetPanelUpDownVisible(bool v) { if (v != PanneauFleches->Visible()) PanneauFleches->SetVisible(v); }
  void SetBtnAjouterVisible(bool v) { Visibilite(BoutonAjouter, v); }
  void SetBtnEnleverVisible(bool v) { Visibilite(BoutonEnlever, v); }
  void SetBtnTousVisible(bool v) { Visibilite(BoutonTous, v); }
  void SetBtnAucunVisible(bool v) { Visibilite(BoutonAucun, v); }
  void SetBtnAjouterCaption(const std::string& t) { Legende(BoutonAjouter, t); }
  void SetBtnEnleverCaption(const std::string& t) { Legende(BoutonEnlever, t); }
  void SetBtnTousCaption(const std::string& t) { Legende(BoutonTous, t); }
  void SetBtnAucunCaption(const std::string& t) { Legende(BoutonAucun, t); }
  bool AvecRetaillage = true;
  int FenetreOrigineWidth() const { return fenetreOrigine_; }
  void SetFenetreOrigineWidth(int v);
  bool BtnEnleverAutorise() const { return enleverAutorise_; }
  void SetBtnEnleverAutorise(bool v);
  bool ValiderPassageSurDblClick = true;

  TNotifyEvent OnListeChange;
  std::function<bool(TObject* Sender, uint32_t Element)> SurRequetePassage;
  std::function<bool(TObject* Sender, uint32_t Demandes, uint32_t Accordes)> SurRequeteTransfert;
  std::function<void(TObject* Sender, const TypeTableauIndices& ListeElements)> SurPassageVersDestination,
      SurPassageVersOrigine;
  std::function<void(TObject* Sender, uint32_t NouvelElementInf, uint32_t NouvelElementSup)> OnClicUp, OnClicDown;
  std::function<bool(TObject* Sender)> SurAutoriserBoutonHaut, SurAutoriserBoutonBas;
  TNotifyEvent SurSelectionOrigine, SurSelectionDestination;
  // The lists' own events, passed on with the panel as Sender.
  TRequeteEvent SurAccederAuPremierOrigine, SurAvancerOrigine, SurAccederAuPremierDestination,
      SurAvancerDestination;
  TNotifyEvent SurSauverOrigine, SurRestaurerOrigine, SurSauverDestination, SurRestaurerDestination;
  TNotifyEvent SurSuppressionOrigine, SurSuppressionDestination;
  TChaineEvent SurAccederInfoFantomeOrigine, SurAccederInfoFantomeDestination;

  void Ajouter();
  void Enlever();
  void Tous();
  void Aucun();
  void Monter();
  void Descendre();
  void ActualiserBoutons();
  void DisposerSelection();
  void Redimensionne() override;

 private:
  bool Accepte(uint32_t e) const { return !SurRequetePassage || SurRequetePassage(const_cast<TKalSelection*>(this), e); }
  void VersDestination(const std::vector<int>& aLignes, bool aViderSelection);
  void VersOrigine(const std::vector<int>& aLignes, bool aViderSelection);
  void SelectionOrigineChange();
  void SelectionDestinationChange();
  static void Visibilite(TControl* c, bool v) { if (c->Visible() != v) c->SetVisible(v); }
  static void Legende(TControl* c, const std::string& t) { if (c->Caption() != t) c->SetCaption(t); }
  int fenetreOrigine_ = 113;
  bool premiereDisposition_ = true;
  bool enleverAutorise_ = true;
};

// The SMS windows: the pupils' SMS models (a two-column list with the
// creation row, and the editor of the selected model's text with live
// spelling), the edit-and-send dialog that borrows them, and the preview of
// the message for one pupil's guardians.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "store/LongSet.h"

class TButton;
class TEdit;
class TLabel;
class TRadioButton;
class TKalPanel;
class TMemoRiche;
class TOrthographeDirecte;

// The pupils selected in the current view (the pupils' screens fill it).
TypeLongSet& SelectionElevesCourante();

// The model list: title row, creation row, then one row per model.
class TGrilleSMSType : public TCustomControl {
  VESTRAL_CLASSE(TGrilleSMSType)
 public:
  explicit TGrilleSMSType(TComponent* AOwner = nullptr);
  static constexpr int LignesFixes = 2, HauteurLigne = 20, LargeurNom = 135, LargeurGenre = 100;
  std::vector<std::pair<std::string, std::string>> Lignes;  // name, kind
  int Selection = -1;                                       // 0-based model row, -1 none
  std::string TexteCreation;                                // shown in the creation row
  TNotifyEvent OnSelection;
  // A name cell to edit (-1: the creation row), the creation row's kind cell, the delete key.
  std::function<void(int aLigne)> OnEditerNom;
  TNotifyEvent OnGenreCreation, OnSupprimer;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void Paint() override;
};

class TFicheSMSType : public TForm {
  VESTRAL_CLASSE(TFicheSMSType)
 public:
  explicit TFicheSMSType(TComponent* AOwner = nullptr);
  ~TFicheSMSType() override;

  TKalPanel *PanelSMSType = nullptr, *PanelListeModeleSMSType = nullptr, *PanelModele = nullptr,
            *PanelTitreMiseEnPage = nullptr, *BarreBoutons = nullptr;
  TGrilleSMSType* ListeSMSType = nullptr;
  TLabel* LabelLimitation = nullptr;
  TButton* BtnAjouterPrenom = nullptr;
  TMemoRiche* MemoTexte = nullptr;
  TEdit* EditionNom = nullptr;  // the list's in-place editor of a name
  int LigneEditee = -2;         // -1 the creation row; -2 none
  // The dialog's save-and-send button, enabled while the editor has the focus.
  TButton* BoutonEnregistrer = nullptr;

  std::vector<uint32_t> Modeles;  // record numbers, in index-3 order
  uint32_t ModeleCourant = 0;
  std::string NomCopie, TexteCopie;  // the editing copy

  void FormCreate();
  void ActualiserListeSMSType();
  void AfficherSMSTypeCourant();
  void ListeSMSTypeSurSelection();
  // A validated name cell: aLigne -1 is the creation row.
  bool ValiderNom(int aLigne, const std::string& aNom);
  // A validated kind cell (always pupils): creates the model in the creation row.
  bool ValiderGenre(int aLigne);
  void EditerNom(int aLigne);
  void TerminerEditionNom(bool aValider);
  void BtnSupprimerClick();
  void BtnAjouterPrenomClick();
  void SauverMemoSMS();
  void MemoTexteEnter();
  void MemoTexteOnExit();

 private:
  std::unique_ptr<TOrthographeDirecte> FOrthographe;
};

class TFicheEditionEtEnvoiSMS : public TForm {
  VESTRAL_CLASSE(TFicheEditionEtEnvoiSMS)
 public:
  explicit TFicheEditionEtEnvoiSMS(TComponent* AOwner = nullptr);
  ~TFicheEditionEtEnvoiSMS() override;

  TKalPanel *PanelChoixSelection = nullptr, *PanelInfosSelection = nullptr, *PanelElevesSelectionnes = nullptr,
            *PanelExtraireResp = nullptr, *PanelEditionSMS = nullptr, *PanelBoutons = nullptr;
  TKalPanel* GroupBoxChoixEleve = nullptr;
  TLabel* LabelGroupe = nullptr;
  TRadioButton *RdBtnSelection = nullptr, *RdBtnExtrait = nullptr;
  TLabel* LabelElevesErreur = nullptr;
  TButton *BtnExtaireResp = nullptr, *BtnEnvoyerSMS = nullptr, *BtnEnregistrerEtEnvoyer = nullptr,
          *BtnAnnuler = nullptr;
  TFicheSMSType* FicheSMSType = nullptr;  // borrowed model list and editor
  TypeLongSet Destinataires;

  void FormShow();
  void RdBtnClick(int aTag);
  void CalculerDestinatairesSMS();
  void ActualiserInfosSelectionSMS();
  void BtnEnvoyerSMSClick();
  void BtnEnregistrerEtEnvoyerClick();
};

class TFicheApercuSMS : public TForm {
  VESTRAL_CLASSE(TFicheApercuSMS)
 public:
  explicit TFicheApercuSMS(TComponent* AOwner = nullptr);
  TLabel *LabelTitre = nullptr, *LabelCommentaire = nullptr;
  TMemoRiche* MemoMessage = nullptr;
  TButton *BtnEnvoyerSMS = nullptr, *BtnAnnuler = nullptr;
  void BtnEnvoyerSMSClick();
};

// The edit-and-send dialog: 1 send (message as typed, the current model),
// 3 extract, 2 cancelled; for any result but 1 the message is empty, the model 0.
// aAvantAffichage runs once the dialog is built (tests, screenshots).
using TProcFicheSMS = std::function<void(TFicheEditionEtEnvoiSMS&)>;
TModalResult EditerEtEnvoiSMS(uint32_t& aModele, std::string& aMessage, const TProcFicheSMS& aAvantAffichage = {});
// The preview: true when confirmed, the message then the text as edited.
using TProcApercuSMS = std::function<void(TFicheApercuSMS&)>;
bool ApercuEtEnvoiSMS(uint32_t aEleve, uint32_t aModele, std::string& aMessage,
                      const TProcApercuSMS& aAvantAffichage = {});
// The absence grid's SMS window: the preview when aSMSType names a model, else
// the edit-and-send dialog (its model comes back in aSMSType); true when sent.
bool OuvrirSMSGrille(uint32_t aEleve, uint32_t& aSMSType, std::string& aTexte);
// The start of a program with the SMS screens: the grid opens them.
void EnregistrerUniteEcransSMS();

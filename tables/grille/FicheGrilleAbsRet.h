// The absence and lateness grid screen's window: title, reason chooser, the
// place where the week grid goes, the day panels with their arrow buttons and
// meal boxes, the event list, the side list and the totals. The week grid
// itself is a header grid whose days of courses are drawn as course blocks;
// CreerControleGrille makes it and wires press, drag and release to the entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/ListeAbsRet.h"

class TKalStringList;
class TKalSpeedButton;
class TCustomGrille;
class TKalDomaine;

// Mode of the week selector on the grid: week choice (no period strip).
constexpr uint8_t ModeChoixSemaineGrille = 1;

// Layout of the day panels: W and each panel's left (Part of the grid screen's rules).
struct TypeDispositionJours {
  int32_t Largeur = 0;  // W
  std::array<int32_t, 7> GaucheRepas{};
  std::array<int32_t, 7> GaucheFleche{};
  int32_t HautFleche = 0;
};
// aLargeurPanneau: the panel holding the meal panels; aBarre: a horizontal
// scroll bar's height when the grid shows fewer columns than it has (else 0).
TypeDispositionJours DispositionPanneauxJours(int32_t aLargeurPanneau, int32_t aLargeurTitresLignes,
                                              int32_t aMargeDroite, int32_t aBarre, int32_t aJoursAffiches,
                                              int32_t aHauteurTitresColonnes);

// In-place entry over a cell of aControle (aCellule in its client coordinates):
// a borderless field holding aTexte, at most aLongueur characters; Enter
// validates into aSaisie, Escape cancels (false).
bool SaisirDansCellule(TControl* aControle, const TRect& aCellule, const std::string& aTexte, int aLongueur,
                       std::string& aSaisie);

class TFicheGrilleAbsRet : public TForm {
  VESTRAL_CLASSE(TFicheGrilleAbsRet)
 public:
  explicit TFicheGrilleAbsRet(TComponent* AOwner = nullptr);
  ~TFicheGrilleAbsRet() override;

  // The week grid control; a subclass may put its own (Grille then stays null).
  virtual TControl* CreerControleGrille(TWinControl* aParent);
  // Paints one cell without a course: its place colour and marks.
  static void DessinerCellule(TCustomGrille* aGrille, TCanvas& C, int aColonne, int aLigne, const TRect& R);

  // The whole refresh, then the list, the day buttons and the layout.
  void Rafraichir();
  void ActualiserBoutonsJours();
  // Guardian blocks and photo button of one pupil (cleared otherwise).
  void ActualiserResponsables();
  // The pupil chooser of the enlarged layout (emptied in the normal one).
  void ActualiserChoixEleves();
  // The meal boxes of one pupil over one week (hidden otherwise).
  void ActualiserRepas();
  // The week selector: caption, the grid's week, the weeks that may not be chosen.
  void ActualiserSemaines();
  // Refills the reason chooser for the current kind and shows the current reason.
  void RemplirComboMotifs();
  void DisposerPanneauxJours();
  // The event list and side list refreshed, with the totals and the reopen button.
  void ActualiserListes();

  TPanel* PanelHaut = nullptr;
  TLabel* LabelTitre = nullptr;
  TComboBox* ComboMotifsAbsence = nullptr;
  // Enlarged layout: the pupil chooser and its label.
  TLabel* LabelEleves = nullptr;
  TComboBox* ComboEleves = nullptr;
  // The week selector over the school year, its caption in its title column.
  TPanel* PanelSemaines = nullptr;
  TKalDomaine* DomaineSemaines = nullptr;
  TPanel* PanelGrille = nullptr;
  TControl* ControleGrille = nullptr;
  TCustomGrille* Grille = nullptr;
  TPanel* PanelRepas = nullptr;
  std::array<TPanel*, 7> PanelRepasJour{};
  std::array<TCheckBox*, 7> RepasMidi{}, RepasSoir{};
  std::array<TPanel*, 7> PanelFleche{};
  std::array<TKalSpeedButton*, 7> BtnFleche{};
  TPanel* PanelListes = nullptr;
  TKalStringList* ListeAbsRet = nullptr;
  TKalStringList* ListeTotaliteAbsRet = nullptr;
  TPanel* PanelTotaux = nullptr;
  TLabel* LabelTotaux = nullptr;
  TLabel* ValeurTotaux = nullptr;
  // The two guardians of one pupil: name, mobile number, SMS consent, other number.
  std::array<TLabel*, 2> NomResponsable{}, TelephoneResponsable{}, AutreTelephoneResponsable{};
  std::array<TCheckBox*, 2> SMSResponsable{};
  TButton* BtnPhoto = nullptr;
  TButton* BtnRouvrir = nullptr;

  // Sizes of the grid that the day panels follow (the grid control gives them).
  int32_t LargeurTitresLignes = 60, MargeDroiteGrille = 0, HauteurTitresColonnes = 36;

 private:
  void CliquerFleche(int32_t aJour);
  void RouvrirDerniereAbsence();
  TypeEtatListeAbsRet etatListe_;
  void CliquerRepas(size_t aJour, uint8_t aRepas, TCheckBox* aCase);
  void SemainesChoisies();
  void DisposerGrille();
  void DessinerMotif(TCanvas& C, int aIndex, const TRect& R);
  std::vector<TypeElementMotif> elementsMotifs_;
  int32_t colonnePressee_ = -1, lignePressee_ = -1;
  std::array<TDateTime, 7> datesRepas_{};
};

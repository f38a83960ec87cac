// The printer panel every print screen shows beside its report: printer and
// paper, copies, black and white, the data to print, font and size,
// orientation, the four margins (never below the printer's unprintable border
// plus 1 mm, remembered per orientation), header and footer, list options, and
// the buttons Preview, Print, Close and Print with e-mail. Every choice goes at
// once into the bound report (and the printable width into the bound column
// list) and into the print-setting record of the screen's print number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/StdCtrls.h"

class TQRVCLReport;
class TQRVCLListeParametrable;
class TKalSelection;
class TKalSpeedButton;

// A drop-down list: the entries and the chosen one.
class TListeDeroulanteImpression : public TCustomControl {
  VESTRAL_CLASSE(TListeDeroulanteImpression)
 public:
  explicit TListeDeroulanteImpression(TComponent* AOwner = nullptr);
  std::vector<std::string> Items;
  bool Sorted = false;
  int ItemIndex = -1;
  std::string Text() const { return ItemIndex >= 0 && ItemIndex < int(Items.size()) ? Items[ItemIndex] : ""; }
  void Ajouter(const std::string& aTexte);
  int IndexOf(const std::string& aTexte) const;
  // The user's choice: selects the entry and runs OnChange.
  void Choisir(int aIndex);
  TNotifyEvent OnChange;
  void Paint() override;
};

// A framed group with its caption on the frame.
class TGroupeImpression : public TCustomPanel {
  VESTRAL_CLASSE(TGroupeImpression)
 public:
  explicit TGroupeImpression(TComponent* AOwner = nullptr);
  void Paint() override;
};

// An edit of a margin in hundredths of a centimetre, shown as "9,99".
class TSaisieMargeImpression : public TEdit {
  VESTRAL_CLASSE(TSaisieMargeImpression)
 public:
  explicit TSaisieMargeImpression(TComponent* AOwner = nullptr);
  void Paint() override;
};

// Tabs over pages; only the active page shows.
class TOngletsImpression : public TCustomPanel {
  VESTRAL_CLASSE(TOngletsImpression)
 public:
  explicit TOngletsImpression(TComponent* AOwner = nullptr);
  TPanel* AjouterPage(const std::string& aTitre);
  std::vector<TPanel*> Pages;
  std::vector<std::string> Titres;
  std::vector<bool> OngletsVisibles;
  int PageActive = 0;
  void DefinirPageActive(int aIndex);
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

using TOnRecupererNoImpression = std::function<void(TObject* Sender, uint32_t& ANumeroImpression)>;
using TOnClickBoutonImpression = std::function<void(TObject* Sender, uint32_t ANumeroBouton)>;

class TQRVCLImprimante : public TCustomPanel {
  VESTRAL_CLASSE(TQRVCLImprimante)
 public:
  explicit TQRVCLImprimante(TComponent* AOwner = nullptr);
  ~TQRVCLImprimante() override;

  // Published properties.
  TQRVCLReport* Etat() const { return etat_; }
  void SetEtat(TQRVCLReport* a) { etat_ = a; }
  TQRVCLListeParametrable* ListeParametrable = nullptr;
  void SetA_Titre(const std::string& t);
  void SetA_TitrePage(const std::string& t);
  void SetA_TitrePrecisPage(const std::string& t);
  void SetA_PiedPage(const std::string& t);
  const std::string& A_TitrePage() const { return titrePage_; }
  const std::string& A_PiedPage() const { return piedPage_; }
  bool ImprimerNoirEtBlanc() const { return noirEtBlanc_; }
  void SetImprimerNoirEtBlanc(bool v);
  bool ImprimerTraitSeparation() const { return traitLignes_; }
  void SetImprimerTraitSeparation(bool v);
  bool ImprimerTraitSeparationColonne() const { return traitColonnes_; }
  void SetImprimerTraitSeparationColonne(bool v);
  bool EncadreImpression() const { return cadre_; }
  void SetEncadreImpression(bool v);
  bool SelectionPortrait() const { return portrait_; }
  void SetSelectionPortrait(bool v);
  void SetMiseEnPageAffichage(bool v);
  void SetMargesAffichage(bool v);
  void SetPoliceAffichage(bool v);
  void SetOptionsDeListeAffichage(bool v);
  void SetRessourcesAffichage(bool v);
  void SetB_DetailRessources(bool v);
  bool EnteteAffichage() const { return entete_; }
  void SetEnteteAffichage(bool v);
  bool PiedAffichage() const { return pied_; }
  void SetPiedAffichage(bool v);
  bool DateAffichage() const { return date_; }
  void SetDateAffichage(bool v);
  bool NumeroPageAffichage() const { return numeroPage_; }
  void SetNumeroPageAffichage(bool v);
  bool RessourceSelection() const { return selection_; }
  bool RessourceExtraction() const { return extraction_; }
  bool RessourceTout() const { return tout_; }
  void SetRessourceSelection(bool v);
  void SetRessourceExtraction(bool v);
  void SetRessourceTout(bool v);
  void SetContenu_Affichage(bool v);
  void SetOptions_Affichage(bool v);
  void SetOptions2_Affichage(bool v);
  void SetBandeauTitreAffichage(bool v);
  void SetBoutonMailAffichage(bool v);
  int TailleFontMin() const { return tailleMin_; }
  int TailleFontMax() const { return tailleMax_; }
  void SetTailleFontMin(int v);
  void SetTailleFontMax(int v);

  // Events.
  TOnRecupererNoImpression OnOnRecupererNoImpression;
  TNotifyEvent OnInitialiserLesParametres;
  TOnClickBoutonImpression OnClickButton;
  TNotifyEvent PortraitOnClickButton, PaysageOnClickButton;
  TNotifyEvent MargeHautOnExit, MargeBasOnExit, MargeGaucheOnExit, MargeDroiteOnExit;
  std::function<void(TObject*Sender, TKalSelection*AKalSelection)> OnDefinirContenuListe, OnKalSelectionListeChange;
  std::function<void(TObject*Sender, TKalSelection*AKalSelection, uint32_t ANouvelElementInf,
                     uint32_t ANouvelElementSup)>
      OnKalSelectionClickBoutonBas, OnKalSelectionClickBoutonHaut;
  std::function<bool(TObject* Sender, TKalSelection* AKalSelection, uint32_t AElement)> OnKalSelectionSurRequetePassage;
  std::function<bool(TObject*Sender, TKalSelection*AKalSelection)> OnKalSelectionSurAutoriserBoutonBas,
      OnKalSelectionSurAutoriserBoutonHaut;
  TNotifyEvent OnChkSelectionClick, OnChkExtractionClick, OnChkToutClick;
  TNotifyEvent MailOnClickButton;
  TNotifyEvent ConfigurationOnClickButton;

  // State.
  uint32_t NumeroImpression = 0;
  bool ChargementEnCours = false;
  bool Pret = false;
  bool PetitesPolices = false;
  int TailleFontDefaut = 8;
  std::string TexteDetailSelection, TexteDetailExtraction, TexteDetailTout;

  // The window is created: lists filled, settings loaded, ready.
  void CreateWnd();
  void AfficherNoirEtBlanc(bool v);
  void ChargerParametres();
  void Sauvegarder();
  void InitialiserLesParametres();
  void LireImprimante(bool ACompleter);
  void TraduireLibelles();
  static std::string NomFormat(int aCode);
  static int FormatQuickReport(int aCode);

  // Children (the user acts on them).
  TPanel *BandeauTitre = nullptr, *PanneauImprimante = nullptr, *BarreBoutons = nullptr, *Bande = nullptr;
  TLabel *LibelleImprimante = nullptr, *NomImprimante = nullptr, *LibelleFormat = nullptr, *NomPapier = nullptr,
         *LibelleCopies = nullptr, *LibelleDetail = nullptr, *TexteDetail = nullptr, *LibelleTaille = nullptr,
         *LibellePortrait = nullptr, *LibellePaysage = nullptr, *LibelleHaut = nullptr, *LibelleBas = nullptr,
         *LibelleGauche = nullptr, *LibelleDroite = nullptr;
  TCheckBox *CaseNoirEtBlanc = nullptr, *CaseDate = nullptr, *CaseNumeroPage = nullptr, *CaseTitre = nullptr,
            *CasePied = nullptr, *CaseTraitLignes = nullptr, *CaseTraitColonnes = nullptr, *CaseCadre = nullptr;
  TRadioButton *RadioSelection = nullptr, *RadioExtraction = nullptr, *RadioTout = nullptr;
  TListeDeroulanteImpression *ListeCopies = nullptr, *ListePolices = nullptr, *ListeTailles = nullptr;
  TButton *BoutonConfiguration = nullptr, *BoutonApercu = nullptr, *BoutonImprimer = nullptr, *BoutonFermer = nullptr,
          *BoutonMail = nullptr;
  TGroupeImpression *GroupeDonnees = nullptr, *GroupePolice = nullptr, *GroupeOrientation = nullptr,
                    *GroupeMarges = nullptr, *GroupeEntete = nullptr, *GroupeOptions = nullptr;
  TKalSpeedButton *BoutonPortrait = nullptr, *BoutonPaysage = nullptr;
  TSaisieMargeImpression *SaisieHaut = nullptr, *SaisieBas = nullptr, *SaisieGauche = nullptr, *SaisieDroite = nullptr;
  TEdit *SaisieTitre = nullptr, *SaisiePied = nullptr;
  TOngletsImpression* Onglets = nullptr;
  TKalSelection* Selection = nullptr;

  // Handlers the controls run.
  void MargeQuittee(TSaisieMargeImpression* aSaisie);
  void OrientationChoisie(bool aPortrait);
  void BoutonClique(int aBouton);  // 1 preview, 2 print, 3 close, 4 mail
  void ConfigurationCliquee();
  void Redimensionner();

 private:
  void Construire();
  void EcrireMarge(TSaisieMargeImpression* aSaisie, double aMm);
  double MinimumPour(TSaisieMargeImpression* aSaisie) const;
  std::string& MargeRetenue(TSaisieMargeImpression* aSaisie, bool aPortrait);
  const std::string& TexteMinimumPour(TSaisieMargeImpression* aSaisie) const;
  void AppliquerMarge(TSaisieMargeImpression* aSaisie, const std::string& aTexte);
  void ZoneImprimee();
  void RemplirTailles();
  void Donnees(int aChoix, bool aParUtilisateur);
  void CaseEntete(bool v);
  void CasePiedChange(bool v);
  void DefinirHauteurDonnees();
  void DefinirHauteurBande();

  TQRVCLReport* etat_ = nullptr;
  std::string titre_, titrePage_, titrePrecis_, piedPage_;
  bool noirEtBlanc_ = false, traitLignes_ = false, traitColonnes_ = false, cadre_ = false, portrait_ = false;
  bool miseEnPage_ = false, marges_ = false, police_ = false, optionsListe_ = false, ressources_ = false,
       detail_ = false;
  bool entete_ = false, pied_ = false, date_ = true, numeroPage_ = true;
  bool selection_ = true, extraction_ = false, tout_ = false;
  bool bandeauTitre_ = false, boutonMail_ = false;
  int tailleMin_ = 1, tailleMax_ = 40;
};

// Printer minima (millimetres) and their texts in tenths of a millimetre, and
// the margins remembered per orientation (texts in tenths of a millimetre).
extern double MinGauche, MinDroite, MinHaut, MinBas;
extern std::string TexteMinGauche, TexteMinDroite, TexteMinHaut, TexteMinBas;
extern std::string MargePortraitHaut, MargePortraitBas, MargePortraitGauche, MargePortraitDroite, MargePaysageHaut,
    MargePaysageBas, MargePaysageGauche, MargePaysageDroite;

// The printer setup dialog (tests replace it; nullptr: the system's): shows the
// current printer's settings in aChoix and lets the user change them; true when
// the user confirmed.
struct TChoixImprimante;
using TProcConfigurationImprimante = std::function<bool(TQRVCLReport* aEtat, TChoixImprimante& aChoix)>;
void DefinirConfigurationImprimante(TProcConfigurationImprimante aProc);

// The mail-merge screens: the launch screen (printer, copies, preview, print,
// print and mail) that runs the letter run when it closes with OK, the small
// dialog choosing between "print for everybody and mail a copy" and "mail
// those who accept e-mail and print the others", and the letter preview.
#pragma once

#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/courriers/EnvoiCourriers.h"
#include "documents/print/MoteurEtat.h"
#include "platform/Forms.h"

class TButton;
class TLabel;
class TRadioButton;
class TKalPanel;
class TScrollBar;
class TListeDeroulanteImpression;
class TGroupeImpression;
class TCourrierHTML;
class TSortieCourriersImpression;

// Where the letters of a run go: the default printer, or a PDF file standing
// for it (a machine without a printer, tests).
TCibleImpression& CiblePublipostage();

// A row of the letter-model list.
struct TypeModeleCourrier {
  std::string Nom, Categorie;
  uint32_t LettreType = 0;
  uint32_t NombreEleves = 0;
};

class TFicheLancementPublipostage : public TForm {
  VESTRAL_CLASSE(TFicheLancementPublipostage)
 public:
  explicit TFicheLancementPublipostage(TComponent* AOwner = nullptr);
  ~TFicheLancementPublipostage() override;

  TKalPanel* PanelHaut = nullptr;
  TLabel *LabelImprimante = nullptr, *LabelNomImprimante = nullptr, *LabelCopies = nullptr;
  TListeDeroulanteImpression* ListeCopies = nullptr;
  TButton *BtnConfigurer = nullptr, *BtnFermer = nullptr, *BtnApercu = nullptr, *BtnImprimer = nullptr,
          *BtnImprimerMailer = nullptr;

  std::vector<TypeModeleCourrier> Modeles;  // the letter-model list
  std::vector<uint32_t> LignesTraitees;     // row positions handled by the run
  TypeResultatEnvoiCourriers Resultat;

  void BtnApercuClick();
  void BtnImprimerClick();
  void BtnImprimerMailerClick();
  void BtnConfigurerClick();
  // The letter run (when the form closed with OK).
  void EnvoyerCourriers();
  bool ImprimanteDisponible() const;

 private:
  void RemplirModeles();
  void ActualiserBoutons();
  std::unique_ptr<TCourrierHTML> FMail;
  std::unique_ptr<TZelCourrier> FCourrier;
};

class TFicheDialoguePublipostage : public TForm {
  VESTRAL_CLASSE(TFicheDialoguePublipostage)
 public:
  explicit TFicheDialoguePublipostage(TComponent* AOwner = nullptr);
  TGroupeImpression* RadioGroup = nullptr;
  TRadioButton *Radio1 = nullptr, *Radio2 = nullptr;
  TKalPanel* PanelBoutons = nullptr;
  TButton *BtnRetour = nullptr, *BtnImprimerMailer = nullptr;
  int ItemIndex() const;
  void SetItemIndex(int aIndex);
  void FormShow();
  TNotifyEvent SurAffichage, SurFermeture;
};

// Shows the dialog; true when it closed with OK.
bool ChoisirEnvoiPublipostage(const TNotifyEvent& aSurAffichage, const TNotifyEvent& aSurFermeture);

// Paints page aPage (from 0) of a letter, its heading included, on an image at aDpi.
QImage ImagePageCourrier(TZelCourrier& aCourrier, int aPage, double aDpi);
// The number of A4 pages the letter fills (at least 1), the same at every zoom.
int NombrePagesCourrier(TZelCourrier& aCourrier);
// Each page's paper (mm, width and height): A4 but for a section's own paper
// (a landscape section's pages are landscape), as printed.
std::vector<QSizeF> PapiersCourrier(TZelCourrier& aCourrier);

class TApercuPageCourrier;
// Keeps the pupil table's position for the life of its owner.
struct TGardePositionEleve {
  TGardePositionEleve();
  ~TGardePositionEleve();
  TGardePositionEleve(const TGardePositionEleve&) = delete;
  TGardePositionEleve& operator=(const TGardePositionEleve&) = delete;
};

class TNewFicheApercuCourrier : public TForm {
  VESTRAL_CLASSE(TNewFicheApercuCourrier)
  TGardePositionEleve FGarde;  // first: saved before the first pair is entered

 public:
  TNewFicheApercuCourrier(TComponent* AOwner, std::vector<uint32_t> aEleves, std::vector<uint32_t> aLettresTypes);
  ~TNewFicheApercuCourrier() override;
  TApercuPageCourrier* Apercu = nullptr;
  TKalPanel* PanelBas = nullptr;
  TButton *BtnFermer = nullptr, *BtnPrecedent = nullptr, *BtnSuivant = nullptr;
  TLabel* LabelZoom = nullptr;
  TScrollBar* BarreZoom = nullptr;
  // Every page of the letter is shown, one under the other.
  TScrollBar *BarreHorizontale = nullptr, *BarreVerticale = nullptr;
  int PagesApercu() const;
  TParcoursApercuCourriers Parcours;
  TZelCourrier& Courrier() { return *FCourrier; }
  void FormShow();
  void Precedent();
  void Suivant();
  void ZoomChange();

 private:
  void Actualiser();
  void Boutons();
  void AjusterDefilement();
  void Defiler();
  std::unique_ptr<TZelCourrier> FCourrier;
};

void AfficherApercuCourriers(const std::vector<uint32_t>& aEleves, const std::vector<uint32_t>& aLettresTypes);

// Runs the launch screen for the recipient table; true when it closed with OK.
// The handled row positions replace aTraitees when there are some.
bool LancerPublipostage(std::vector<uint32_t>& aTraitees, const std::string& aTitre);

// The absence grid's letter of the record the user is on (current in its
// table): the recipient table made with that record's row, the launch screen
// run with the grid's title, the table freed.
void OuvrirPublipostageGrille(bool aAbsence, uint32_t aEleve, const std::string& aTitre);
// The start of a program that prints: the grid's letters go to the launch screen.
void EnregistrerUniteImpressionDocuments();

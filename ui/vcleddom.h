// Week-domain selector: the school year as a row of week columns over which the
// user selects weeks, with an optional strip of period markers (a triangle at
// each week where a period begins, the period's name between two markers).
// The Affecter... operations set a selector's values and lay its parts out;
// the selector paints its week cells itself and selects weeks with the mouse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Domaine.h"
#include "platform/DateTime.h"
#include "ui/graphpan.h"

class TKalDomaine;

// Marker at the start week of a period.
class TPeriodeDomaine : public TGraphicPanel {
  VESTRAL_CLASSE(TPeriodeDomaine)
 public:
  TPeriodeDomaine(TKalDomaine* aDomaine, TWinControl* aBande, int aSemaine, bool aPremier);
  int Semaine() const { return semaine_; }
  int LargeurTriangle() const { return largeur_; }
  int LargeurColonne() const { return colonne_; }
  // The first marker (week 1 of the first period) is hidden and has no width.
  void AffecterLargeurColonne(int c);
  // Ignored when n <= 0 or beyond the selector's weeks.
  void Placer(int n);
  void Paint() override;
 private:
  TKalDomaine* domaine_;
  int semaine_;
  bool premier_;
  int largeur_ = 0, colonne_ = 0;
};

// Name of the period between marker k and marker k + 1.
class TLibellePeriode : public TGraphicControl {
  VESTRAL_CLASSE(TLibellePeriode)
 public:
  TLibellePeriode(TKalDomaine* aDomaine, TWinControl* aBande, int aIndex);
  std::string TexteAffiche();
  void Paint() override;
 private:
  TKalDomaine* domaine_;
  int index_;
};

// Week cells: one column per week; the selected weeks are highlighted, the marked ones flagged.
class TGrilleSemaines : public TCustomControl {
  VESTRAL_CLASSE(TGrilleSemaines)
 public:
  explicit TGrilleSemaines(TKalDomaine* aDomaine);
  // Week (1-based) under an abscissa, 0 when none.
  int SemaineSousPoint(int X) const;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
 private:
  TKalDomaine* domaine_;
  int ancre_ = 0;
  bool ajout_ = true, glisse_ = false;
  TypeDomaine depart_;
};

using TLibelleDomaineEvent = std::function<void(TKalDomaine* Sender, int aSemaine, std::string& aTexte)>;

class TKalDomaine : public TCustomControl {
  VESTRAL_CLASSE(TKalDomaine)
 public:
  explicit TKalDomaine(TComponent* AOwner = nullptr);
  ~TKalDomaine() override;

  int NombreSemaines = 44;
  uint8_t Mode = 0;
  // Parts' flags.
  bool PiedHauteurPolice = false;
  bool PiedFixe = false;
  bool BandePeriodesAutorisee = true;
  bool BandeSecondaireAutorisee = true;
  bool AvecColonneTitre = true;
  int LargeurColonneTitre = -1;  // -1: an eighth of the selector's width
  bool ColonneTitreMin32 = true;
  bool AvecGrille = true;

  TypeDomaine DomaineMarque, DomaineSelectionne, DebutsPeriodes;
  TDateTime DateDebut = 0;
  int JourDebut = 0;
  TDateTime DateFin = 0;
  int LargeurColonne = 0;

  TLibelleDomaineEvent OnLibelleLong, OnLibelleCourt;
  // After the user changed the selected weeks.
  TNotifyEvent OnSelectionChange;

  std::vector<TPeriodeDomaine*> Marqueurs;
  std::vector<TLibellePeriode*> Libelles;

  TGrilleSemaines* Grille() const { return grille_; }
  TGraphicPanel* ColonneTitre() const { return titre_; }
  TGraphicPanel* Colonne30() const { return colonne30_; }
  TGraphicPanel* Pied() const { return pied_; }
  TGraphicPanel* BandePeriodes() const { return bandePeriodes_; }
  TGraphicPanel* BandeSecondaire() const { return bandeSecondaire_; }

  // Repaints asked of the parts (a part counts once per request).
  int Rafraichissements = 0;
  void RafraichirPartie(TControl* aPartie);

  void Disposer();
  void LibererMarqueurs();
  void Redimensionne() override;

 private:
  TGrilleSemaines* grille_;
  TGraphicPanel *titre_, *colonne30_, *pied_, *bandePeriodes_, *bandeSecondaire_;
  bool disposition_ = false;
};

void AffecterModeDomaine(TKalDomaine* aDomaine, uint8_t aMode);
void AffecterDomaineMarque(TKalDomaine* aDomaine, const TypeDomaine& aSemaines);
void AffecterDomaineSelectionne(TKalDomaine* aDomaine, const TypeDomaine& aSemaines);
void AffecterDebutsPeriodes(TKalDomaine* aDomaine, const TypeDomaine& aSemaines);
// An empty text means today; an unreadable one changes nothing.
void AffecterDateDebut(TKalDomaine* aDomaine, const std::string& aDate);

// A container that gives one first date to the selectors it holds, stacked from the top.
class TKalGroupeDomaines : public TCustomControl {
  VESTRAL_CLASSE(TKalGroupeDomaines)
 public:
  explicit TKalGroupeDomaines(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {}
  TDateTime DateDebut = 0;
  bool AvecColonneLaterale = false;
  std::vector<TKalDomaine*> Domaines() const;
  void Disposer();
  void Redimensionne() override { TCustomControl::Redimensionne(); Disposer(); }
};

void AffecterDateDebutGroupe(TKalGroupeDomaines* aGroupe, const std::string& aDate);

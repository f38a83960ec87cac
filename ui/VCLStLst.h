// A named-column list with up to two sort cursors that the user drags over
// the column headers. The control sorts nothing: it tells its owner which
// cursors changed (SurTrierColonnes) or that a cursor was dropped back on its
// own column (SurInverserTri); the owner sorts its rows and refreshes.
// The inner TKalStringList does the listing; its events reach the owner with
// the composite as sender.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/StdCtrls.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

using TypeTris = uint8_t;          // 1 or 2
using TypeTrisChanges = uint8_t;   // bit 1 cursor 1, bit 2 cursor 2
using TTrisChangesEvent = std::function<void(TObject* Sender, TypeTrisChanges TrisChanges)>;

class TKalSortedStringList;

class TCurseurTri : public TKalCustomPanel {
  VESTRAL_CLASSE(TCurseurTri)
 public:
  TCurseurTri(TComponent* AOwner, int aNumero, TKalSortedStringList* aListe, const std::string& aBitmap);
  int Numero() const { return numero_; }
  int Colonne() const { return colonne_; }
  int ColonneExclue = 0;
  void SetColonne(int aIdentifiant);
  void Positionner();
  void SelectionnerColonneParNom(const std::string& aNom);
  bool Glissement() const { return glissement_; }
  // Mouse on the picture (X in the picture).
  void PressionImage(TMouseButton Button, int X);
  void DeplacementImage(int X);
  void RelachementImage(int X);
  void DoubleClicImage();
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 private:
  int Centre(int X, bool defiler);
  TKalSortedStringList* liste_;
  TImage* image_;
  TLabel* etiquette_;
  int numero_, colonne_ = 0;
  int largeurImage_ = 0, hauteurImage_ = 0;
  bool glissement_ = false;
  int decalage_ = 0;
};

class TKalSortedStringList : public TCustomControl {
  VESTRAL_CLASSE(TKalSortedStringList)
  friend class TCurseurTri;
 public:
  explicit TKalSortedStringList(TComponent* AOwner = nullptr);
  ~TKalSortedStringList() override;

  TKalStringList* Liste() const { return liste_; }
  TKalPanel* Bandeau() const { return bandeau_; }
  TCurseurTri* Curseur(int n) const { return n == 1 ? curseur1_ : n == 2 ? curseur2_ : nullptr; }
  int NombreTris() const { return nombreTris_; }
  void SetNombreTris(int n);
  void Disposer();
  void ReplacerCurseurs();
  std::string GetColonneTri(int n) const;
  void SetColonneTri(int n, const std::string& aNom);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // Forwarders to the inner list.
  int AjouterColonne(const std::string& Nom, int Largeur, ProcedureDessinCellule DessinTitre,
                     ProcedureDessinCellule DessinCreation, ProcedureDessinCellule DessinDonnee,
                     ProcedureEdition Edition, const std::string& Titre) {
    return liste_->AjouterColonne(Nom, Largeur, DessinTitre, DessinCreation, DessinDonnee, Edition, Titre);
  }
  void SupprimerColonnes() { liste_->SupprimerColonnes(); }
  void ActualiserListe(int NombreLignes, int Mode, int LigneDuHaut) {
    liste_->ActualiserListe(NombreLignes, Mode, LigneDuHaut);
  }
  int GetNombreSelectionnes() const { return liste_->GetNombreSelectionnes(); }
  int GetLigneSelectionnee(int N) const { return liste_->GetLigneSelectionnee(N); }
  bool SelectionnerLigne(int L) { return liste_->SelectionnerLigne(L); }
  bool DeselectionnerLigne(int L) { return liste_->DeselectionnerLigne(L); }
  void ViderSelection() { liste_->ViderSelection(); }

  // Events of the inner list, raised with the composite as sender (OnKeyDown and
  // the mouse events of TControl included); the three editing procedures keep
  // the inner list's own arguments. Unset, an event answers what the inner
  // list would answer without it.
  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnTopLeftChanged;
  TKalDrawCellEvent OnDrawCell;
  TRequeteEvent SurAccederAuPremier, SurAvancer, SurRequeteSelection, SurRequeteSuppression, SurRequeteCreation,
      SurRequeteModification, SurRequeteDeplacement;
  TSelectEvent SurSauverPointeurs, SurRestaurerPointeurs, SurSelection, SurAfficherInfos, SurSuppression,
      OnColWidthsChanged, OnRowHeightsChanged;
  TParseurEvent SurParseur;
  TMovedEvent OnColumnMoved, OnRowMoved;
  TSizeEvent SurTailleColonneChangee;
  THintEvent OnKalHint;
  TSelectCellEvent OnSelectCell;
  TCountEvent OnRowCountChanged;
  TTopLeftEvent OnPreTopLeftChanged;
  TCreationEvent SurCreation;
  TColEvent SurModification;
  TDeplacementEvent SurDeplacement;
  TChaineEvent SurAccederInfoFantome;
  TColorEvent SurAccederCouleursFantome;
  TKalContinuerEditionProc SurContinuerEdition;
  TKalTerminerEditionProc SurTerminerEdition;
  TKalTerminerCreationProc SurTerminerCreation;
  TTrisChangesEvent SurTrierColonnes, SurInverserTri;

  TypeTrisChanges TrisChanges = 0;

 private:
  void Notifier(TCurseurTri* c, bool forcer, int nouvelle, int ancienne);
  TKalPanel* bandeau_;
  TCurseurTri* curseur1_;
  TCurseurTri* curseur2_;
  TKalStringList* liste_;
  int nombreTris_ = 0;
  bool depotEnCours_ = false;
};

// The cursor pictures (our own artwork): "CURSEURTRI1", "CURSEURTRI2".
TBitmap ImageCurseurTri(const std::string& aNom);

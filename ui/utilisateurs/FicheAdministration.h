// The users administration screen: on the left the three lists of groups
// (Modification, Consultation, absence entry), each group followed by its
// users; on the right the rights panel of the selected group. Codes, names
// and passwords are edited in place; every change goes to the server at once
// through users/EcnAdmin, and the lists are rebuilt from the tables.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "ui/utilisateurs/VuePanneauDroits.h"
#include "ui/vclliste.h"
#include "users/EcnAdmin.h"

class TFicheAdministrationUtilisateurs : public TForm {
  VESTRAL_CLASSE(TFicheAdministrationUtilisateurs)
 public:
  explicit TFicheAdministrationUtilisateurs(TComponent *AOwner = nullptr);
  ~TFicheAdministrationUtilisateurs() override;

  TPanel *PanelGroupes, *PanelBoutons;
  std::array<TPanel *, 3> PanelsListes{};
  std::array<TKalStringList *, 3> Listes{};  // Tag 1, 2, 3
  std::array<TButton *, 3> BoutonsCreer{};
  std::array<TLabel *, 3> TitresListes{};
  TButton *BtnFermer;
  TVuePanneauDroits *PanneauDroits;
  TKalStringList *ListeCategories;

  TypeLigneAdministration LigneSelectionnee;  // all zero when none
  std::array<TBitmap, 2> Images;              // group rows draw the second
  // Rebuilds the rows and refreshes the three lists.
  void Reconstruire();
  void SelectionListe(TKalStringList *aListe);
  void CreerGroupe(int aListe);
  // A drop: outside the lists (aListeCible 0) it asks to delete the selected
  // row.
  void Deposer(int aListeCible, int32_t aGroupeCible);
  void Disposer();

 private:
  // Widths that show every caption whole with the font in use: the groups'
  // column, the create buttons, the list titles and the categories column.
  struct TLargeurs {
    int groupes, bouton, titre, categories;
  };
  TLargeurs Largeurs() const;
  TKalStringList *CreerListe(TWinControl *aParent, int aTag);
  void DessinerCellule(TKalCustomList *aListe, int aCol, int aRow, TRect &aRect, TListKalDrawState aEtat, int aColonne);
  void EditerCode(TKalCustomList *aListe, int aRow, TypeToucheDeValidation &aTouche, bool &aContinuer);
  void EditerNom(TKalCustomList *aListe, int aRow, TypeToucheDeValidation &aTouche, bool &aContinuer);
  void EditerMotDePasse(TKalCustomList *aListe, int aRow, TypeToucheDeValidation &aTouche, bool &aContinuer);
  const TypeLigneAdministration *Ligne(TKalCustomList *aListe, int aRow) const;
  int TagDe(TKalCustomList *aListe) const;
  // The list (tag, 0 outside them) and the group of the row under a screen point.
  void CibleSousPoint(TPoint aEcran, int &aTag, int32_t &aGroupe);
  void Selectionner(int aTag, const TypeLigneAdministration &aLigne);
};

// Opens the screen (after an administrator login unless aSansMotDePasse).
void OuvrirAdministrationUtilisateurs(bool aSansMotDePasse);

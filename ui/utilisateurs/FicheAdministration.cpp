/*
 * Shows and drives the user administration window: three lists of groups and their users on the
 * left, the categories and rights of the selected row on the right. The rows live in
 * ListesAdministration(), outside the form, and Reconstruire rebuilds them after a change, so a
 * row's index or pointer must be looked up again afterwards. Edits, creations and drops ask the
 * users' functions for the change, show the message that comes back, then rebuild.
 * LigneSelectionnee, set by Selectionner, is the row a drop or the Delete key acts on. Lists are
 * numbered 1 to 3 and stored at 0 to 2.
 */
#include "ui/utilisateurs/FicheAdministration.h"

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>

#include "link/Utilisateurs.h"
#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "store/Traduction.h"
#include "ui/Ressources.h"
#include "ui/Saisies.h"
#include "ui/VclDialogue.h"
#include "users/NetUser.h"
#include "users/PanneauDroits.h"

VESTRAL_CLASSE_IMPL(TFicheAdministrationUtilisateurs, TForm)

namespace FicheAdministration_detail {
constexpr TColor kGrisClair = 0xE1E1E1;
constexpr TColor kTransparentImages = 0xC3C3C3;
constexpr int ColCode = 0, ColNom = 1, ColMdp = 2;

// An empty text shows nothing, so callers can pass a result's message without testing it.
void Information(const std::string &aTexte) {
  if (!aTexte.empty()) MessageKal(true, aTexte, "", gmkInformation, bmkFermer);
}
// Only Yes counts as agreement; any other way of closing the box is a no.
bool Question(const std::string &aTexte) {
  return MessageKal(true, aTexte, "", gmkConfirmation, bmkOui | bmkNon) == mrYes;
}

// Measures a text outside any painting. The canvas needs a target to measure with, and one pixel
// is enough since nothing is drawn.
int LargeurTexte(const TFont &aPolice, const std::string &aTexte) {
  TCanvas c;
  QImage i(1, 1, QImage::Format_RGB32);
  c.DefinirCible(&i, {0, 0}, {0, 0, 1, 1});
  c.Font = aPolice;
  return c.TextWidth(aTexte);
}

// The rights boxes keep their width; the screen grows to hold the rest.
constexpr int kLargeurDroits = 364;
// Top of the category list and of the rights boxes inside PanneauDroits.
constexpr int kHautCategories = 58;
// \xE9 is the accented e as one Windows-1252 byte. The escape stops there because the next letter,
// g, is not a hexadecimal digit.
constexpr char kTitreCategories[] = "Cat\xE9gories";

// The rows' list: it keeps the mouse's last screen point, which the drop and
// the drag ghost need (the list's events do not carry it), and tells apart
// the deletion event of a drop from the one of the Delete key.
class TListeAdministration : public TKalStringList {
 public:
  using TKalStringList::TKalStringList;
  TPoint PointEcran{};
  bool DepotEnCours = false;
  // A release that ended no drag, in the list's coordinates.
  std::function<void(int X, int Y)> SurRelachementSimple;

  void MouseMove(TShiftState Shift, int X, int Y) override {
    // Noted before the base class runs, because the events it raises read this point.
    PointEcran = ClientToScreen(Point(X, Y));
    TKalStringList::MouseMove(Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    PointEcran = ClientToScreen(Point(X, Y));
    // Read before the base call, which ends the drag. The deletion event raised during that call
    // sees the flag and so knows it comes from a drop.
    DepotEnCours = GlissementEnCours();
    // A copy, because the flag is cleared before the last test needs it.
    const bool depot = DepotEnCours;
    TKalStringList::MouseUp(Button, Shift, X, Y);
    DepotEnCours = false;
    if (!depot && Button == mbLeft && SurRelachementSimple) SurRelachementSimple(X, Y);
  }
};
}  // namespace FicheAdministration_detail

using namespace FicheAdministration_detail;

// The order counts: Largeurs measures the titles, the buttons and the category list's font, so
// these exist before Disposer is called. Reconstruire and the first selection then need the three
// lists and the rights panel.
TFicheAdministrationUtilisateurs::TFicheAdministrationUtilisateurs(TComponent *AOwner) : TForm(AOwner) {
  Name = "FicheAdministrationUtilisateurs";
  SetCaption(" " + TraduireCle("EcnAdminAdministrationUtilisateurs"));
  Position = poScreenCenter;
  SetBounds(0, 0, 796, 588);
  Images = {ChargerBitmapRessource("IMAGEMATIERE"), ChargerBitmapRessource("IMAGERESSOURCE")};

  PanelBoutons = new TPanel(this);
  PanelBoutons->SetParent(this);
  PanelBoutons->BevelOuter = bvNone;
  PanelBoutons->SetHeight(44);
  PanelBoutons->SetAlign(alBottom);
  BtnFermer = new TButton(this);
  BtnFermer->SetParent(PanelBoutons);
  // Leaves 130 - 110 = 20 pixels to the right of the button; Disposer keeps the same 130 when the
  // width changes.
  BtnFermer->SetBounds(796 - 130, 8, 110, 28);
  BtnFermer->SetCaption(" " + TraduireCle("EcnAdminFermer"));
  BtnFermer->Cancel = true;
  BtnFermer->ModalResult = mrCancel;

  PanelGroupes = new TPanel(this);
  PanelGroupes->SetParent(this);
  PanelGroupes->BevelOuter = bvNone;
  static const char *const titres[3] = {"EcnAdminGroupesEnModification", "EcnAdminGroupesEnConsultation",
                                        "EcnAdminGroupesAutreAcces"};
  for (int i = 0; i < 3; ++i) {
    TPanel *p = new TPanel(this);
    p->SetParent(PanelGroupes);
    p->BevelOuter = bvNone;
    PanelsListes[i] = p;
    TLabel *titre = new TLabel(this);
    titre->SetParent(p);
    titre->SetBounds(2, 4, 150, 16);
    titre->Font().Style = fsBold;
    titre->SetCaption(" " + TraduireCle(titres[i]));
    TitresListes[i] = titre;
    TButton *creer = new TButton(this);
    creer->SetParent(p);
    creer->SetCaption(" " + TraduireCle("EcnAdminCreerUnGroupe"));
    // Captured by value, so each button keeps its own list number after the loop has moved on.
    const int tag = i + 1;
    creer->OnClick = [this, tag](TObject *) { CreerGroupe(tag); };
    BoutonsCreer[i] = creer;
    Listes[i] = CreerListe(p, tag);
  }

  PanneauDroits = new TVuePanneauDroits(this);
  PanneauDroits->SetParent(this);
  ListeCategories = new TKalStringList(this);
  ListeCategories->SetParent(PanneauDroits->PanelCategories);
  ListeCategories->SetAlign(alClient);
  // With no option set, the categories can be chosen but not edited or deleted.
  ListeCategories->SetKalOptions(0);
  ListeCategories->SetFixedCols(0);
  ListeCategories->AjouterColonne(
      "1", 100,
      [](TKalCustomList *s, int, int, TRect &r, TListKalDrawState) {
        s->Canvas().Font.Style = fsBold;
        s->Canvas().TextOut(r.Left + 2, r.Top + 2, kTitreCategories);
      },
      nullptr,
      [this](TKalCustomList *s, int, int row, TRect &r, TListKalDrawState) {
        const auto &offertes = PanneauDroits->CategoriesOffertes();
        // A row leads to a category in two steps. With one fixed row and offered categories {0, 2,
        // 5}, row 3 gives i = 2, hence category 5.
        const int i = row - s->FixedRows();
        if (i < 0 || i >= static_cast<int>(offertes.size())) return;
        s->Canvas().Font.Style = 0;
        s->Canvas().TextOut(r.Left + 2, r.Top + 2,
                            CategoriesDroits()[static_cast<size_t>(offertes[static_cast<size_t>(i)])].nom);
      },
      nullptr, kTitreCategories);
  ListeCategories->SurSelection = [this](TObject *) {
    // The fixed rows give a negative index and an empty list has no valid one; both leave the
    // category unchanged.
    const int i = ListeCategories->CelluleCourante().Y - ListeCategories->FixedRows();
    const auto &offertes = PanneauDroits->CategoriesOffertes();
    if (i >= 0 && i < static_cast<int>(offertes.size()))
      PanneauDroits->ChoisirCategorie(offertes[static_cast<size_t>(i)]);
  };

  // Wide enough for the captions: both columns and the rights boxes side by side.
  const TLargeurs l = Largeurs();
  // The fixed parts add up to 406. With the least widths, 266 for the groups and 104 for the
  // categories, the window needs 776. It is widened if need be, never narrowed. The margins here
  // must match those of Disposer.
  SetClientWidth(std::max(ClientWidth(), 10 + l.groupes + 10 + 4 + l.categories + 4 + kLargeurDroits + 4 + 10));
  Disposer();
  OnResize = [this](TObject *) { Disposer(); };
  Reconstruire();
  // The selection in force is the one the last list reports.
  for (TKalStringList *l : Listes) SelectionListe(l);
}

// The rows are not members of the form, so they have to be released when it goes.
TFicheAdministrationUtilisateurs::~TFicheAdministrationUtilisateurs() { LibererListesAdministration(); }

// Works from the captions as translated, so a longer language widens the window. A title of 120
// pixels and a button text of 130 give 122 and 146, and 2 + 122 + 6 + 146 = 276 replaces the 266
// of the columns.
TFicheAdministrationUtilisateurs::TLargeurs TFicheAdministrationUtilisateurs::Largeurs() const {
  TLargeurs l{};
  l.bouton = 110;
  for (int i = 0; i < 3; ++i) {
    l.titre = std::max(l.titre, LargeurTexte(TitresListes[i]->Font(), TitresListes[i]->Caption()) + 2);
    l.bouton = std::max(l.bouton, LargeurTexte(BoutonsCreer[i]->Font(), BoutonsCreer[i]->Caption()) + 16);
  }
  // The lists' own columns, or a title and its button side by side when they need more.
  l.groupes = std::max(42 + 145 + 55 + 24, 2 + l.titre + 6 + l.bouton);
  // Every category any list may offer, and the bold heading; 2 pixels of margin each side.
  TFont police = ListeCategories->Font();
  int texte = 0;
  for (const TCategorieDroits &c : CategoriesDroits()) texte = std::max(texte, LargeurTexte(police, c.nom));
  police.Style = fsBold;
  texte = std::max(texte, LargeurTexte(police, kTitreCategories));
  l.categories = std::max(100, texte + 4) + 4;  // the list's border
  return l;
}

// Places everything from the present client size alone, so it can be called again at each resize.
void TFicheAdministrationUtilisateurs::Disposer() {
  const TLargeurs l = Largeurs();
  const int basBoutons = ClientHeight() - PanelBoutons->Height();
  const int largeur = l.groupes;
  PanelGroupes->SetBounds(10, 10, largeur, basBoutons - 20 - 10);
  // The 20 is the two gaps of 10 between the three panels.
  const int h = PanelGroupes->Height() - 20;
  // The last list takes what the divisions drop: for h = 401 the heights are 200, 100 and 101.
  const int hauteurs[3] = {h / 2, h / 4, h - h / 2 - h / 4};
  int y = 0;
  for (int i = 0; i < 3; ++i) {
    PanelsListes[i]->SetBounds(0, y, largeur, hauteurs[i]);
    TitresListes[i]->SetBounds(2, 4, l.titre, 16);
    BoutonsCreer[i]->SetBounds(largeur - l.bouton, 0, l.bouton, 22);
    Listes[i]->SetBounds(0, 24, largeur, hauteurs[i] - 24);
    y += hauteurs[i] + 10;
  }
  // The 30 is the left margin, the gap between the two halves and the right margin, 10 each.
  PanneauDroits->SetBounds(10 + largeur + 10, 10, ClientWidth() - largeur - 30, basBoutons - 20);
  // The categories and the rights boxes take the panel's height: every category row shows.
  const int hauteur = std::max(0, PanneauDroits->Height() - kHautCategories - 4);
  // The height is held at 0 or more, so a very low window never gives a negative one.
  PanneauDroits->PanelCategories->SetBounds(4, kHautCategories, l.categories, hauteur);
  PanneauDroits->PanelDroits->SetBounds(4 + l.categories + 4, kHautCategories, kLargeurDroits, hauteur);
  // The 4 pixels are the list's border, which Largeurs added, so the column just fits inside it.
  ListeCategories->SetLargeurColonneParNom("1", l.categories - 4);
  BtnFermer->SetLeft(ClientWidth() - 130);
}

// The three lists share their drawing and editing methods. A callback passes on the list it was
// called for, and TagDe turns that list into its number.
TKalStringList *TFicheAdministrationUtilisateurs::CreerListe(TWinControl *aParent, int aTag) {
  auto *l = new TListeAdministration(this);
  l->SetParent(aParent);
  l->Tag = aTag;
  l->SetKalOptions(AvecModification | AvecSuppression);
  // Every drop raises the deletion event: a drop on a row of the same list
  // moves a user to another group.
  l->SuppressionSurPlace = true;
  l->SetFixedCols(0);
  struct Col {
    const char *nom;
    int largeur;
    const char *titre;
    int colonne;
  };
  // The widths 42, 145 and 55 are repeated in Largeurs; change both together.
  const Col cols[3] = {{"ColCode", 42, "EcnAdminCode", ColCode},
                       {"ColNom", 145, "EcnAdminNom", ColNom},
                       {"ColMdp", 55, "EcnAdminMotDePasseAbrege", ColMdp}};
  for (const Col &c : cols) {
    const std::string titre = TraduireCle(c.titre);
    // The callbacks run long after this array is gone, so they capture copies and not c.
    const int colonne = c.colonne;
    l->AjouterColonne(
        c.nom, c.largeur,
        [titre](TKalCustomList *s, int, int, TRect &r, TListKalDrawState) {
          s->Canvas().Font.Style = fsBold;
          s->Canvas().TextOut(r.Left + 2, r.Top + 2, titre);
        },
        nullptr,
        [this, colonne](TKalCustomList *s, int col, int row, TRect &r, TListKalDrawState e) {
          DessinerCellule(s, col, row, r, e, colonne);
        },
        [this, colonne](TKalCustomList *s, int, int row, TypeToucheDeValidation &t, bool &cont) {
          if (colonne == ColCode)
            EditerCode(s, row, t, cont);
          else if (colonne == ColNom)
            EditerNom(s, row, t, cont);
          else
            EditerMotDePasse(s, row, t, cont);
        },
        colonne == ColMdp ? TraduireCle("EcnAdminMotDePasse") : titre);
  }
  l->SurSelection = [this, l](TObject *) { SelectionListe(l); };
  l->SurSuppression = [this, l](TObject *) {
    if (!l->DepotEnCours) {
      Deposer(0, 0);  // the Delete key
      return;
    }
    int tag = 0;
    int32_t groupe = 0;
    // The target is the row under the release point, which MouseUp stored just before raising this
    // event.
    CibleSousPoint(l->PointEcran, tag, groupe);
    Deposer(tag, groupe);
  };
  l->SurAccederInfoFantome = [this, l](TObject *, int, int row) {
    const TypeLigneAdministration *x = Ligne(l, row);
    if (!x) return std::string();
    return x->TypeLigne == 1 ? CodeUtilisateurAdmin(x->Enregistrement) : NomGroupeAdmin(x->Enregistrement);
  };
  l->SurAccederCouleursFantome = [this, l](TObject *, TColor &fond, TColor &forme) {
    int tag = 0;
    int32_t groupe = 0;
    CibleSousPoint(l->PointEcran, tag, groupe);
    fond = clWhite;
    // Green over the modification and consultation lists, red anywhere else, including outside the
    // lists; a TColor keeps red in its low byte. The row under the mouse plays no part.
    forme = tag == ListeModification || tag == ListeConsultation ? TColor(0x8000) : TColor(255);
  };
  l->SurRelachementSimple = [this, l](int X, int Y) {
    // A release in the first column of a group row stands for a double click
    // there: the code entry, which creates a user in that group.
    if (LigneSelectionnee.Enregistrement == 0 || LigneSelectionnee.TypeLigne != 0) return;
    // An entry already open must not have a second one started over it.
    if (l->EditionEnCours() || TestSaisieEnCours()) return;
    // The cell lookup is given coordinates counted from inside the border, so its 2 pixels are
    // taken off.
    const int b = l->BorderStyle() == bsSingle ? 2 : 0;
    int c = -1, r = -1;
    l->CelluleSousPoint(X - b, Y - b, c, r);
    if (c != 0 || r < l->FixedRows()) return;
    // Replays a double click on the list, instead of calling EditerCode, so that the list opens
    // and follows the entry itself.
    l->MouseDown(mbLeft, ssLeft | ssDouble, X, Y);
    l->DblClick();
  };
  return l;
}

// Takes a screen point because the mouse may be over another list than the one dragged from.
// Outside the lists both results are 0; over a heading or below the last row the list is known but
// the group is 0.
void TFicheAdministrationUtilisateurs::CibleSousPoint(TPoint aEcran, int &aTag, int32_t &aGroupe) {
  aTag = 0;
  aGroupe = 0;
  for (int i = 0; i < 3; ++i) {
    TKalStringList *l = Listes[static_cast<size_t>(i)];
    const TPoint p = l->ScreenToClient(aEcran);
    if (!l->Visible() || !Rect(0, 0, l->Width(), l->Height()).Contient(p)) continue;
    aTag = i + 1;
    const int b = l->BorderStyle() == bsSingle ? 2 : 0;
    int c = -1, r = -1;
    l->CelluleSousPoint(p.X - b, p.Y - b, c, r);
    // A user's row also carries its group, so dropping on a user means dropping on that user's
    // group.
    if (const TypeLigneAdministration *x = Ligne(l, r)) aGroupe = x->Groupe;
    return;
  }
}

// Gives 0 for a list that is not one of the three, which Ligne turns into a null row.
int TFicheAdministrationUtilisateurs::TagDe(TKalCustomList *aListe) const {
  for (int i = 0; i < 3; ++i)
    if (Listes[i] == aListe) return i + 1;
  return 0;
}

// Returns null for a heading or a row past the end, so callers must test it. With one fixed row,
// row 3 is lignes[2] and row 0 gives -1, hence null. The pointer refers to the shared rows and
// must not be kept across Reconstruire.
const TypeLigneAdministration *TFicheAdministrationUtilisateurs::Ligne(TKalCustomList *aListe, int aRow) const {
  const int tag = TagDe(aListe);
  if (tag == 0) return nullptr;
  const auto &lignes = ListesAdministration()[static_cast<size_t>(tag - 1)];
  const int i = aRow - aListe->FixedRows();
  if (i < 0 || i >= static_cast<int>(lignes.size())) return nullptr;
  return &lignes[static_cast<size_t>(i)];
}

void TFicheAdministrationUtilisateurs::DessinerCellule(TKalCustomList *s, int, int row, TRect &r, TListKalDrawState e,
                                                       int colonne) {
  const TypeLigneAdministration *l = Ligne(s, row);
  if (!l) return;
  TCanvas &c = s->Canvas();
  const bool groupe = l->TypeLigne == 0;
  // Only group rows get a background of their own; user rows keep the one already there.
  if (groupe) {
    c.Brush.Color = (e & gdSelected) ? clHighlight : kGrisClair;
    c.Brush.Style = bsSolid;
    c.FillRect(r);
    // The picture is centred in height: 12 pixels in a cell of 18 start 3 pixels down.
    if (colonne == ColCode)
      c.DrawTransparent(r.Left + 2, r.Top + (r.Height() - Images[1].Height()) / 2, Images[1], kTransparentImages);
  }
  c.Font.Color = (e & gdSelected) ? clHighlightText : clBlack;
  // Text is drawn without its own background box, which would cover the fill.
  c.Brush.Style = bsClear;
  if (colonne == ColCode) {
    c.Font.Style = groupe ? 0 : fsItalic;
    if (!groupe) c.TextOut(r.Left + 2, r.Top + 1, CodeUtilisateurAdmin(l->Enregistrement));
  } else if (colonne == ColNom) {
    c.Font.Style = groupe ? fsBold : fsItalic;
    c.TextOut(r.Left + 2, r.Top + 1,
              groupe ? NomGroupeAdmin(l->Enregistrement) : NomUtilisateurAdmin(l->Enregistrement));
  } else if (!groupe) {
    c.Font.Style = 0;
    c.TextOut(r.Left + 2, r.Top + 1, EtoilesMotDePasse(l->Enregistrement));
  }
  // Put back so that what is drawn next on this canvas fills normally.
  c.Brush.Style = bsSolid;
}

void TFicheAdministrationUtilisateurs::Reconstruire() {
  ConstruireListesAdministration();
  for (int i = 0; i < 3; ++i) {
    // The number of rows must follow the rebuilt data, or the list would show too many or too few.
    Listes[i]->ActualiserListe(static_cast<int>(ListesAdministration()[static_cast<size_t>(i)].size()), 0, 0);
    Listes[i]->Invalidate();
  }
}

// Keeps a single selection over the three lists by clearing the two others, then brings the right
// side in line with the row.
void TFicheAdministrationUtilisateurs::Selectionner(int aTag, const TypeLigneAdministration &aLigne) {
  // Copied, because the row passed in may belong to lists that are rebuilt later.
  LigneSelectionnee = aLigne;
  for (int i = 0; i < 3; ++i)
    if (i + 1 != aTag) {
      Listes[i]->ViderSelection();
      Listes[i]->Invalidate();
    }
  // The list number is set before the categories are counted below. With no list, 0, those of list
  // 1 are offered.
  PanneauDroits->DefinirListe(aTag == 0 ? 1 : aTag);
  ListeCategories->ActualiserListe(static_cast<int>(PanneauDroits->CategoriesOffertes().size()), 0, 0);
  ListeCategories->Invalidate();
  // A user is passed with its code; a group goes with an empty code.
  PanneauDroits->Selectionner(aLigne.Groupe, aLigne.TypeLigne == 1,
                              aLigne.TypeLigne == 1 ? CodeUtilisateurAdmin(aLigne.Enregistrement) : std::string());
}

// GetLigneSelectionnee counts data rows from 1 and Ligne wants grid rows: with one fixed row, the
// third data row is 3 + 1 - 1 = 3.
void TFicheAdministrationUtilisateurs::SelectionListe(TKalStringList *aListe) {
  const TypeLigneAdministration *l = aListe->GetNombreSelectionnes() > 0
                                         ? Ligne(aListe, aListe->GetLigneSelectionnee(1) + aListe->FixedRows() - 1)
                                         : nullptr;
  // With nothing selected the row is all zeros, and Enregistrement 0 is what Deposer tests to do
  // nothing.
  Selectionner(TagDe(aListe), l ? *l : TypeLigneAdministration{0, 0, 0, 0, 0, 0});
}

// Edits a user's code or, on a group row, creates the user first and deletes it again if the entry
// is cancelled. cont tells the list whether to go on to the next cell and stays false on the early
// ways out.
void TFicheAdministrationUtilisateurs::EditerCode(TKalCustomList *s, int row, TypeToucheDeValidation &t, bool &cont) {
  const TypeLigneAdministration *l = Ligne(s, row);
  cont = false;
  if (!l) return;
  // Copied now, since l is no longer usable once the lists are rebuilt.
  int32_t utilisateur = l->Enregistrement;
  bool nouveau = false;
  if (l->TypeLigne == 0) {
    // A code typed on a group row creates a user in that group.
    utilisateur = CreerUtilisateurDansGroupe(l->Groupe);
    Reconstruire();
    // 0 means that no user was created.
    if (utilisateur == 0) return;
    nouveau = true;
  } else if (std::string refus = RefusEditionCode(utilisateur); !refus.empty()) {
    Information(refus);
    return;
  }
  std::string code = CodeUtilisateurAdmin(utilisateur);
  // Without this, Escape could close the window instead of just ending the entry. The loop is left
  // only by break, so the button is always put back.
  BtnFermer->Cancel = false;
  for (;;) {
    // The user's row is searched for on each pass: a new user stands on another row than the group
    // row that was clicked.
    int ligne = row;
    for (size_t i = 0; i < ListesAdministration()[static_cast<size_t>(TagDe(s) - 1)].size(); ++i) {
      const auto &x = ListesAdministration()[static_cast<size_t>(TagDe(s) - 1)][i];
      if (x.TypeLigne == 1 && x.Enregistrement == utilisateur) ligne = static_cast<int>(i) + s->FixedRows();
    }
    if (!SaisirDansCellule(s, tdsTexte, ColCode, ligne, 2, true, false, nullptr, t, code)) {
      if (nouveau) {
        SupprimerUtilisateurAdmin(utilisateur);
        Reconstruire();
      }
      break;
    }
    const TResultatAdmin r = ModifierCodeUtilisateurAdmin(utilisateur, code);
    Information(r.message);
    // A refusal that keeps the entry goes round again, and code still holds what was typed.
    if (r.ok || !r.garderSaisie) {
      cont = r.ok;
      break;
    }
  }
  BtnFermer->Cancel = true;
  Reconstruire();
  if (!nouveau || !cont) return;
  // The list would go on from the group row: the new user's name is asked
  // here, on its own row.
  cont = false;
  const auto &lignes = ListesAdministration()[static_cast<size_t>(TagDe(s) - 1)];
  for (size_t i = 0; i < lignes.size(); ++i)
    if (lignes[i].TypeLigne == 1 && lignes[i].Enregistrement == utilisateur) {
      const int ligne = static_cast<int>(i) + s->FixedRows();
      s->SelectionnerUnique({ColNom, ligne});
      s->DeplacerCourante(ColNom, ligne, true);
      bool suite = false;
      // EditerNom rebuilds the lists, so the search must stop at the return that follows. Its
      // answer in suite is dropped and cont stays false.
      EditerNom(s, ligne, t, suite);
      return;
    }
}

// Serves both kinds of row: the kind chooses which functions test, read and change the name.
void TFicheAdministrationUtilisateurs::EditerNom(TKalCustomList *s, int row, TypeToucheDeValidation &t, bool &cont) {
  const TypeLigneAdministration *l = Ligne(s, row);
  cont = false;
  if (!l) return;
  const bool groupe = l->TypeLigne == 0;
  // The number outlives the rebuild, the pointer l does not.
  const int32_t n = l->Enregistrement;
  // The refusal is tested before the entry opens, so nobody types a name that could not be
  // changed.
  if (std::string refus = groupe ? RefusEditionNomGroupe(n) : RefusEditionNom(n); !refus.empty()) {
    Information(refus);
    return;
  }
  std::string nom = groupe ? NomGroupeAdmin(n) : NomUtilisateurAdmin(n);
  BtnFermer->Cancel = false;
  // Cancelling ends the loop with cont false; a refused name stays in the entry to be corrected.
  while (SaisirDansCellule(s, tdsTexte, ColNom, row, 32, true, false, nullptr, t, nom)) {
    const TResultatAdmin r = groupe ? ModifierNomGroupeAdmin(n, nom) : ModifierNomUtilisateurAdmin(n, nom);
    Information(r.message);
    if (r.ok || !r.garderSaisie) {
      cont = r.ok;
      break;
    }
  }
  BtnFermer->Cancel = true;
  Reconstruire();
}

// Group rows have no password and are passed over. cont stays false even on success, as this is
// the last column.
void TFicheAdministrationUtilisateurs::EditerMotDePasse(TKalCustomList *s, int row, TypeToucheDeValidation &t,
                                                        bool &cont) {
  const TypeLigneAdministration *l = Ligne(s, row);
  cont = false;
  if (!l || l->TypeLigne != 1) return;
  const int32_t n = l->Enregistrement;
  // The entry opens empty: the stored password is never put back on screen.
  std::string mdp;
  BtnFermer->Cancel = false;
  while (SaisirMotDePasseDansCellule(s, tdsTexte, ColMdp, row, 12, true, false, nullptr, t, mdp)) {
    const TResultatAdmin r = ModifierMotDePasseAdmin(n, mdp);
    Information(r.message);
    if (r.ok || !r.garderSaisie) break;
    // Unlike a refused name, a refused password is wiped and typed again from nothing.
    mdp.clear();
  }
  BtnFermer->Cancel = true;
  Reconstruire();
}

// Creates a group, then asks its name on its new row. If an entry is open, the click only asks it
// to end.
void TFicheAdministrationUtilisateurs::CreerGroupe(int aListe) {
  if (TestSaisieEnCours()) {
    DemanderFinSaisie(false);
    return;
  }
  // Disabled until the end, so a second creation cannot start while the name is being asked.
  for (TButton *b : BoutonsCreer) b->SetEnabled(false);
  SetEnabled(false);
  const int32_t groupe = CreerGroupeAdmin(aListe);
  // The form must be enabled again before the name entry opens on it.
  SetEnabled(true);
  Reconstruire();
  if (groupe != 0) {
    // The list is worked out from the kind the group was given, not from the button pressed.
    const int tag = ListeDuGenre(GenreGroupeAdmin(groupe));
    const auto &lignes = ListesAdministration()[static_cast<size_t>(tag - 1)];
    TKalStringList *liste = Listes[static_cast<size_t>(tag - 1)];
    for (size_t i = 0; i < lignes.size(); ++i)
      if (lignes[i].TypeLigne == 0 && lignes[i].Enregistrement == groupe) {
        const int row = static_cast<int>(i) + liste->FixedRows();
        liste->SelectionnerUnique({ColNom, row});
        Selectionner(tag, lignes[i]);
        // The name is asked until it is accepted; cancelling deletes the new
        // group.
        std::string nom;
        TypeToucheDeValidation t = tvAucune;
        bool nomme = false;
        BtnFermer->Cancel = false;
        while (SaisirDansCellule(liste, tdsTexte, ColNom, row, 32, true, false, nullptr, t, nom)) {
          const TResultatAdmin r = ModifierNomGroupeAdmin(groupe, nom);
          Information(r.message);
          if (r.ok) {
            nomme = true;
            break;
          }
        }
        BtnFermer->Cancel = true;
        if (!nomme) SupprimerGroupeAdmin(groupe);
        Reconstruire();
        // The named group's row stays selected, its rights on the right.
        const auto &apres = ListesAdministration()[static_cast<size_t>(tag - 1)];
        // The typed name is trimmed and cut to 32 before comparing: " Ventes " finds the row
        // "Ventes". The loop does not run for a group just deleted.
        for (size_t j = 0; nomme && j < apres.size(); ++j)
          if (apres[j].TypeLigne == 0 && NomGroupeAdmin(apres[j].Enregistrement) == Trim(nom).substr(0, 32)) {
            liste->SelectionnerUnique({ColNom, static_cast<int>(j) + liste->FixedRows()});
            Selectionner(tag, apres[j]);
          }
        // The rows were rebuilt inside the loop, so it must not go on.
        break;
      }
  }
  // Reached as well when no group was created.
  for (TButton *b : BoutonsCreer) b->SetEnabled(true);
}

// Handles a drop and the Delete key, which passes list 0 and group 0. DeposerLigne says what the
// move would mean, and ExecuterDepot runs only after a yes to its question.
void TFicheAdministrationUtilisateurs::Deposer(int aListeCible, int32_t aGroupeCible) {
  if (LigneSelectionnee.Enregistrement == 0) return;
  const TDepot d = DeposerLigne(LigneSelectionnee, aListeCible, aGroupeCible);
  if (d.genre == TDepot::Refus) Information(d.message);
  bool fait = false;
  if (d.genre == TDepot::Question && Question(d.message)) {
    SetEnabled(false);
    fait = ExecuterDepot(d);
    SetEnabled(true);
  }
  Reconstruire();
  // Only the two moves leave a row to select again: Affecter a user's, ChangerGenre a group's.
  if (!fait || (d.action != TDepot::Affecter && d.action != TDepot::ChangerGenre)) return;
  // The moved user or group is selected again, in the list it now belongs to.
  const uint8_t type = d.action == TDepot::Affecter ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    const auto &lignes = ListesAdministration()[static_cast<size_t>(i)];
    for (size_t j = 0; j < lignes.size(); ++j)
      if (lignes[j].TypeLigne == type && lignes[j].Enregistrement == d.enregistrement) {
        TKalStringList *liste = Listes[static_cast<size_t>(i)];
        liste->SelectionnerUnique({ColCode, static_cast<int>(j) + liste->FixedRows()});
        Selectionner(i + 1, lignes[j]);
        return;
      }
  }
}

// The position in the user table is noted first and put back at the end, whether or not the window
// was opened.
void OuvrirAdministrationUtilisateurs(bool aSansMotDePasse) {
  const int position = TableUtilisateurs ? TableUtilisateurs->Position() : -1;
  // With aSansMotDePasse the login is skipped. Otherwise the code is fixed to SPR and only the
  // password is asked; 0 means the login failed.
  if (aSansMotDePasse || DemanderConnexion(TraduireCle("EcnAdminConnectionAdministrateur"), "SPR", "", true) != 0) {
    // The form ends with this block, so its destructor has run before the table is put back.
    TFicheAdministrationUtilisateurs f(&Application());
    f.ShowModal();
  }
  if (TableUtilisateurs) TableUtilisateurs->Restaurer(position);
}

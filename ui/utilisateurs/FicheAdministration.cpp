#include "ui/utilisateurs/FicheAdministration.h"

#include "link/Utilisateurs.h"
#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "store/Traduction.h"
#include "ui/Saisies.h"
#include "ui/VclDialogue.h"
#include "users/NetUser.h"

VESTRAL_CLASSE_IMPL(TFicheAdministrationUtilisateurs, TForm)

namespace FicheAdministration_detail {
constexpr TColor kGrisClair = 0xE1E1E1;
constexpr int ColCode = 0, ColNom = 1, ColMdp = 2;

void Information(const std::string &aTexte) {
  if (!aTexte.empty()) MessageKal(true, aTexte, "", gmkInformation, bmkFermer);
}
bool Question(const std::string &aTexte) {
  return MessageKal(true, aTexte, "", gmkConfirmation, bmkOui | bmkNon) == mrYes;
}
}  // namespace FicheAdministration_detail

using namespace FicheAdministration_detail;

TFicheAdministrationUtilisateurs::TFicheAdministrationUtilisateurs(TComponent *AOwner) : TForm(AOwner) {
  Name = "FicheAdministrationUtilisateurs";
  SetCaption(" " + TraduireCle("EcnAdminAdministrationUtilisateurs"));
  Position = poScreenCenter;
  SetBounds(0, 0, 796, 588);

  PanelBoutons = new TPanel(this);
  PanelBoutons->SetParent(this);
  PanelBoutons->BevelOuter = bvNone;
  PanelBoutons->SetHeight(44);
  PanelBoutons->SetAlign(alBottom);
  BtnFermer = new TButton(this);
  BtnFermer->SetParent(PanelBoutons);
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
    TButton *creer = new TButton(this);
    creer->SetParent(p);
    creer->SetCaption(" " + TraduireCle("EcnAdminCreerUnGroupe"));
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
  ListeCategories->SetKalOptions(0);
  ListeCategories->SetFixedCols(0);
  ListeCategories->AjouterColonne(
      "1", 100,
      [](TKalCustomList *s, int, int, TRect &r, TListKalDrawState) {
        s->Canvas().Font.Style = fsBold;
        s->Canvas().TextOut(r.Left + 2, r.Top + 2, "Cat\xE9gories");
      },
      nullptr,
      [this](TKalCustomList *s, int, int row, TRect &r, TListKalDrawState) {
        const auto &offertes = PanneauDroits->CategoriesOffertes();
        const int i = row - s->FixedRows();
        if (i < 0 || i >= static_cast<int>(offertes.size())) return;
        s->Canvas().Font.Style = 0;
        s->Canvas().TextOut(r.Left + 2, r.Top + 2,
                            CategoriesDroits()[static_cast<size_t>(offertes[static_cast<size_t>(i)])].nom);
      },
      nullptr, "Cat\xE9gories");
  ListeCategories->SurSelection = [this](TObject *) {
    const int i = ListeCategories->CelluleCourante().Y - ListeCategories->FixedRows();
    const auto &offertes = PanneauDroits->CategoriesOffertes();
    if (i >= 0 && i < static_cast<int>(offertes.size()))
      PanneauDroits->ChoisirCategorie(offertes[static_cast<size_t>(i)]);
  };

  Disposer();
  OnResize = [this](TObject *) { Disposer(); };
  Reconstruire();
  // The selection in force is the one the last list reports.
  for (TKalStringList *l : Listes) SelectionListe(l);
}

TFicheAdministrationUtilisateurs::~TFicheAdministrationUtilisateurs() { LibererListesAdministration(); }

void TFicheAdministrationUtilisateurs::Disposer() {
  const int basBoutons = ClientHeight() - PanelBoutons->Height();
  const int largeur = 42 + 145 + 55 + 24;
  PanelGroupes->SetBounds(10, 10, largeur, basBoutons - 20 - 10);
  const int h = PanelGroupes->Height() - 20;
  const int hauteurs[3] = {h / 2, h / 4, h - h / 2 - h / 4};
  int y = 0;
  for (int i = 0; i < 3; ++i) {
    PanelsListes[i]->SetBounds(0, y, largeur, hauteurs[i]);
    BoutonsCreer[i]->SetBounds(largeur - 110, 0, 110, 22);
    Listes[i]->SetBounds(0, 24, largeur, hauteurs[i] - 24);
    y += hauteurs[i] + 10;
  }
  PanneauDroits->SetBounds(10 + largeur + 10, 10, ClientWidth() - largeur - 30, basBoutons - 20);
  ListeCategories->SetBounds(0, 0, 104, PanneauDroits->PanelCategories->Height());
}

TKalStringList *TFicheAdministrationUtilisateurs::CreerListe(TWinControl *aParent, int aTag) {
  auto *l = new TKalStringList(this);
  l->SetParent(aParent);
  l->Tag = aTag;
  l->SetKalOptions(AvecModification);
  l->SetFixedCols(0);
  struct Col {
    const char *nom;
    int largeur;
    const char *titre;
    int colonne;
  };
  const Col cols[3] = {{"ColCode", 42, "EcnAdminCode", ColCode},
                       {"ColNom", 145, "EcnAdminNom", ColNom},
                       {"ColMdp", 55, "EcnAdminMotDePasseAbrege", ColMdp}};
  for (const Col &c : cols) {
    const std::string titre = TraduireCle(c.titre);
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
  l->SurSuppression = [this](TObject *) { Deposer(0, 0); };
  return l;
}

int TFicheAdministrationUtilisateurs::TagDe(TKalCustomList *aListe) const {
  for (int i = 0; i < 3; ++i)
    if (Listes[i] == aListe) return i + 1;
  return 0;
}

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
  if (groupe) {
    c.Brush.Color = (e & gdSelected) ? clHighlight : kGrisClair;
    c.Brush.Style = bsSolid;
    c.FillRect(r);
  }
  c.Font.Color = (e & gdSelected) ? clHighlightText : clBlack;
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
  c.Brush.Style = bsSolid;
}

void TFicheAdministrationUtilisateurs::Reconstruire() {
  ConstruireListesAdministration();
  for (int i = 0; i < 3; ++i) {
    Listes[i]->ActualiserListe(static_cast<int>(ListesAdministration()[static_cast<size_t>(i)].size()), 0, 0);
    Listes[i]->Invalidate();
  }
}

void TFicheAdministrationUtilisateurs::Selectionner(int aTag, const TypeLigneAdministration &aLigne) {
  LigneSelectionnee = aLigne;
  for (int i = 0; i < 3; ++i)
    if (i + 1 != aTag) {
      Listes[i]->ViderSelection();
      Listes[i]->Invalidate();
    }
  PanneauDroits->DefinirListe(aTag == 0 ? 1 : aTag);
  ListeCategories->ActualiserListe(static_cast<int>(PanneauDroits->CategoriesOffertes().size()), 0, 0);
  ListeCategories->Invalidate();
  PanneauDroits->Selectionner(aLigne.Groupe, aLigne.TypeLigne == 1,
                              aLigne.TypeLigne == 1 ? CodeUtilisateurAdmin(aLigne.Enregistrement) : std::string());
}

void TFicheAdministrationUtilisateurs::SelectionListe(TKalStringList *aListe) {
  const TypeLigneAdministration *l = aListe->GetNombreSelectionnes() > 0
                                         ? Ligne(aListe, aListe->GetLigneSelectionnee(1) + aListe->FixedRows() - 1)
                                         : nullptr;
  Selectionner(TagDe(aListe), l ? *l : TypeLigneAdministration{0, 0, 0, 0, 0, 0});
}

void TFicheAdministrationUtilisateurs::EditerCode(TKalCustomList *s, int row, TypeToucheDeValidation &t, bool &cont) {
  const TypeLigneAdministration *l = Ligne(s, row);
  cont = false;
  if (!l) return;
  int32_t utilisateur = l->Enregistrement;
  bool nouveau = false;
  if (l->TypeLigne == 0) {
    // A code typed on a group row creates a user in that group.
    utilisateur = CreerUtilisateurDansGroupe(l->Groupe);
    Reconstruire();
    if (utilisateur == 0) return;
    nouveau = true;
  } else if (std::string refus = RefusEditionCode(utilisateur); !refus.empty()) {
    Information(refus);
    return;
  }
  std::string code = CodeUtilisateurAdmin(utilisateur);
  BtnFermer->Cancel = false;
  for (;;) {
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
    if (r.ok || !r.garderSaisie) {
      cont = r.ok;
      break;
    }
  }
  BtnFermer->Cancel = true;
  Reconstruire();
}

void TFicheAdministrationUtilisateurs::EditerNom(TKalCustomList *s, int row, TypeToucheDeValidation &t, bool &cont) {
  const TypeLigneAdministration *l = Ligne(s, row);
  cont = false;
  if (!l) return;
  const bool groupe = l->TypeLigne == 0;
  const int32_t n = l->Enregistrement;
  if (std::string refus = groupe ? RefusEditionNomGroupe(n) : RefusEditionNom(n); !refus.empty()) {
    Information(refus);
    return;
  }
  std::string nom = groupe ? NomGroupeAdmin(n) : NomUtilisateurAdmin(n);
  BtnFermer->Cancel = false;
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
    mdp.clear();
  }
  BtnFermer->Cancel = true;
  Reconstruire();
}

void TFicheAdministrationUtilisateurs::CreerGroupe(int aListe) {
  if (TestSaisieEnCours()) {
    DemanderFinSaisie(false);
    return;
  }
  for (TButton *b : BoutonsCreer) b->SetEnabled(false);
  SetEnabled(false);
  const int32_t groupe = CreerGroupeAdmin(aListe);
  SetEnabled(true);
  Reconstruire();
  if (groupe != 0) {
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
        for (size_t j = 0; nomme && j < apres.size(); ++j)
          if (apres[j].TypeLigne == 0 && NomGroupeAdmin(apres[j].Enregistrement) == Trim(nom).substr(0, 32)) {
            liste->SelectionnerUnique({ColNom, static_cast<int>(j) + liste->FixedRows()});
            Selectionner(tag, apres[j]);
          }
        break;
      }
  }
  for (TButton *b : BoutonsCreer) b->SetEnabled(true);
}

void TFicheAdministrationUtilisateurs::Deposer(int aListeCible, int32_t aGroupeCible) {
  if (LigneSelectionnee.Enregistrement == 0) return;
  const TDepot d = DeposerLigne(LigneSelectionnee, aListeCible, aGroupeCible);
  if (d.genre == TDepot::Refus) Information(d.message);
  if (d.genre == TDepot::Question && Question(d.message)) {
    SetEnabled(false);
    ExecuterDepot(d);
    SetEnabled(true);
  }
  Reconstruire();
}

void OuvrirAdministrationUtilisateurs(bool aSansMotDePasse) {
  const int position = TableUtilisateurs ? TableUtilisateurs->Position() : -1;
  if (aSansMotDePasse || DemanderConnexion(TraduireCle("EcnAdminConnectionAdministrateur"), "SPR", "", true) != 0) {
    TFicheAdministrationUtilisateurs f(&Application());
    f.ShowModal();
  }
  if (TableUtilisateurs) TableUtilisateurs->Restaurer(position);
}

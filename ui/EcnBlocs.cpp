/*
 * Places the blocks of courses on a day grid and paints them. A TBloc gathers course numbers,
 * derives its start, length and alternation from the day's data, and moves its TBlocShape over the
 * matching cells; the shape then paints from the block when asked. Answers that depend on the
 * screen, such as colours, lateness or modes, come through the optional callbacks in
 * ProceduresJourneeCours, tested before use. The selected course and the open details screen are
 * shared state that changes colours and frames, so the blocks need repainting when either changes.
 */
#include "ui/EcnBlocs.h"

#include <algorithm>

#include "ui/DetailsCours.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/Grille.h"
#include "ui/TextesUi.h"
#include "ui/VclCouleurs.h"

VESTRAL_CLASSE_IMPL(TBlocShape, TGraphicControl)

uint32_t CoursSelectionneBlocs = 0;

namespace EcnBlocs_detail {
int32_t PlacesParSemaine() {
  // With no callback the limit is 1 << 30 places, so no real block is taken to lie beyond the
  // week.
  const auto& p = ProceduresJourneeCours;
  return p.PlacesParSemaine ? p.PlacesParSemaine() : 1 << 30;
}
bool GrilleActive() {
  const auto& p = ProceduresJourneeCours;
  return p.GrilleAbsencesActive && p.GrilleAbsencesActive();
}
uint8_t GenreSaisie() {
  const auto& p = ProceduresJourneeCours;
  return p.GenreSaisieGrille ? p.GenreSaisieGrille() : 0;
}
bool Neutre(TColor c) { return c == GrisPlaceBlocs || c == CouleurFondBlocs; }
}  // namespace EcnBlocs_detail
using namespace EcnBlocs_detail;

// ---- block ----

TBloc::TBloc(TCustomGrille* aGrille, TCustomGrille* aGrilleParent, uint8_t aGenre, TKalJourneeCours* aJour) {
  (void)aGrille;
  // The day is kept even without a shape: the block reads its courses through it.
  Jour = aJour;
  // Without a parent grid the block is data only: it has no shape, and the later positioning
  // returns at once.
  if (!aGrilleParent) return;
  Grille = aGrilleParent;
  Forme = new TBlocShape(nullptr, aGenre, this);
  Forme->SetColor(clBtnFace);
  Forme->SetParent(aGrilleParent->Surface());
  Forme->OnClick = [g = aGrilleParent](TObject*) {
    if (g->OnClick) g->OnClick(g);
  };
}

TBloc::~TBloc() {
  // The shape was created with no owner, so the block has to delete it itself.
  if (Forme) {
    Forme->Hide();
    delete Forme;
  }
}

void TBloc::AffecterCours(const std::vector<uint32_t>& aCours) {
  // Insertion at the lower bound keeps Cours sorted and free of duplicates: adding 7, 3, 7 gives
  // 3, 7. Earlier courses stay, so successive calls add up.
  for (uint32_t c : aCours) {
    auto it = std::lower_bound(Cours.begin(), Cours.end(), c);
    if (it == Cours.end() || *it != c) Cours.insert(it, c);
  }
  bool premier = true;
  int32_t fin = 0;
  for (uint32_t c : Cours) {
    const TypeCoursJournee* d = Jour ? Jour->DonneesCours(c) : nullptr;
    if (!d) continue;
    const int32_t f = d->Place + d->Duree;
    if (premier) {
      Alternance = d->Alternance;
      Debut = d->Place;
      fin = f;
      premier = false;
      continue;
    }
    Debut = std::min(Debut, d->Place);
    // The block runs to the furthest end: a course at place 4 for 2 and one at 5 for 3 give ends 6
    // and 8, so Debut is 4 and Longueur 4. An end at or past the week's limit gives way to the
    // next course's end, even a smaller one.
    if (f > fin || fin >= PlacesParSemaine()) fin = f;
    if (d->Alternance != Alternance) Alternance = 2;
  }
  Longueur = premier ? 0 : fin - Debut;
  // With no course data found, length 0 and alternation 3 both make PositionnerForme leave the
  // shape where it is.
  if (premier) Alternance = 3;
  if (Forme) {
    Forme->Debut = Debut;
    Forme->Longueur = Longueur;
    Forme->Alternance = Alternance;
    Forme->Cursor = crDefault;
  }
  PositionnerForme();
}

void TBloc::AffecterDebut(int32_t n) {
  if (n == Debut) return;
  Debut = n;
  if (Forme) Forme->Debut = n;
  PositionnerForme();
}

void TBloc::AffecterLongueur(int32_t n) {
  if (n == Longueur) return;
  Longueur = n;
  if (Forme) Forme->Longueur = n;
  PositionnerForme();
}

void TBloc::AfficherForme(bool aVisible) {
  if (Forme && Forme->Visible() != aVisible) Forme->SetVisible(aVisible);
}

uint8_t TBloc::AnalyserAlternances() const {
  // One course answers with the block's own alternation. With several, a single course of
  // alternation 2 decides for 2; otherwise the answer is 3, as for an empty block.
  if (Cours.size() == 1) return Alternance;
  for (uint32_t c : Cours) {
    const TypeCoursJournee* d = Jour ? Jour->DonneesCours(c) : nullptr;
    if (d && d->Alternance == 2) return 2;
  }
  return 3;
}

void TBloc::PositionnerForme() {
  if (!Forme || !Grille || Grille->Destroying() || !Jour) return;
  if (Debut >= PlacesParSemaine() || Longueur == 0 || Alternance == 3) return;
  // The shape is hidden while its bounds change and then gets its previous visibility back, so
  // moving a block does not reveal one that AfficherForme hid.
  const bool visible = Forme->Visible();
  Forme->Hide();
  const int colonne = Jour->Index();
  const int32_t n = std::max(1, Jour->NombrePlaces());
  int ligne = Debut - Jour->PremierePlace();
  // A start outside the day goes to row n, one past the last: with first place 20 and 10 places,
  // place 23 gives row 3 and place 35 gives row 10.
  ligne = ligne >= 0 && ligne < n ? ligne % n : n;
  const TRect r = Grille->RectangleZoneCellules(Point(colonne, ligne), Point(colonne, ligne + Longueur - 1));
  Forme->SetBounds(r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 4);
  Forme->SetVisible(visible);
}

// ---- shape ----

TBlocShape::TBlocShape(TComponent* AOwner, uint8_t aGenre, TBloc* aBloc)
    : TGraphicControl(AOwner), GenreBloc(aGenre), Bloc(aBloc) {
  Font().Name = "Arial";
  Font().Style = fsBold;
  SetParentFont(false);
  // Shapes start hidden, and positioning only restores the earlier visibility, so showing one
  // takes a separate call such as AfficherForme.
  visible_ = false;
}

TBlocShape::~TBlocShape() { MarquerDestruction(); }

TColor TBlocShape::CouleurPlace(int32_t aPlace) const {
  const auto& p = ProceduresJourneeCours;
  if ((GenreBloc == 0 || GenreBloc == 6) && p.CouleurPlace) return p.CouleurPlace(GenreBloc, aPlace);
  // Kind 5 takes its place colours from the callback when VueProfesseurActive answers true.
  // Otherwise it is grey, unless the details screen is open, when the first course's subject
  // colour is used.
  if (GenreBloc == 5) {
    if (p.VueProfesseurActive && p.VueProfesseurActive() && p.CouleurPlace) return p.CouleurPlace(5, aPlace);
    if (!DetailsCoursOuvert()) return GrisPlaceBlocs;
    const TypeCoursJournee* d = Bloc && Bloc->Jour && !Bloc->Cours.empty() ? Bloc->Jour->DonneesCours(Bloc->Cours[0])
                                                                            : nullptr;
    if (d) return d->CouleurMatiere;
  }
  return GrisPlaceBlocs;
}

bool TBlocShape::EstCoursSelectionne(uint32_t aCours) const {
  return GenreBloc == 5 && aCours != 0 && aCours == CoursSelectionneBlocs;
}

void TBlocShape::Paint() {
  TCanvas& C = Canvas();
  const TCustomGrille* g = Bloc ? Bloc->Grille : nullptr;
  const int lc = g ? g->LargeurCellule() : Width();
  const int hc = g ? g->HauteurCellule() : Height();
  // The frame thickness follows the smaller cell side, from 2 to 4: 20 pixels give 2, 25 give 3,
  // and 60 give 8, cut to 4.
  Epaisseur = std::clamp(std::min(lc, hc) / 7, 2, 4);
  TRect R = Rect(0, 0, Width(), Height());
  const auto& p = ProceduresJourneeCours;
  const int e = p.ModePlacesHeure ? p.ModePlacesHeure() : 2;
  // Ordinary cells give a negative height: e = 2 and hc = 20 give (5 - 40) / 3 = -11. Tiny cells
  // round to 0, as with e = 2 and hc = 3, and nothing is painted.
  const int hauteur = e < 2 ? (5 - e * hc * 2) / 3 : (5 - e * hc) / 3;
  if (hauteur == 0) return;
  C.Font = Font();
  C.Font.Height = hauteur;
  C.Font.SetSize(std::clamp(C.Font.Size(), 7, 8));
  switch (GenreBloc) {
    case 3:
      PeindreCadreSelection(C, R);
      break;
    case 4:
      PeindreCadreDepot(C, R);
      break;
    case 0:
    case 5:
    case 6:
      if (Bloc && !Bloc->Cours.empty()) PeindreCours(C, Bloc->Cours[0], R);
      break;
    default:
      break;
  }
}

void TBlocShape::PeindreCadreSelection(TCanvas& C, TRect R) {
  if (SansCadre) return;
  InflateRect(R, -(Epaisseur / 2 + 1), -(Epaisseur / 2 + 1));
  C.Frame3D(R, static_cast<TColor>(0x00BF00), static_cast<TColor>(0x00BF00), Epaisseur);
  C.Frame3D(R, clWhite, clWhite, 1);
}

void TBlocShape::PeindreCadreDepot(TCanvas& C, TRect R) {
  const TBrush brosse = C.Brush;
  const TPen plume = C.Pen;
  const int m = 2 * (Epaisseur / 2) + 1;
  InflateRect(R, -m, -m);
  C.Brush.Color = clAqua;
  C.Brush.Style = bsSolid;
  const int E = Epaisseur;
  C.FillRect(Rect(R.Left + 2 * E, R.Top, R.Right - 2 * E, R.Top + E));
  C.FillRect(Rect(R.Left + 2 * E, R.Bottom - E, R.Right - 2 * E, R.Bottom));
  C.FillRect(Rect(R.Left, R.Top + 2 * E, R.Left + E, R.Bottom - 2 * E));
  C.FillRect(Rect(R.Right - E, R.Top + 2 * E, R.Right, R.Bottom - 2 * E));
  InflateRect(R, -(E / 2), -(E / 2));
  for (TPoint q : {Point(R.Left, R.Top), Point(R.Right - 1, R.Top), Point(R.Left, R.Bottom - 1),
                   Point(R.Right - 1, R.Bottom - 1)})
    C.SetPixel(q.X, q.Y, clBlue);
  C.Pen.Width = 1;
  DessinerHachures(C, R, 4, clBlue, clBlue);
  C.Brush = brosse;
  C.Pen = plume;
}

void TBlocShape::PeindreCours(TCanvas& C, uint32_t aCours, const TRect& R) {
  TKalJourneeCours* jour = Bloc ? Bloc->Jour : nullptr;
  const TypeCoursJournee* d = jour ? jour->DonneesCours(aCours) : nullptr;
  if (!d) return;
  const TBrush brosse = C.Brush;
  const TPen plume = C.Pen;
  const TColor police = C.Font.Color;
  const auto& p = ProceduresJourneeCours;
  TCustomGrille* grille = Bloc->Grille;
  const int n = d->Duree;
  const bool selectionne = EstCoursSelectionne(aCours);
  const bool details = DetailsCoursOuvert();
  // The selected course stands out in the highlight colour while no details screen shows it.
  const bool surligne = selectionne && !details;
  // A selected course gets a wider margin to clear its frame: thickness 3 gives 1 normally and 4
  // when selected.
  const int marge = Epaisseur / 2 + (selectionne ? Epaisseur : 0);
  if (n == 0) return;
  const int hLigne = C.TextHeight("Ag");
  TRect bandeau{};
  if (d->AvecEtat) bandeau = Rect(R.Left + marge, R.Top + marge, R.Right - marge, R.Top + marge + hLigne);
  const int hc = grille ? std::max(1, grille->HauteurCellule()) : std::max(1, R.Height() / std::max(1, n));
  // One-place courses get 2 bands and others at least 3, to leave slots for the texts; a band
  // without height ends the loop below.
  const int bandes = n == 1 ? std::max(n, 2) : std::max(n, 3);
  const uint8_t modeTexte = grille ? GrilleModeTexte(grille) : 0;
  const bool grilleAbs = GenreBloc == 0 && GrilleActive();
  const uint8_t saisie = GenreSaisie();
  const int eleves = p.NombreElevesChoisis ? p.NombreElevesChoisis() : 1;
  const int colonne = jour->Index();
  auto bande = [&](int i) {
    if (n == 2) {
      const int moitie = R.Height() / 2;
      return i == 1 ? Rect(R.Left, R.Top, R.Right, R.Top + moitie)
                    : i == 2 ? Rect(R.Left, R.Top + moitie, R.Right, R.Bottom)
                             : Rect(R.Left, R.Bottom, R.Right, R.Bottom);
    }
    return Rect(R.Left, R.Top + (i - 1) * hc, R.Right, std::min(R.Bottom, R.Top + i * hc));
  };
  auto ecrire = [&](const TRect& B, const std::string& texte, TColor fond, bool sujet) {
    if (texte.empty() || B.Height() <= 0) return;
    if (grilleAbs && saisie != 0 && !Neutre(fond) && fond != clHighlight)
      HachurerCase(C, B, 10, CouleurFondBlocs, colonne, 0, grille);
    C.Font.Color = Neutre(fond) || fond == clHighlight ? clBlack : CouleurTexteSurFond(fond);
    if (GenreBloc == 5) C.Font.Color = surligne ? clWhite : clBlack;
    TRect t = B;
    InflateRect(t, -marge, 0);
    unsigned drapeaux = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (sujet) {
      TailleTexteAjuste(C, t, texte, false);
      // The state banner is painted later over the top of the block, so the subject moves to the
      // bottom of its rectangle.
      if (d->AvecEtat) {
        t = B;
        InflateRect(t, -marge, 0);
        t.Top += 4;
        drapeaux = DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX;
      }
    }
    C.SetBkMode(TRANSPARENT);
    C.DrawText(texte, t, drapeaux);
  };
  std::string professeurs = d->Professeurs;
  if (modeTexte == 0 && d->Alternance == 2 && !d->SecondTexte.empty()) professeurs += "-" + d->SecondTexte;
  for (int i = 1; i <= bandes; ++i) {
    TRect B = bande(i);
    if (B.Top >= R.Bottom || B.Height() <= 0) break;
    const int32_t place = d->Place + i - 1;
    // A band past the course's end takes its last place's colour: a one-place course at 10 colours
    // band 2 as place 10.
    const TColor fond = i <= n ? CouleurPlace(place) : CouleurPlace(d->Place + n - 1);
    if (GenreBloc == 0 || GenreBloc == 6) {
      const bool mixte = GenreBloc == 0 && eleves >= 2 && p.PlaceMixteGrille && p.PlaceMixteGrille(place);
      // The stripes cover the whole block, texts of earlier bands included; a later band that is
      // not mixed repaints its own strip.
      if (mixte) {
        // Mixed states of several pupils: the whole block striped red.
        C.Brush.Color = clRed;
        C.FillRect(R);
        DessinerHachures(C, R, 4, CouleurTexteSurFond(clRed), CouleurTexteSurFond(clRed));
        continue;
      }
      C.Brush.Color = fond;
      C.Brush.Style = bsSolid;
      C.FillRect(B);
      const bool retard = p.RetardALaPlace && i <= n && p.RetardALaPlace(GenreBloc, place);
      const bool exclusion = p.ExclusionALaPlace && i <= n && p.ExclusionALaPlace(GenreBloc, place);
      // Lateness and exclusion marks replace the band's text, hence the continue at the end of
      // this branch.
      if (retard || exclusion) {
        if (retard) {
          C.Brush.Color = GrisPlaceBlocs;
          C.FillRect(B);
          DessinerRetard(C, B, grilleAbs && saisie == 1, place, colonne, fond, grille);
        }
        if (exclusion) {
          if (fond == GrisPlaceBlocs) {
            C.Brush.Color = GrisPlaceBlocs;
            C.FillRect(B);
          }
          if (grilleAbs && saisie != 0 && !Neutre(fond) && !retard)
            HachurerCase(C, B, 10, CouleurFondBlocs, colonne, place, grille);
          DessinerExclusion(C, B, grilleAbs && saisie == 2, place, colonne, CouleurCourante(), grille);
        }
        continue;
      }
      // The text slots are hatched inside ecrire, under their text, so the last branch handles the
      // bands beyond those slots.
      if (i == 1) ecrire(B, d->Matiere, fond, true);
      else if (i == 2) ecrire(B, professeurs, fond, false);
      else if (i == 3 && modeTexte == 0) ecrire(B, d->Commentaire, fond, false);
      else if (grilleAbs && saisie != 0 && !Neutre(fond))
        HachurerCase(C, B, 10, CouleurFondBlocs, colonne, place, grille);
    } else {
      const TColor f = surligne ? clHighlight : fond;
      C.Brush.Color = f;
      C.Brush.Style = bsSolid;
      C.FillRect(B);
      std::string groupe = d->Groupe;
      if (d->Alternance == 2 && !d->SecondTexte.empty()) groupe += "-" + d->SecondTexte;
      switch (modeTexte) {
        case 0:
          if (i == 1) ecrire(B, d->Matiere, f, true);
          if (i == 2) ecrire(B, groupe, f, false);
          if (i == 3) ecrire(B, d->Commentaire, f, false);
          break;
        case 1:
          // This text spans the whole of R, so it waits for the fills under it. With n = 2 there
          // are 3 bands, but the third is empty and ends the loop, so band 2 is the last chance to
          // write.
          if (i == bandes - 1) ecrire(R, d->Matiere, f, true);
          break;
        case 2:
          if (i == bandes - 1) ecrire(R, d->Groupe, f, false);
          break;
        case 3:
          if (i == 1) ecrire(B, d->Matiere, f, true);
          if (i == 2) ecrire(B, d->Groupe, f, false);
          break;
        default:
          break;
      }
    }
  }
  if (GenreBloc == 5 && d->ElementsJoints) DessinerImagesInfo(C, R);
  if (d->AvecEtat && !bandeau.Vide()) {
    C.Brush.Color = clWhite;
    C.Brush.Style = bsSolid;
    C.FillRect(bandeau);
    C.Font.Color = d->Etat == 2 || d->Etat == 3 ? clBlue : clRed;
    C.SetBkMode(TRANSPARENT);
    TRect t = bandeau;
    C.DrawText(d->LibelleEtat, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (GenreBloc == 5 && d->Remarque && !details) DessinerImageRemarque(C, R);
  TRect cadre = R;
  if (selectionne) {
    if (details)
      C.Frame3D(cadre, clHighlight, clHighlight, 3);
    else
      C.Frame3D(cadre, static_cast<TColor>(0xFF6699), static_cast<TColor>(0xFF6699), 2);
  } else {
    const bool unEleve = (GenreBloc == 0 && eleves == 1) || GenreBloc == 6;
    if (unEleve && p.DispenseEnSemaine && p.DispenseEnSemaine(aCours, SemaineAffichee)) {
      const TColor f = CouleurPlace(d->Place);
      TColor teinte = clWhite;
      // Neutral colours keep white; others get a tint of the place colour, lightened at luminosity
      // 100 or less and darkened above.
      if (!Neutre(f)) {
        const TSL t = CouleurVersTSL(f);
        teinte = t.Luminosite <= 100 ? EclaircirCouleur(f, 100) : AssombrirCouleur(f, 90);
      }
      // The whole font is saved here, since the restore at the end of the method covers the colour
      // alone.
      const TFont ancienne = C.Font;
      C.Font.Style = fsBold;
      C.Font.SetSize(10);
      C.Font.Color = teinte;
      C.SetBkMode(TRANSPARENT);
      const std::string texte = TexteUi("EcnBlocsDispense", "Dispense");
      DessinerTexteIncline(C, texte, R.Width() / 2 - C.TextWidth(texte) / 2, R.Height() / 2, 30);
      C.Font = ancienne;
    }
    C.Frame3D(cadre, clWhite, clBlack, 1);
  }
  if (d->MarqueSemaine && !details) {
    C.Brush.Color = static_cast<TColor>(0xFF6699);
    C.Pen.Color = clBlack;
    C.Pen.Width = 1;
    C.Polygon({Point(R.Right - 1, R.Bottom - 11), Point(R.Right - 1, R.Bottom - 1), Point(R.Right - 16, R.Bottom - 1)});
  }
  if (GenreBloc == 0 && p.MarqueSanctionJour && colonne >= 0) {
    // A nonzero mark draws the red line through the day's blocks of kind 0. Marks 1 and 4 add a
    // triangle at the top of the block that starts the day, 3 and 4 one at the bottom of the block
    // that ends it.
    const uint8_t marque = p.MarqueSanctionJour(colonne);
    const int mid = R.Width() / 2;
    if (marque != 0) {
      C.Pen.Color = clRed;
      C.Pen.Width = 2;
      C.MoveTo(mid, R.Top);
      C.LineTo(mid, R.Bottom);
    }
    C.Pen.Width = 1;
    C.Pen.Color = clRed;
    C.Brush.Color = clRed;
    const int32_t premiere = jour->PremierePlace();
    if ((marque == 1 || marque == 4) && d->Place == premiere)
      C.Polygon({Point(mid - 15, R.Top), Point(mid + 15, R.Top), Point(mid, R.Top + 15)});
    // The course must finish where the day does: first place 20 with 10 places matches a course at
    // 28 lasting 2.
    if ((marque == 3 || marque == 4) && d->Place + d->Duree == premiere + jour->NombrePlaces())
      C.Polygon({Point(mid - 15, R.Bottom - 1), Point(mid + 15, R.Bottom - 1), Point(mid, R.Bottom - 16)});
  }
  // Brush, pen and text colour go back to their values on entry, so this block's colours do not
  // carry over to the next painting.
  C.Brush = brosse;
  C.Pen = plume;
  C.Font.Color = police;
}

/*
 * Turns the courses of each day of a grid into blocks, and paints the marks laid over cells. A
 * change of pupil, teacher, mode or place range makes the day rebuild: it collects record numbers
 * through the ProceduresJourneeCours callbacks, files the accepted courses by place, then cuts the
 * places into runs linked by shared courses, one TBloc per run. The Grille functions find the days
 * through a component owned by the grid and apply changes to one day or to all. SemaineAffichee is
 * read during a rebuild, so changing it has no effect on a day until the next one.
 */
#include "ui/EcnKalJourEleve.h"

#include <algorithm>
#include <cmath>

#include "ui/DetailsCours.h"
#include "ui/EcnBlocs.h"
#include "ui/Ressources.h"
#include "ui/TextesUi.h"
#include "ui/VclCouleurs.h"

// Most callbacks are optional and tested before use, an absent filter letting courses through.
// Without LireCours, however, no course can be added.
TypeProceduresJourneeCours ProceduresJourneeCours;
uint32_t SemaineAffichee = 0;
// Raised by AjouterCours when it refuses a course for a place already taken. A rebuild does not
// lower it.
bool ConflitPlaces = false;

namespace EcnKalJourEleve_detail {
// The days of a grid, owned by the grid (freed before its cell surface).
class TJoursGrille : public TComponent {
 public:
  explicit TJoursGrille(TComponent* AOwner) : TComponent(AOwner) {}
  ~TJoursGrille() override {
    for (TKalJourneeCours* j : Jours) delete j;
  }
  std::vector<TKalJourneeCours*> Jours;
  // Counted from 1: day 1 starts at place 0.
  double PremierJour = 1;
  uint8_t ModeTexte = 0;
};

// Creates the holder on first use, so even a read such as GrilleNombreJours adds a component to a
// grid that had none. Returns null just for a null grid.
TJoursGrille* JoursDe(TCustomGrille* g) {
  if (!g) return nullptr;
  for (TComponent* c : g->Components())
    if (auto* j = dynamic_cast<TJoursGrille*>(c)) return j;
  return new TJoursGrille(g);
}

bool Contient(const std::vector<uint32_t>& v, uint32_t x) { return std::binary_search(v.begin(), v.end(), x); }
// Keeps the vector sorted and free of duplicates, which the binary search in Contient relies on:
// adding 5 to {3, 9} gives {3, 5, 9}, and adding it again changes nothing.
void Ajouter(std::vector<uint32_t>& v, uint32_t x) {
  auto it = std::lower_bound(v.begin(), v.end(), x);
  if (it == v.end() || *it != x) v.insert(it, x);
}
}  // namespace EcnKalJourEleve_detail
using namespace EcnKalJourEleve_detail;

// ---- day ----

TKalJourneeCours::TKalJourneeCours() = default;

TKalJourneeCours::~TKalJourneeCours() { LibererBlocs(); }

// The day owns its blocks, and the list counts from 1. Emptying it afterwards leaves no pointer to
// a deleted block.
void TKalJourneeCours::LibererBlocs() {
  for (int32_t i = 1; i <= blocs_.Nombre(); ++i) delete blocs_.Element(i);
  blocs_.Vider();
}

// Like the setters below that rebuild, does nothing for an equal value; to refresh a day whose
// courses have changed, call Reconstruire.
void TKalJourneeCours::AffecterPremierePlace(int32_t n) {
  if (n == premierePlace_) return;
  premierePlace_ = n;
  Reconstruire();
}
void TKalJourneeCours::AffecterPlacesParJour(int32_t n) {
  if (n == placesParJour_) return;
  placesParJour_ = n;
  Reconstruire();
}
void TKalJourneeCours::AffecterEleve(uint32_t aEleve) {
  if (aEleve == eleve_) return;
  eleve_ = aEleve;
  Reconstruire();
}
void TKalJourneeCours::AffecterProfesseur(uint32_t aProfesseur) {
  if (aProfesseur == professeur_) return;
  professeur_ = aProfesseur;
  Reconstruire();
}
// Modes 0 and 1 keep one alternation plus the courses of both; 2 takes every course. A request for
// 3 is ignored and the current mode stays.
void TKalJourneeCours::AffecterModeAlternance(uint8_t aMode) {
  if (aMode == 3 || aMode == modeAlternance_) return;
  modeAlternance_ = aMode;
  Reconstruire();
}
// Resizes and empties the tables by place without rebuilding, so another setter or Reconstruire
// must follow to fill them. A negative count becomes 0.
void TKalJourneeCours::AffecterNombrePlaces(int32_t n) {
  if (n == nombrePlaces_) return;
  nombrePlaces_ = std::max(0, n);
  coursParPlace_.assign(static_cast<size_t>(nombrePlaces_), {});
  coursAlternance_[0].assign(static_cast<size_t>(nombrePlaces_), 0);
  coursAlternance_[1].assign(static_cast<size_t>(nombrePlaces_), 0);
}

// Column of this day in its grid, or -1 when it has no grid or is not in the grid's list yet.
int32_t TKalJourneeCours::Index() const {
  if (!Grille) return -1;
  auto& j = GrilleJours(Grille);
  auto it = std::find(j.begin(), j.end(), this);
  return it == j.end() ? -1 : static_cast<int32_t>(it - j.begin());
}

// The pointer leads into cours_, so it is valid only until a course is added or the day is
// rebuilt.
const TypeCoursJournee* TKalJourneeCours::DonneesCours(uint32_t aCours) const {
  for (const Cours& c : cours_)
    if (c.Numero == aCours) return &c.D;
  return nullptr;
}

// A pupil takes precedence when both a pupil and a teacher are set.
uint8_t TKalJourneeCours::GenreJour() const {
  if (eleve_ == 0 && professeur_ != 0) return 5;
  if (eleve_ != 0) {
    const auto& p = ProceduresJourneeCours;
    return p.GrilleAbsencesActive && p.GrilleAbsencesActive() ? 0 : 6;
  }
  return 1;
}

// Starts from nothing each time: shapes are hidden, then blocks, place tables and course data are
// dropped before anything is read. With no pupil or teacher the day stays empty and its column is
// just repainted.
void TKalJourneeCours::Reconstruire() {
  for (int32_t i = 1; i <= blocs_.Nombre(); ++i)
    if (TBloc* b = blocs_.Element(i)) b->AfficherForme(false);
  for (auto& s : coursParPlace_) s.clear();
  for (auto& a : coursAlternance_) std::fill(a.begin(), a.end(), 0);
  LibererBlocs();
  cours_.clear();
  auto invalider = [this] {
    const int32_t i = Index();
    if (Grille && i >= 0) Grille->GrilleInvaliderZone(Point(i, 0), Point(i, std::max(0, nombrePlaces_ - 1)));
  };
  const bool source = eleve_ != 0 || professeur_ != 0;
  // The zero test also protects AjouterCours, which divides by placesParJour_.
  if (!source || placesParJour_ == 0) {
    invalider();
    return;
  }
  const auto& p = ProceduresJourneeCours;
  if (p.AllerSource && !p.AllerSource(eleve_, professeur_)) return;
  std::vector<uint32_t> collectes;
  if (p.CollecterCours) p.CollecterCours(eleve_, professeur_, SemaineAffichee, collectes);
  for (uint32_t c : collectes) AjouterCours(c);
  // Runs are split by alternation only in mode 2, where courses of both alternations can meet in
  // one run.
  ConstruireBlocs(premierePlace_, nombrePlaces_, modeAlternance_, modeAlternance_ == 2);
  if (p.AllerSource) p.AllerSource(eleve_, professeur_);
  // Shapes appear once the list is final, when ConstruireBlocs has removed its spare working
  // block.
  for (int32_t i = 1; i <= blocs_.Nombre(); ++i)
    if (TBloc* b = blocs_.Element(i)) b->AfficherForme(true);
  invalider();
}

// Files one course under each of its places, or drops it. Its starting place must be inside the
// displayed range, so a course that begins earlier is left out even if it runs into that range.
void TKalJourneeCours::AjouterCours(uint32_t aCours) {
  const auto& p = ProceduresJourneeCours;
  TypeCoursJournee d;
  if (!p.LireCours || !p.LireCours(aCours, SemaineAffichee, d)) return;
  if (d.Place < premierePlace_ || d.Place >= premierePlace_ + nombrePlaces_) return;
  if (p.DemiJourneeOuverte && !p.DemiJourneeOuverte(d.Place)) return;
  if (p.CoursDansSemaine && !p.CoursDansSemaine(aCours, SemaineAffichee)) return;
  for (const Cours& c : cours_)
    if (c.Numero == aCours) return;
  // Indexes of the course's places in the day (modulo the places of a day).
  std::vector<int32_t> places;
  // With 10 places a day, 8 of them shown from place 20, a course at 23 lasting 2 gets indexes 3
  // and 4; one at 27 lasting 2 gets 7, and 8 is discarded.
  for (int32_t k = 0; k < std::max(0, d.Duree); ++k) {
    const int32_t r = (d.Place + k) % placesParJour_ - premierePlace_ % placesParJour_;
    if (r >= 0 && r < nombrePlaces_) places.push_back(r);
  }
  // For a teacher alone or a single chosen pupil, a place holds one course at most, and the first
  // one collected keeps it.
  const bool unique = (eleve_ == 0 && professeur_ != 0) ||
                      (p.NombreElevesChoisis && p.NombreElevesChoisis() == 1);
  if (unique) {
    // All places are checked before any is written, so a refused course leaves no trace in the
    // tables.
    for (int32_t r : places)
      if (coursParPlace_[r].size() == 1) {
        ConflitPlaces = true;
        return;
      }
  }
  for (int32_t r : places) {
    Ajouter(coursParPlace_[r], aCours);
    // A course of alternation 2 fills both tables. Values above 2 are recorded in coursParPlace_
    // alone.
    if (d.Alternance == 2) {
      coursAlternance_[0][r] = aCours;
      coursAlternance_[1][r] = aCours;
    } else if (d.Alternance < 2) {
      coursAlternance_[d.Alternance][r] = aCours;
    }
  }
  cours_.push_back({aCours, d});
}

// Modes above 1 count every course without looking it up. In modes 0 and 1, a course this day does
// not know is not counted.
bool TKalJourneeCours::CompteCours(uint32_t aCours, int aMode) const {
  if (aMode > 1) return true;
  const TypeCoursJournee* d = DonneesCours(aCours);
  return d && (d->Alternance == aMode || d->Alternance == 2);
}

// Finds the run around place r: s is its first place, fin the one after its last, U its courses.
// Neighbours join when they share a course with U, which grows on the way. If places 2, 3 and 4
// hold {A}, {A, B} and {B}, starting at 2 gives s = 2, fin = 5 and U = {A, B}, though A and B meet
// only at 3.
void TKalJourneeCours::Course(int32_t r, int aMode, int32_t& s, int32_t& fin, std::vector<uint32_t>& U) const {
  U.clear();
  auto semaine = [&](int32_t q, std::vector<uint32_t>& dans) {
    for (uint32_t c : coursParPlace_[q])
      if (CompteCours(c, aMode)) Ajouter(dans, c);
  };
  auto tient = [&](int32_t q) {
    for (uint32_t c : coursParPlace_[q])
      if (CompteCours(c, aMode) && Contient(U, c)) return true;
    return false;
  };
  const int32_t ppj = std::max(1, placesParJour_);
  semaine(r, U);
  // A run stays inside its day: place r - 1 must not be the last place of a day.
  while (!U.empty() && r > 0 && (r - 1 + premierePlace_) % ppj != ppj - 1 && tient(r - 1)) {
    --r;
    semaine(r, U);
  }
  s = r;
  fin = s + 1;
  if (U.empty()) return;
  // Restarts just after s with the U widened by the backward walk; places seen twice add no
  // duplicates. fin stops at a multiple of ppj, the first place of the next day.
  while (fin < nombrePlaces_ && (fin + premierePlace_) % ppj != 0 && tient(fin)) {
    semaine(fin, U);
    ++fin;
  }
}

// Cuts aNombre places from the absolute place aPremiere into blocks. One working block, already in
// the list, is filled with each run; when the run is kept the block stays and a new one takes
// over, so one unused block is left at the end.
void TKalJourneeCours::ConstruireBlocs(int32_t aPremiere, int32_t aNombre, int aMode, bool aScinder) {
  int32_t p = aPremiere - premierePlace_;
  const uint8_t genre = GenreJour();
  TBloc* travail = new TBloc(Grille, Grille, genre, this);
  blocs_.Ajouter(travail);
  std::vector<uint32_t> U;
  while (p < aPremiere + aNombre - premierePlace_) {
    int32_t s = 0, fin = 0;
    travail->Vider();
    Course(p, aMode, s, fin, U);
    if (U.empty()) {
      ++p;
      continue;
    }
    travail->AffecterCours(U);
    travail->AffecterDebut(premierePlace_ + s);
    travail->AffecterLongueur(fin - s);
    // A run mixing alternations is replaced by separate blocks for mode 0 and mode 1 over the same
    // places. The inner calls pass false, so splitting goes one level deep, and the working block
    // is reused for the next run.
    if (aScinder && travail->Alternance == 2 && travail->NombreCoursBloc() > 1 && travail->AnalyserAlternances() != 2) {
      const int32_t debut = travail->Debut, longueur = travail->Longueur;
      ConstruireBlocs(debut, longueur, 0, false);
      ConstruireBlocs(debut, longueur, 1, false);
      p = debut + longueur - premierePlace_;
      continue;
    }
    p = travail->Debut + travail->Longueur - premierePlace_;
    travail = new TBloc(Grille, Grille, genre, this);
    blocs_.Ajouter(travail);
  }
  // The spare is looked up by address because blocks added by the inner calls may follow it in the
  // list.
  for (int32_t i = blocs_.Nombre(); i >= 1; --i)
    if (blocs_.Element(i) == travail) {
      blocs_.Retirer(i);
      break;
    }
  delete travail;
}

// ---- the grid's days ----

std::vector<TKalJourneeCours*>& GrilleJours(TCustomGrille* aGrille) {
  // Shared by calls with a null grid and emptied on each, so whatever a caller adds to it is lost.
  static std::vector<TKalJourneeCours*> aucun;
  TJoursGrille* j = JoursDe(aGrille);
  return j ? j->Jours : (aucun.clear(), aucun);
}

// Only stored: existing days keep their places until GrilleCreerJours runs again.
void GrilleAffecterPremierJour(TCustomGrille* aGrille, double aPremierJour) {
  if (TJoursGrille* j = JoursDe(aGrille)) j->PremierJour = aPremierJour;
}

void GrilleCreerJours(TCustomGrille* aGrille, int32_t n) {
  TJoursGrille* j = JoursDe(aGrille);
  if (!j) return;
  for (TKalJourneeCours* d : j->Jours) delete d;
  j->Jours.clear();
  const auto& p = ProceduresJourneeCours;
  const int32_t ppj = p.PlacesParJour ? p.PlacesParJour() : 0;
  const int32_t affichees = p.PlacesAffichees ? p.PlacesAffichees(aGrille->Mode()) : ppj;
  for (int32_t i = 0; i < n; ++i) {
    auto* d = new TKalJourneeCours;
    d->Grille = aGrille;
    // Listed before the setters run, because a rebuild needs Index() to find the column to
    // repaint.
    j->Jours.push_back(d);
    d->AffecterNombrePlaces(affichees);
    d->AffecterPlacesParJour(ppj);
    // With PremierJour 3 and 10 places a day, the first day starts at place 20 and the next at 30;
    // a fraction in PremierJour is cut off.
    d->AffecterPremierePlace(static_cast<int32_t>(std::trunc(j->PremierJour + i - 1)) * ppj);
  }
}

void GrilleActualiserJour(TCustomGrille* aGrille, int32_t i, uint32_t aEleve) {
  auto& j = GrilleJours(aGrille);
  if (i < 0 || i >= static_cast<int32_t>(j.size())) return;
  // The setter ignores an unchanged pupil, so the rebuild is asked for directly; either way the
  // day is refreshed.
  if (j[i]->Eleve() == aEleve) j[i]->Reconstruire();
  else j[i]->AffecterEleve(aEleve);
}

void GrilleActualiserJours(TCustomGrille* aGrille, uint32_t aEleve) {
  for (int32_t i = 0; i < GrilleNombreJours(aGrille); ++i) GrilleActualiserJour(aGrille, i, aEleve);
}

void GrilleActualiserModeJour(TCustomGrille* aGrille, int32_t i, uint8_t aMode) {
  auto& j = GrilleJours(aGrille);
  if (i < 0 || i >= static_cast<int32_t>(j.size())) return;
  if (j[i]->ModeAlternance() == aMode) j[i]->Reconstruire();
  else j[i]->AffecterModeAlternance(aMode);
}

void GrilleActualiserModeJours(TCustomGrille* aGrille, uint8_t aMode) {
  for (int32_t i = 0; i < GrilleNombreJours(aGrille); ++i) GrilleActualiserModeJour(aGrille, i, aMode);
}

int32_t GrilleNombreJours(TCustomGrille* aGrille) { return static_cast<int32_t>(GrilleJours(aGrille).size()); }

void GrilleAffecterModeTexte(TCustomGrille* aGrille, uint8_t aMode) {
  // Values above 4 are stored as 4.
  if (TJoursGrille* j = JoursDe(aGrille)) j->ModeTexte = std::min<uint8_t>(aMode, 4);
}

uint8_t GrilleModeTexte(TCustomGrille* aGrille) {
  TJoursGrille* j = JoursDe(aGrille);
  return j ? j->ModeTexte : 0;
}

// ---- mark painters ----

int TailleTexteAjuste(TCanvas& C, TRect& R, const std::string& aTexte, bool aSansGras) {
  const auto& p = ProceduresJourneeCours;
  const int taille = p.TailleAffichage ? p.TailleAffichage() : 4;
  C.Font.SetSize(taille < 4 ? 7 : 9);
  // Allows one extra pixel per byte plus 3. In a band 100 wide, a result of 60 moves the left edge
  // by 20.
  const int largeur = C.TextWidth(aTexte) + static_cast<int>(aTexte.size()) + 3;
  if (aSansGras && largeur > R.Width()) C.Font.Style &= static_cast<TFontStyles>(~fsBold);
  if (largeur < R.Width()) {
    const int l = R.Left + (R.Width() - largeur) / 2;
    R = Rect(l, R.Top, l + largeur, R.Bottom);
  }
  int h = C.TextHeight(aTexte);
  if (h < R.Height()) {
    const int t = R.Top + (R.Height() - h) / 2;
    R = Rect(R.Left, t, R.Right, t + h);
  }
  // A text too high or too wide for its band gets smaller, down to 6 points.
  while (C.Font.Size() > 6 && (C.TextHeight(aTexte) > R.Height() || C.TextWidth(aTexte) > R.Width()))
    C.Font.SetSize(C.Font.Size() - 1);
  return C.Font.Size();
}

// Draws rising diagonals two pixels thick, aPas apart. One column to the right, R.Left and the
// offset both grow by the cell width and cancel out; one row down, the start moves left by the
// cell height, which a 45-degree line makes up for. Adding aPas before the second modulo keeps the
// offset positive for negative indexes.
void HachurerCase(TCanvas& C, const TRect& R, int aPas, TColor aCouleur, int aJour, int aPlace,
                  TCustomGrille* aGrille) {
  if (R.Vide() || aPas <= 0) return;
  const int lc = aGrille ? aGrille->LargeurCellule() : 0;
  const int hc = aGrille ? aGrille->HauteurCellule() : 0;
  // Offset from the cell's place in the grid, so that neighbouring cells join up.
  const int decalage = ((aJour * lc + aPlace * hc) % aPas + aPas) % aPas;
  const TPen ancien = C.Pen;
  C.Pen.Color = aCouleur;
  C.Pen.Width = 1;
  const int h = R.Height();
  for (int x = R.Left - h - decalage; x < R.Right; x += aPas) {
    for (int e = 0; e < 2; ++e) {
      // Clip the diagonal (x + e, bottom) -> (x + e + h, top) to R.
      int x1 = x + e, y1 = R.Bottom - 1, x2 = x + e + h, y2 = R.Top - 1;
      // At 45 degrees, each pixel cut horizontally is one cut vertically: x1 = 4 with R.Left = 10
      // moves the start 6 right and 6 up. A line wholly outside ends with x1 >= x2 and is skipped.
      if (x1 < R.Left) {
        y1 -= R.Left - x1;
        x1 = R.Left;
      }
      if (x2 > R.Right) {
        y2 += x2 - R.Right;
        x2 = R.Right;
      }
      if (x1 < x2) {
        C.MoveTo(x1, y1);
        C.LineTo(x2, y2);
      }
    }
  }
  C.Pen = ancien;
}

void DessinerRetard(TCanvas& C, const TRect& aRect, bool aUni, int aPlace, int aJour, TColor aCouleur,
                    TCustomGrille* aGrille) {
  TRect R = aRect;
  InflateRect(R, -1, -1);
  C.Brush.Color = aCouleur;
  C.Brush.Style = bsSolid;
  C.FillRect(R);
  C.Font.Color = CouleurTexteSurFond(aCouleur);
  C.Font.Style |= fsBold;
  // Frame3D shrinks the rectangle it is given, so it gets a copy and R still covers the full area
  // for the hatching and text.
  TRect cadre = R;
  C.Frame3D(cadre, clBlack, clBlack, 2);
  const auto& p = ProceduresJourneeCours;
  if (!aUni && p.GrilleAbsencesActive && p.GrilleAbsencesActive())
    HachurerCase(C, R, 10, static_cast<TColor>(0x808080), aJour, aPlace, aGrille);
  const std::string texte = TexteUi("ZelConstUnRetard", "Un retard");
  TRect t = R;
  TailleTexteAjuste(C, t, texte, false);
  // A transparent background lets the fill and hatching show between the letters.
  C.SetBkMode(TRANSPARENT);
  C.DrawText(texte, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DessinerExclusion(TCanvas& C, const TRect& aRect, bool aUni, int aPlace, int aJour, TColor aCouleur,
                       TCustomGrille* aGrille) {
  // Saved because fitting the text changes the size and may remove bold.
  const TFont ancienne = C.Font;
  TRect R = aRect;
  R.Bottom -= R.Height() / 6;
  // The left inset uses the width already reduced on the right: from 130, the right edge moves by
  // 10 and the left by 120 / 13 = 9.
  R.Right -= R.Width() / 13;
  R.Left += R.Width() / 13;
  C.Pen.Color = clBlack;
  C.Pen.Width = 1;
  C.Brush.Color = aCouleur;
  C.Brush.Style = bsSolid;
  C.RoundRect(R.Left, R.Top, R.Right, R.Bottom, 20, 20);
  TRect t = R;
  InflateRect(t, -4, -4);
  const std::string texte = TexteUi("EcnKalJourEleveExclusion", "Exclusion");
  C.Font.Color = CouleurTexteSurFond(aCouleur);
  TailleTexteAjuste(C, t, texte, true);
  C.SetBkMode(TRANSPARENT);
  C.DrawText(texte, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  const auto& p = ProceduresJourneeCours;
  // Drawn after the text here, so the hatching crosses the word; DessinerRetard hatches first.
  if (!aUni && p.GrilleAbsencesActive && p.GrilleAbsencesActive())
    HachurerCase(C, R, 10, static_cast<TColor>(0x808080), aJour, aPlace, aGrille);
  C.Font = ancienne;
}

// Places two images side by side at the bottom left, 5 pixels above the edge, the second 18 pixels
// to the right of the first. Nothing is drawn while the course details are closed or their image
// is empty.
void DessinerImagesInfo(TCanvas& C, const TRect& R) {
  if (!DetailsCoursOuvert()) return;
  const TBitmap& image = ImageDetailsCours();
  if (image.Empty()) return;
  C.Draw(R.Left + 5, R.Bottom - image.Height() - 5, image);
  static const TBitmap info = ChargerBitmapRessource("Info");  // drawn once, painted often
  if (!info.Empty()) C.DrawTransparent(R.Left + 23, R.Bottom - info.Height() - 5, info, clFuchsia);
}

// Uses the top left corner, opposite the images of DessinerImagesInfo, so that both can share a
// cell of sufficient height.
void DessinerImageRemarque(TCanvas& C, const TRect& R) {
  static const TBitmap image = ImageVieScolaire(0);  // drawn once, painted often
  if (!image.Empty()) C.DrawTransparent(R.Left + 5, R.Top + 5, image, clFuchsia);
}

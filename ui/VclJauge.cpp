/*
 * Draws a gauge out of child panels and labels instead of painting it by hand. The setters keep
 * Depart <= Progress <= Arrive, store the new state and ask for a repaint; Paint then runs
 * DisposerJauge, which derives the positions. The remainder depends on the progress display, so it
 * can be shown only after it and disappears with it.
 */
#include "ui/VclJauge.h"

#include <string>

VESTRAL_CLASSE_IMPL(TJauge, TCustomPanel)

namespace VclJauge_detail {
// Left position given to parts that are not shown, far outside the gauge.
constexpr int HorsVue = -10000;
}

TJauge::TJauge(TComponent* AOwner) : TCustomPanel(AOwner) {
  BevelOuter = bvNone;
  BevelInner = bvNone;
  SetBounds(0, 0, 500, 19);
  // fond_ has no initial value of its own and must be set before the frame takes its colour from
  // it.
  fond_ = color_;
  CadreJauge = new TPanel(this);
  CadreJauge->SetParent(this);
  CadreJauge->BevelInner = bvLowered;
  CadreJauge->BevelOuter = bvRaised;
  CadreJauge->BevelWidth = 1;
  CadreJauge->BorderWidth = 1;
  CadreJauge->SetBounds(0, 0, 445, 19);
  CadreJauge->SetColor(fond_);
  PartieGauche = new TPanel(this);
  // The two parts are children of the frame, so their coordinates are relative to it; the marker
  // and the labels use those of the gauge.
  PartieGauche->SetParent(CadreJauge);
  PartieGauche->BevelOuter = bvRaised;
  PartieGauche->SetColor(gauche_);
  PartieDroite = new TPanel(this);
  PartieDroite->SetParent(CadreJauge);
  PartieDroite->BevelOuter = bvRaised;
  PartieDroite->SetColor(droite_);
  RepereProgression = new TPanel(this);
  RepereProgression->SetParent(this);
  RepereProgression->BevelOuter = bvRaised;
  RepereProgression->SetWidth(3);
  RepereProgression->Hide();
  auto libelle = [&](bool transparent) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->Transparent = transparent;
    return l;
  };
  LibelleDepart = libelle(true);
  LibelleArrive = libelle(true);
  // These two labels are opaque and take the colour of the part they describe, so the colour
  // setters must update both.
  LibelleProgression = libelle(false);
  LibelleProgression->SetColor(gauche_);
  LibelleProgression->Hide();
  LibelleReste = libelle(false);
  LibelleReste->SetColor(droite_);
  LibelleReste->Hide();
  // The captions come before the first layout, which reads the label widths.
  AfficherLibelle(LibelleDepart, true, depart_);
  AfficherLibelle(LibelleArrive, true, arrive_);
  LibelleProgression->SetCaption(std::to_string(progress_));
  DisposerJauge();
}

void TJauge::AfficherLibelle(TLabel* l, bool visible, uint32_t valeur) {
  if (visible) {
    l->SetAutoSize(true);
    l->SetCaption(std::to_string(valeur));
    l->Show();
  } else {
    // AutoSize goes off first so that the width can stay 0; DisposerJauge then gives the freed
    // space to the frame.
    l->SetAutoSize(false);
    l->SetCaption("");
    l->SetWidth(0);
    l->Hide();
  }
}

void TJauge::SetProgress(uint32_t v) {
  // A value outside the range is ignored, not clamped: with 0 to 10, setting 11 changes nothing.
  if (v == progress_ || v < depart_ || v > arrive_) return;
  progress_ = v;
  LibelleProgression->SetCaption(std::to_string(v));
  Invalidate();
}

void TJauge::SetDepart(uint32_t v) {
  // The start must stay below the end. To go from 0..10 to 20..30, set the end first, since a
  // start of 20 is refused while the end is 10.
  if (v == depart_ || v >= arrive_) return;
  // The progress is raised with the start to stay inside the range.
  if (progress_ < v) {
    progress_ = v;
    LibelleProgression->SetCaption(std::to_string(v));
  }
  depart_ = v;
  if (departVisible_) AfficherLibelle(LibelleDepart, true, v);
  Invalidate();
}

void TJauge::SetArrive(uint32_t v) {
  // Mirror of SetDepart: to go from 20..30 down to 0..10, set the start first.
  if (v == arrive_ || v <= depart_) return;
  if (v < progress_) {
    progress_ = v;
    LibelleProgression->SetCaption(std::to_string(v));
  }
  arrive_ = v;
  if (arriveVisible_) AfficherLibelle(LibelleArrive, true, v);
  Invalidate();
}

void TJauge::SetCouleurGauche(TColor c) {
  gauche_ = c;
  PartieGauche->SetColor(c);
  LibelleProgression->SetColor(c);
  Invalidate();
}

void TJauge::SetCouleurDroite(TColor c) {
  droite_ = c;
  PartieDroite->SetColor(c);
  LibelleReste->SetColor(c);
  Invalidate();
}

void TJauge::SetCouleurFond(TColor c) {
  fond_ = c;
  CadreJauge->SetColor(c);
  Invalidate();
}

void TJauge::SetDepartVisible(bool v) {
  departVisible_ = v;
  AfficherLibelle(LibelleDepart, v, depart_);
  Invalidate();
}

void TJauge::SetArriveVisible(bool v) {
  arriveVisible_ = v;
  AfficherLibelle(LibelleArrive, v, arrive_);
  Invalidate();
}

void TJauge::SetProgressVisible(bool v) {
  progressVisible_ = v;
  RepereProgression->SetVisible(v);
  LibelleProgression->SetVisible(v);
  // The remainder is placed from the marker and cannot stay without it. Showing the progress again
  // does not bring it back.
  if (!v) SetResteVisible(false);
  Invalidate();
}

void TJauge::SetResteVisible(bool v) {
  if (v && !progressVisible_) return;
  resteVisible_ = v;
  PartieDroite->SetVisible(v);
  LibelleReste->SetVisible(v);
  Invalidate();
}

// The steps depend on each other: the label widths give the frame, the frame the filled part, that
// part the marker, and the marker its two labels. Changing the order would use positions from the
// previous layout.
void TJauge::DisposerJauge() {
  using VclJauge_detail::HorsVue;
  const int b = CadreJauge->BevelWidth + CadreJauge->BorderWidth;
  const int W = w_, H = h_;
  // 1. Frame.
  int gaucheCadre = LibelleDepart->Left() + LibelleDepart->Width() + 2;
  // With W = 500, a start label 7 wide and an end label 14 wide, the frame begins at 9 and is 500
  // - 9 - 14 - 2 = 475 wide.
  int largeurCadre = W - gaucheCadre - LibelleArrive->Width() - 2;
  int hautCadre = 0, hauteurCadre = H;
  if (progressVisible_) {
    // Leaves room under the frame for the progress label. With H = 57 and a label 14 high, q = 10:
    // the frame has top 10 and height 30, and the label starts at 41. The division drops the
    // remainder.
    int q = (H - LibelleProgression->Height() - 3) / 4;
    hautCadre = q;
    hauteurCadre = 3 * q;
  }
  CadreJauge->SetBounds(gaucheCadre, hautCadre, largeurCadre, hauteurCadre);
  // 2. End label.
  LibelleArrive->SetBounds(gaucheCadre + largeurCadre, hautCadre + (hauteurCadre - LibelleArrive->Height()) / 2,
                           LibelleArrive->Width(), LibelleArrive->Height());
  // 3. Filled part.
  int w = arrive_ > depart_ ? MulDiv(largeurCadre - 2 * b - 4, static_cast<int>(progress_ - depart_),
                                     static_cast<int>(arrive_ - depart_))
                            : 0;
  int hauteurParties = hauteurCadre - 2 * b - 2;
  // MulDiv rounds to nearest. For 5 out of 10 on 467 usable pixels, 233.5 becomes 234 and the
  // width 235; at the start value the part has no width at all.
  PartieGauche->SetBounds(b + 1, b + 1, w != 0 ? w + 1 : 0, hauteurParties);
  // 4. Remaining part.
  if (resteVisible_) {
    int l = PartieGauche->Left() + PartieGauche->Width();
    // Starts where the filled part stops and ends where a full one would: with l = 238, 475 - 238
    // - 4 = 233, so the end is 471.
    PartieDroite->SetBounds(l, b + 1, largeurCadre - l - 2 * b, hauteurParties);
    PartieDroite->Show();
  } else {
    PartieDroite->SetBounds(HorsVue, b + 1, 0, hauteurParties);
    PartieDroite->Hide();
  }
  // 5. Marker.
  if (progressVisible_)
    RepereProgression->SetBounds(gaucheCadre + PartieGauche->Left() + PartieGauche->Width() - 2, 1,
                                 RepereProgression->Width(), H - 1);
  else
    RepereProgression->SetLeft(HorsVue);
  // 6. Progress label.
  if (progressVisible_)
    LibelleProgression->SetBounds(RepereProgression->Left() - LibelleProgression->Width() - 1,
                                  RepereProgression->Height() - LibelleProgression->Height() - 1,
                                  LibelleProgression->Width(), LibelleProgression->Height());
  else
    LibelleProgression->SetLeft(HorsVue);
  // 7. Remainder label.
  if (resteVisible_) {
    // The unsigned subtraction cannot wrap, because the setters keep progress_ at or below
    // arrive_.
    LibelleReste->SetCaption(std::to_string(arrive_ - progress_));
    LibelleReste->SetBounds(RepereProgression->Left() + RepereProgression->Width() + 1, LibelleProgression->Top(),
                            LibelleReste->Width(), LibelleReste->Height());
  } else {
    LibelleReste->SetLeft(HorsVue);
  }
  // 8. Start label.
  LibelleDepart->SetTop(hautCadre + (hauteurCadre - LibelleDepart->Height()) / 2);
}

void TJauge::Paint() {
  // Layout happens here, so child positions are out of date between a setter and the next paint;
  // code that reads them earlier must call DisposerJauge itself.
  DisposerJauge();
  TCustomPanel::Paint();
}

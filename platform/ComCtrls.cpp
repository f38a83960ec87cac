#include "platform/ComCtrls.h"

#include <algorithm>
#include <cmath>

VESTRAL_CLASSE_IMPL(TMonthCalendar, TCustomControl)

namespace {
const char* const Mois[] = {"janvier", "f\xE9vrier", "mars", "avril", "mai", "juin", "juillet",
                            "ao\xFBt", "septembre", "octobre", "novembre", "d\xE9" "cembre"};
const char* const Jours[] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
constexpr int HauteurTitre = 26, HauteurJours = 18, HauteurPied = 18, Marge = 4;
}  // namespace

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TCustomControl(AOwner) {
  w_ = 213;
  h_ = 177;
  color_ = clWindow;
  TabStop = true;
  SetDate(std::floor(::Date()));
}

bool TMonthCalendar::DansLimites(TDateTime d) const {
  d = std::floor(d);
  return !(min_ > 0 && d < std::floor(min_)) && !(max_ > 0 && d > std::floor(max_));
}

void TMonthCalendar::SetDate(TDateTime d) {
  d = std::floor(d);
  if (!DansLimites(d)) throw EDateHorsLimites();
  bool change = d != date_;
  date_ = d;
  int a, m, j;
  DecodeDate(d, a, m, j);
  AfficherMois(a, m);
  Invalidate();
  if (change && OnChange) OnChange(this);
}

void TMonthCalendar::SetMinDate(TDateTime d) {
  min_ = std::floor(d);
  if (!DansLimites(date_)) SetDate(min_);
  Invalidate();
}

void TMonthCalendar::SetMaxDate(TDateTime d) {
  max_ = std::floor(d);
  if (!DansLimites(date_)) SetDate(max_);
  Invalidate();
}

void TMonthCalendar::AfficherMois(int aAnnee, int aMois) {
  while (aMois < 1) { aMois += 12; --aAnnee; }
  while (aMois > 12) { aMois -= 12; ++aAnnee; }
  annee_ = aAnnee;
  mois_ = aMois;
  Invalidate();
}

TDateTime TMonthCalendar::DebutGrille() const {
  TDateTime premier = EncodeDate(annee_, mois_, 1);
  int jour = (DayOfWeek(premier) + 5) % 7;  // 0 = Monday
  return premier - jour;
}

int TMonthCalendar::LargeurCase() const { return (w_ - 2 * Marge) / 7; }
int TMonthCalendar::HauteurCase() const { return (h_ - HauteurTitre - HauteurJours - HauteurPied - 2) / 6; }
int TMonthCalendar::HautGrille() const { return HauteurTitre + HauteurJours + 1; }

TRect TMonthCalendar::RectangleJour(TDateTime d) const {
  const int n = static_cast<int>(std::floor(d) - DebutGrille());
  if (n < 0 || n >= 42) return TRect{};
  const int gauche = Marge + (w_ - 2 * Marge - 7 * LargeurCase()) / 2;
  return Bounds(gauche + (n % 7) * LargeurCase(), HautGrille() + (n / 7) * HauteurCase(), LargeurCase(), HauteurCase());
}

TRect TMonthCalendar::FlechePrecedente() const { return Bounds(Marge, 3, 20, HauteurTitre - 6); }
TRect TMonthCalendar::FlecheSuivante() const { return Bounds(w_ - Marge - 20, 3, 20, HauteurTitre - 6); }

void TMonthCalendar::Paint() {
  TCanvas& c = Canvas();
  c.Font.Assign(Font());
  c.Brush.Color = Color();
  c.FillRect(Rect(0, 0, w_, h_));
  // Title band.
  c.Brush.Color = clNavy;
  c.FillRect(Rect(1, 1, w_ - 1, HauteurTitre));
  c.SetBkMode(TRANSPARENT);
  c.Font.Color = clWhite;
  c.Font.Style = fsBold;
  TRect titre = Rect(0, 1, w_, HauteurTitre);
  c.DrawText(std::string(Mois[mois_ - 1]) + " " + std::to_string(annee_), titre,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  c.Pen.Color = clWhite;
  c.Brush.Color = clWhite;
  for (bool suivante : {false, true}) {
    TRect f = suivante ? FlecheSuivante() : FlechePrecedente();
    const int my = (f.Top + f.Bottom) / 2, mx = (f.Left + f.Right) / 2;
    if (suivante) c.Polygon({Point(mx - 3, my - 5), Point(mx + 3, my), Point(mx - 3, my + 5)});
    else c.Polygon({Point(mx + 3, my - 5), Point(mx - 3, my), Point(mx + 3, my + 5)});
  }
  // Day names.
  c.Font.Style = 0;
  c.Font.Color = clNavy;
  const TRect premier = RectangleJour(DebutGrille());
  for (int j = 0; j < 7; ++j) {
    TRect r = Bounds(premier.Left + j * LargeurCase(), HauteurTitre, LargeurCase(), HauteurJours);
    c.DrawText(Jours[j], r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  c.Pen.Color = clSilver;
  c.MoveTo(premier.Left, HautGrille() - 1);
  c.LineTo(premier.Left + 7 * LargeurCase(), HautGrille() - 1);
  // Days.
  const TDateTime debut = DebutGrille(), aujourdhui = std::floor(::Date());
  for (int n = 0; n < 42; ++n) {
    const TDateTime d = debut + n;
    int a, m, j;
    DecodeDate(d, a, m, j);
    TRect r = RectangleJour(d);
    c.Font.Style = 0;
    if (d == date_) {
      c.Brush.Color = clHighlight;
      c.FillRect(r);
      c.Font.Color = clHighlightText;
      c.Font.Style = fsBold;
    } else if (m != mois_ || !DansLimites(d)) {
      c.Font.Color = clGray;
    } else {
      c.Font.Color = Font().Color;
    }
    if (d == aujourdhui) {
      c.Pen.Color = clRed;
      c.Brush.Style = bsClear;
      c.Rectangle(r);
      c.Brush.Style = bsSolid;
    }
    c.DrawText(std::to_string(j), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // Today.
  c.Font.Color = Font().Color;
  c.Font.Style = 0;
  TRect pied = Rect(0, h_ - HauteurPied - 1, w_, h_ - 1);
  c.DrawText("Aujourd'hui : " + DateToStr(aujourdhui), pied, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  c.Pen.Color = clGray;
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, w_, h_);
  c.Brush.Style = bsSolid;
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  auto dans = [&](const TRect& r) { return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom; };
  if (dans(FlechePrecedente())) return AfficherMois(annee_, mois_ - 1);
  if (dans(FlecheSuivante())) return AfficherMois(annee_, mois_ + 1);
  const TDateTime debut = DebutGrille();
  for (int n = 0; n < 42; ++n)
    if (dans(RectangleJour(debut + n))) {
      if (DansLimites(debut + n)) SetDate(debut + n);
      return;
    }
}

void TMonthCalendar::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  int pas = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : Key == VK_UP ? -7 : Key == VK_DOWN ? 7 : 0;
  if (pas && DansLimites(date_ + pas)) SetDate(date_ + pas);
}

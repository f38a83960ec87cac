/*
 * Implements a month calendar, a slider and a tabbed page container that paint on their canvas and
 * react to mouse and key handlers. Painting and hit-testing share the same geometry functions, so
 * a click lands on what is drawn. The calendar draws everything with canvas calls, while the
 * slider and the pages hand their look to the Qt style when a QApplication exists. Input goes
 * through the setters, which check or clamp the value, store it and request a repaint. The
 * calendar and slider setters also fire OnChange; for pages, the mouse handler does.
 */
#include "platform/ComCtrls.h"

#include <QApplication>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <algorithm>
#include <cmath>

#include "platform/Cp1252.h"

VESTRAL_CLASSE_IMPL(TMonthCalendar, TCustomControl)
VESTRAL_CLASSE_IMPL(TTrackBar, TWinControl)
VESTRAL_CLASSE_IMPL(TTabSheet, TWinControl)
VESTRAL_CLASSE_IMPL(TPageControl, TWinControl)

namespace {
// Accented letters are single Cp1252 bytes. The last name is split in two literals because a hex
// escape takes every hex digit that follows: unsplit, the "ce" after \xE9 would become part of the
// escape.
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

// A bound of zero or less means no limit on that side. Both bounds are inclusive and compared by
// whole days: with a maximum of 45000, the value 45000.9 is still accepted.
bool TMonthCalendar::DansLimites(TDateTime d) const {
  d = std::floor(d);
  return !(min_ > 0 && d < std::floor(min_)) && !(max_ > 0 && d > std::floor(max_));
}

// Throws before touching any state, so a refused date leaves the calendar as it was. The displayed
// month follows the date even when the date is unchanged, which brings the view back after
// browsing. OnChange comes last and only for a different day, so its handler reads the new date.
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
  // The bound is stored first because DansLimites reads it; a selected date that no longer fits
  // then moves to the bound through SetDate, which also fires OnChange.
  min_ = std::floor(d);
  if (!DansLimites(date_)) SetDate(min_);
  Invalidate();
}

void TMonthCalendar::SetMaxDate(TDateTime d) {
  max_ = std::floor(d);
  if (!DansLimites(date_)) SetDate(max_);
  Invalidate();
}

// Accepts months outside 1 to 12 and carries them into the year: month 0 of 2024 becomes December
// 2023, month 13 becomes January 2025. Only the view moves; the selected date stays.
void TMonthCalendar::AfficherMois(int aAnnee, int aMois) {
  while (aMois < 1) { aMois += 12; --aAnnee; }
  while (aMois > 12) { aMois -= 12; ++aAnnee; }
  annee_ = aAnnee;
  mois_ = aMois;
  Invalidate();
}

// The grid starts on the Monday on or before the 1st. For May 2024, whose 1st is a Wednesday,
// DayOfWeek gives 4, (4 + 5) % 7 is 2, and the first cell is 29 April.
TDateTime TMonthCalendar::DebutGrille() const {
  TDateTime premier = EncodeDate(annee_, mois_, 1);
  int jour = (DayOfWeek(premier) + 5) % 7;  // 0 = Monday
  return premier - jour;
}

// Integer division leaves spare pixels: at the default width of 213, (213 - 8) / 7 gives 29, so
// seven columns cover 203 of the 205 available.
int TMonthCalendar::LargeurCase() const { return (w_ - 2 * Marge) / 7; }
int TMonthCalendar::HauteurCase() const { return (h_ - HauteurTitre - HauteurJours - HauteurPied - 2) / 6; }
int TMonthCalendar::HautGrille() const { return HauteurTitre + HauteurJours + 1; }

// Cells are numbered from the grid's first day, seven to a row; a date outside the 42 cells gets
// an empty rectangle. Half the spare width goes to the left. At the default 213 by 177, cells are
// 29 by 18 and the grid starts at 5, 45, so cell 9 (row 1, column 2) starts at 63, 63.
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
  // The headings take their left edge from the first cell, so they stay over their columns
  // whatever spare width the grid was centred with.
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
    // Selection is tested before greying, so a selected day stays highlighted even when the view
    // shows a neighbouring month and the day appears among its leading or trailing cells.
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
    // Independent of the colours chosen above: today can also be the selected day. The clear brush
    // keeps the outline from covering the highlight, and solid is restored for the next cell's
    // fill.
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
  // Right and bottom edges are excluded, so adjoining cells never both claim a pixel.
  auto dans = [&](const TRect& r) { return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom; };
  if (dans(FlechePrecedente())) return AfficherMois(annee_, mois_ - 1);
  if (dans(FlecheSuivante())) return AfficherMois(annee_, mois_ + 1);
  const TDateTime debut = DebutGrille();
  // All 42 cells respond, including those of neighbouring months; picking one of these also turns
  // the view to its month through SetDate. A day outside the limits is ignored here, since SetDate
  // would throw.
  for (int n = 0; n < 42; ++n)
    if (dans(RectangleJour(debut + n))) {
      if (DansLimites(debut + n)) SetDate(debut + n);
      return;
    }
}

void TMonthCalendar::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Left and right move by a day, up and down by a week; other keys give 0 and do nothing. A step
  // past a limit is dropped whole, not shortened to the limit.
  int pas = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : Key == VK_UP ? -7 : Key == VK_DOWN ? 7 : 0;
  if (pas && DansLimites(date_ + pas)) SetDate(date_ + pas);
}

// ---- Qt style drawing on a control's canvas ----

namespace ComCtrls_detail {
// Null when there is no application object or it is not a QApplication; callers then use their own
// geometry or plain canvas drawing.
QStyle* Style() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

// A painter on the canvas's image, in the control's coordinates, clipped to it.
struct Peintre {
  QPainter p;
  // The origin is translated before the clip is set, so the clip rectangle is read in the
  // control's coordinates. The canvas must have a target image, which callers check first.
  explicit Peintre(TWinControl& c, TCanvas& cv) : p(cv.Cible()) {
    p.translate(cv.Origine().X, cv.Origine().Y);
    p.setClipRect(QRect(0, 0, c.Width(), c.Height()));
    p.setFont(c.Font().VersQFont());
  }
};

// QString::fromStdString expects UTF-8, so Cp1252 text is converted first; otherwise accented
// letters would be misread.
QString Texte(const std::string& t) { return QString::fromStdString(Cp1252VersUtf8(t)); }

// Shared by Paint and XDePosition, so the thumb is measured with the same settings it is drawn
// with.
void OptionCurseur(const TTrackBar& t, QStyleOptionSlider& o) {
  o.rect = QRect(0, 0, t.Width(), t.Height());
  o.orientation = Qt::Horizontal;
  o.minimum = t.Min();
  o.maximum = t.Max();
  o.sliderPosition = t.Position();
  o.sliderValue = t.Position();
  o.singleStep = 1;
  o.pageStep = 1;
  o.tickPosition = QSlider::TicksBelow;
  o.tickInterval = std::max(1, t.Frequency);
  o.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle | QStyle::SC_SliderTickmarks;
  o.state = t.Enabled() ? QStyle::State_Enabled : QStyle::State_None;
  o.state |= QStyle::State_Horizontal;
}
}  // namespace ComCtrls_detail

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 150;
  h_ = 32;
  TabStop = true;
}

// An inverted range collapses onto its minimum, which keeps std::clamp's requirement that low not
// exceed high: SetParams(5, 10, 3) gives the range 10 to 10 and position 10. OnChange fires only
// if the clamped position differs, so a range change that leaves the position alone just repaints.
void TTrackBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) AMax = AMin;
  min_ = AMin;
  max_ = AMax;
  const int p = std::clamp(APosition, min_, max_);
  const bool change = p != pos_;
  pos_ = p;
  Invalidate();
  if (change && OnChange) OnChange(this);
}

void TTrackBar::SetPosition(int p) { SetParams(p, min_, max_); }

int TTrackBar::XDePosition(int p) const {
  using namespace ComCtrls_detail;
  p = std::clamp(p, min_, max_);
  if (QStyle* st = Style()) {
    QStyleOptionSlider o;
    OptionCurseur(*this, o);
    // The current position is replaced by p, so the style reports where the thumb would be without
    // moving it.
    o.sliderPosition = o.sliderValue = p;
    return st->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle).center().x();
  }
  // Without a style, the thumb travels between 10-pixel margins: at width 150 and range 0 to 10,
  // position 5 lies at 10 + 5 * 130 / 10 = 75. The equality test avoids a division by zero.
  const int span = std::max(1, w_ - 20);
  return 10 + (max_ == min_ ? 0 : (p - min_) * span / (max_ - min_));
}

int TTrackBar::PositionDeX(int X) const {
  // The nearest position by the thumb's centres (the style decides where they are).
  int meilleur = min_, ecart = 1 << 30;
  // The strict comparison keeps the lower position on a tie: with centres at 10 and 20, X = 15
  // picks the first. An X beyond either end gives the nearest end. Each call measures every
  // position in the range, so its cost grows with the range.
  for (int p = min_; p <= max_; ++p) {
    const int e = std::abs(XDePosition(p) - X);
    if (e < ecart) {
      ecart = e;
      meilleur = p;
    }
  }
  return meilleur;
}

void TTrackBar::Paint() {
  using namespace ComCtrls_detail;
  TCanvas& c = Canvas();
  c.Brush.Color = color_;
  c.FillRect(Rect(0, 0, w_, h_));
  QStyle* st = Style();
  // Only the background is painted without a style or a target image; Peintre needs the image.
  if (!st || !c.Cible()) return;
  Peintre pe(*this, c);
  QStyleOptionSlider o;
  OptionCurseur(*this, o);
  o.palette.setColor(QPalette::Window, QColor::fromRgb(CouleurVersQRgb(color_)));
  st->drawComplexControl(QStyle::CC_Slider, &o, &pe.p);
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // The flag is set before the thumb jumps to the click, so an OnChange handler already sees a
  // drag in progress.
  glisse_ = true;
  SetPosition(PositionDeX(X));
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y) {
  TWinControl::MouseMove(Shift, X, Y);
  // Both tests matter: the flag shows that the drag began on this control, and the button state
  // stops the thumb from following a pointer whose button is no longer down.
  if (glisse_ && (Shift & ssLeft)) SetPosition(PositionDeX(X));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseUp(Button, Shift, X, Y);
  glisse_ = false;
}

// Steps past either end need no test here because SetParams clamps them. Handled keys are cleared
// to mark them as consumed, even if the position did not move; other keys return early and keep
// their value.
void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (!Enabled()) return;
  switch (Key) {
    case VK_LEFT: case VK_UP: SetPosition(pos_ - 1); break;
    case VK_RIGHT: case VK_DOWN: SetPosition(pos_ + 1); break;
    case VK_HOME: SetPosition(min_); break;
    case VK_END: SetPosition(max_); break;
    default: return;
  }
  Key = 0;
}

// ---- TPageControl ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) { ControlStyle |= csAcceptsControls; }

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 289;
  h_ = 193;
  ControlStyle |= csAcceptsControls;
  TabStop = true;
}

TTabSheet* TPageControl::AjouterPage(const std::string& aTitre) {
  // The page belongs to the page control's owner, or to the page control itself when it has none.
  auto* p = new TTabSheet(Owner() ? Owner() : this);
  p->SetCaption(aTitre);
  p->PageIndex = PageCount();
  p->SetParent(this);
  p->SetColor(color_);
  pages_.push_back(p);
  // The first page becomes active; later ones are added hidden and leave the active page
  // unchanged.
  if (active_ < 0) active_ = 0;
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == active_);
  Realign();
  Invalidate();
  return p;
}

// An invalid or already active index is ignored. OnChange is not fired here, so a switch made by
// code stays silent, unlike a click on a tab.
void TPageControl::SetActivePageIndex(int i) {
  if (i < 0 || i >= PageCount() || i == active_) return;
  active_ = i;
  for (std::size_t k = 0; k < pages_.size(); ++k) pages_[k]->SetVisible(static_cast<int>(k) == active_);
  Invalidate();
}

// Tabs run from x = 2, each as wide as its caption plus 24: captions of 40 and 30 pixels give 2 to
// 66 and 66 to 120. The canvas font is set first because the widths depend on it. An unknown index
// gives an empty rectangle.
TRect TPageControl::RectangleOnglet(int i) {
  TCanvas& c = Canvas();
  c.Font = Font();
  int x = 2;
  for (int k = 0; k < PageCount(); ++k) {
    const int l = c.TextWidth(pages_[static_cast<std::size_t>(k)]->Caption()) + 24;
    if (k == i) return Rect(x, 0, x + l, HauteurOnglets);
    x += l;
  }
  return Rect(0, 0, 0, 0);
}

// Both arguments are ignored: all pages, hidden ones included, get the same area under the tabs,
// so switching needs no new layout. Sizes stop at zero when the control is smaller than its
// margins.
void TPageControl::AlignControls(TControl*, TRect&) {
  for (TTabSheet* p : pages_)
    p->SetBounds(4, HauteurOnglets + 4, std::max(0, w_ - 8), std::max(0, h_ - HauteurOnglets - 8));
}

void TPageControl::Paint() {
  using namespace ComCtrls_detail;
  TCanvas& c = Canvas();
  c.Brush.Color = color_;
  c.FillRect(Rect(0, 0, w_, h_));
  QStyle* st = Style();
  if (!st || !c.Cible()) {
    c.Pen.Color = clBtnShadow;
    c.Brush.Style = bsClear;
    c.Rectangle(0, HauteurOnglets, w_, h_);
    c.Brush.Style = bsSolid;
    for (int k = 0; k < PageCount(); ++k) {
      TRect r = RectangleOnglet(k);
      c.Rectangle(r);
      c.TextOut(r.Left + 12, r.Top + 4, pages_[static_cast<std::size_t>(k)]->Caption());
    }
    return;
  }
  // Measured before the painter opens, because RectangleOnglet works through the canvas and Qt
  // allows only one active painter on an image at a time.
  std::vector<TRect> onglets;
  for (int k = 0; k < PageCount(); ++k) onglets.push_back(RectangleOnglet(k));
  Peintre pe(*this, c);
  QStyleOptionTabWidgetFrame cadre;
  // The frame starts one pixel higher, under the last row of the tabs, and is one pixel taller so
  // that its bottom still meets the control's edge.
  cadre.rect = QRect(0, HauteurOnglets - 1, w_, h_ - HauteurOnglets + 1);
  cadre.shape = QTabBar::RoundedNorth;
  cadre.state = QStyle::State_Enabled;
  st->drawPrimitive(QStyle::PE_FrameTabWidget, &cadre, &pe.p);
  for (int k = 0; k < PageCount(); ++k) {
    QStyleOptionTab o;
    const TRect& r = onglets[static_cast<std::size_t>(k)];
    // Inactive tabs start two pixels lower and are two pixels shorter, so the bottoms line up and
    // the active tab stands out.
    o.rect = QRect(r.Left, r.Top + (k == active_ ? 0 : 2), r.Width(), r.Height() - (k == active_ ? 0 : 2));
    o.text = Texte(pages_[static_cast<std::size_t>(k)]->Caption());
    o.shape = QTabBar::RoundedNorth;
    o.state = QStyle::State_Enabled;
    if (k == active_) o.state |= QStyle::State_Selected;
    o.position = PageCount() == 1 ? QStyleOptionTab::OnlyOneTab
                 : k == 0         ? QStyleOptionTab::Beginning
                 : k == PageCount() - 1 ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
    o.palette.setColor(QPalette::WindowText, QColor::fromRgb(CouleurVersQRgb(Font().Color)));
    st->drawControl(QStyle::CE_TabBarTab, &o, &pe.p);
  }
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  // Clicks below the tab strip are dropped here, which is why the loop compares only X.
  if (Button != mbLeft || !Enabled() || Y >= HauteurOnglets) return;
  for (int k = 0; k < PageCount(); ++k) {
    const TRect r = RectangleOnglet(k);
    if (X >= r.Left && X < r.Right) {
      // Clicking the active tab does nothing. Otherwise the page is switched before OnChange, so
      // the handler sees the new page.
      if (k != active_) {
        SetActivePageIndex(k);
        if (OnChange) OnChange(this);
      }
      return;
    }
  }
}

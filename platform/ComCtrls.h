// Month calendar of the GUI adapter: one month of days under a title band
// with the previous and next month arrows; a click chooses a day; the dates
// can be bounded (a date outside the bounds is refused).
#pragma once

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

VESTRAL_EXCEPTION(EDateHorsLimites, Exception, "La date est hors des limites du calendrier")

class TMonthCalendar : public TCustomControl {
  VESTRAL_CLASSE(TMonthCalendar)
 public:
  explicit TMonthCalendar(TComponent* AOwner = nullptr);

  TDateTime Date() const { return date_; }
  // Raises EDateHorsLimites outside MinDate..MaxDate (a bound of 0 is none).
  void SetDate(TDateTime d);
  TDateTime MinDate() const { return min_; }
  TDateTime MaxDate() const { return max_; }
  void SetMinDate(TDateTime d);
  void SetMaxDate(TDateTime d);
  bool DansLimites(TDateTime d) const;
  // Month shown (year and month).
  int AnneeAffichee() const { return annee_; }
  int MoisAffiche() const { return mois_; }
  void AfficherMois(int aAnnee, int aMois);

  // Geometry: the day cell of a date of the shown month (empty rectangle otherwise),
  // and the two arrows.
  TRect RectangleJour(TDateTime d) const;
  TRect FlechePrecedente() const;
  TRect FlecheSuivante() const;

  TNotifyEvent OnChange;

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  bool VeutTouche(uint16_t Key) const override { return Key >= VK_LEFT && Key <= VK_DOWN; }

 private:
  // First date of the grid (the Monday on or before the 1st of the month).
  TDateTime DebutGrille() const;
  int LargeurCase() const;
  int HauteurCase() const;
  int HautGrille() const;
  TDateTime date_ = 0, min_ = 0, max_ = 0;
  int annee_ = 1900, mois_ = 1;
};

// Track bar: a slider over Min..Max with a tick at every Frequency step,
// drawn in Qt's slider style. A click moves the thumb to the nearest step, a
// drag follows the mouse, the arrow keys and Home/End step; OnChange runs on
// every change of Position.
class TTrackBar : public TWinControl {
  VESTRAL_CLASSE(TTrackBar)
 public:
  explicit TTrackBar(TComponent* AOwner = nullptr);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return pos_; }
  // The position is kept within Min..Max.
  void SetPosition(int p);
  void SetParams(int APosition, int AMin, int AMax);
  int Frequency = 1;
  TNotifyEvent OnChange;
  // Centre of the thumb at a position (tests click there).
  int XDePosition(int p) const;
  int PositionDeX(int X) const;

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  bool VeutTouche(uint16_t Key) const override {
    return (Key >= VK_LEFT && Key <= VK_DOWN) || Key == VK_HOME || Key == VK_END;
  }

 private:
  int min_ = 0, max_ = 10, pos_ = 0;
  bool glisse_ = false;
};

// A page of a page control: a plain container with the tab's caption.
class TTabSheet : public TWinControl {
  VESTRAL_CLASSE(TTabSheet)
 public:
  explicit TTabSheet(TComponent* AOwner = nullptr);
  int PageIndex = 0;
};

// Tabs over pages; only the active page shows. A click on a tab changes the
// page and runs OnChange (a change made in code does not).
class TPageControl : public TWinControl {
  VESTRAL_CLASSE(TPageControl)
 public:
  explicit TPageControl(TComponent* AOwner = nullptr);
  TTabSheet* AjouterPage(const std::string& aTitre);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int i) const { return pages_.at(static_cast<std::size_t>(i)); }
  int ActivePageIndex() const { return active_; }
  TTabSheet* ActivePage() const { return active_ >= 0 ? pages_[static_cast<std::size_t>(active_)] : nullptr; }
  void SetActivePageIndex(int i);
  // The tab's rectangle (client coordinates); tests click in it.
  TRect RectangleOnglet(int i);
  TNotifyEvent OnChange;

  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  static constexpr int HauteurOnglets = 24;

 private:
  std::vector<TTabSheet*> pages_;
  int active_ = -1;
};

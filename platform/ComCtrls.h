// Month calendar of the GUI adapter: one month of days under a title band
// with the previous and next month arrows; a click chooses a day; the dates
// can be bounded (a date outside the bounds is refused).
#pragma once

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

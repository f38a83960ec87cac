// Numeric edit: a one-line field for a decimal number with a fixed number of
// decimals, typed like a calculator display; an optional range is checked
// when the field is left.
#pragma once

#include <cstdint>

#include "platform/StdCtrls.h"

// Raised by the in-place editors while one of them is open.
extern bool ChampsSaisieEnCours;

class TKalEdit : public TCustomEdit {
  VESTRAL_CLASSE(TKalEdit)
 public:
  explicit TKalEdit(TComponent* AOwner = nullptr);

  TAlignment Alignment() const { return AlignementTexte; }
  void SetAlignment(TAlignment a);
  int16_t Decimals() const { return decimales_; }
  void SetDecimals(int v);
  double MinValue() const { return min_; }
  void SetMinValue(double v) { if (v != min_) min_ = v; }
  double MaxValue() const { return max_; }
  void SetMaxValue(double v) { if (v != max_) max_ = v; }
  // The text as a number (EConvertError on a malformed text).
  double Value() const;
  void SetValue(double v);
  TNotifyEvent OnInvalidEntry;
  // "0" with no decimals, else "0." and one zero per decimal.
  const std::string& FormatAffichage() const { return format_; }

  virtual void SupprimerCaractere(uint16_t aTouche);
  void SupprimerSelection();

  void DoEnter() override;
  void DoExit() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;

 private:
  int16_t decimales_ = 2;
  double min_ = 0, max_ = 0;
  std::string format_ = "0.00";
};

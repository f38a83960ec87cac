/*
 * Keeps a number as text with a fixed count of decimals: SetValue formats it and Value parses it
 * back. Typing, deleting, cutting and pasting all edit that text in place, so the separator is
 * found by counting decimales_ places from the right. DoExit checks the range but only reports
 * through OnInvalidEntry; the text stays as typed.
 */
#include "ui/VCLEdit.h"

#include "platform/Forms.h"
#include "platform/Format.h"

VESTRAL_CLASSE_IMPL(TKalEdit, TCustomEdit)

bool ChampsSaisieEnCours = false;

TKalEdit::TKalEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  w_ = 73;
  AlignementTexte = taRightJustify;
  SetValue(0);
}

void TKalEdit::SetAlignment(TAlignment a) {
  AlignementTexte = a;
  Invalidate();
}

void TKalEdit::SetDecimals(int v) {
  if (v == decimales_) return;
  // Clamped to 0..9 (12 gives 9); the current number is then written again with the new count.
  decimales_ = static_cast<int16_t>(v < 0 ? 0 : v > 9 ? 9 : v);
  format_ = decimales_ == 0 ? "0" : "0." + std::string(decimales_, '0');
  double valeur = 0;
  TryStrToFloat(Text(), valeur);
  SetValue(valeur);
}

double TKalEdit::Value() const { return StrToFloat(Text()); }

void TKalEdit::SetValue(double v) { SetText(FormatFloatFixe(v, decimales_)); }

void TKalEdit::DoEnter() {
  TCustomEdit::DoEnter();
  TCustomForm* f = GetParentForm();
  if (AutoSelect && !(f && f->BoutonGaucheEnfonce())) SelectAll();
}

void TKalEdit::DoExit() {
  if (min_ != max_) {
    double v = 0;
    // A text that is no number cannot be in range either.
    bool nombre = TryStrToFloat(Text(), v);
    if ((!nombre || v < min_ || v > max_) && OnInvalidEntry) OnInvalidEntry(this);
  }
  TCustomEdit::DoExit();
}

void TKalEdit::SupprimerCaractere(uint16_t aTouche) {
  std::string t = Text();
  const int L = static_cast<int>(t.size()), D = decimales_;
  // One-based place of the character to remove: after the caret for Delete, before it for
  // Backspace.
  int p = SelStart() + (aTouche == VK_DELETE ? 1 : 0);
  if (p == 0 || p > L) return;
  int caret;
  if (D > 0 && p > L - D) {
    // A zero fills the freed place, so "12,34|" becomes "12,3|0".
    t.erase(p - 1, 1);
    t += '0';
    caret = p - 1;
  } else if (D > 0 && p == L - D) {
    // The separator is not erased; the caret just steps over it.
    caret = aTouche == VK_DELETE ? L - D : L - D - 1;
  } else if (D > 0 && p == 1 && L - D - 1 == 1) {
    t[0] = '0';
    caret = 1;
  } else if (D == 0 && L == 1) {
    t = "0";
    caret = 0;
  } else {
    t.erase(p - 1, 1);
    caret = p - 1;
  }
  SetText(t);
  SetSelStart(caret);
}

void TKalEdit::SupprimerSelection() {
  int debut = SelStart(), n = SelLength();
  if (n <= 0) return;
  // Works backwards from the end, since each erased decimal pulls the ones on its right leftwards.
  SetSelStart(debut + n);
  for (int i = 0; i < n; ++i) SupprimerCaractere(VK_BACK);
  SetSelStart(debut);
}

void TKalEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_DELETE) {
    if (!ReadOnly) {
      if (SelLength() == 0) SupprimerCaractere(VK_DELETE);
      else SupprimerSelection();
    }
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TKalEdit::KeyPress(char& Key) {
  const unsigned char k = static_cast<unsigned char>(Key);
  if (k == 3 || k == 22 || k == 24) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  TWinControl::KeyPress(Key);
  if (Key == 0) return;
  if (ReadOnly) {
    Key = 0;
    return;
  }
  const bool separateur = k == ',' || k == '.';
  const bool chiffre = k >= '0' && k <= '9';
  // A separator keeps the selected text and only moves the caret behind the existing separator.
  if (separateur) SetSelLength(0);
  else if (k != 8) SupprimerSelection();
  if (!(k == 8 || separateur || chiffre) || (separateur && decimales_ == 0)) {
    Key = 0;
    return;
  }
  const std::string t = Text();
  const int L = static_cast<int>(t.size()), D = decimales_;
  const int caret = SelStart();
  Key = 0;
  if (chiffre && caret == L && D > 0) return;
  if (separateur) {
    SetSelStart(L - D);
    return;
  }
  if (k == 8) {
    if (SelLength() == 0) SupprimerCaractere(VK_BACK);
    else SupprimerSelection();
    return;
  }
  // A leading zero is replaced: 3 typed in "0|,00" gives "3|,00", not "03,00".
  if ((caret == 0 || caret == 1) && !t.empty() && t[0] == '0') {
    SetSelStart(0);
    SetSelLength(1);
  } else if (D > 0 && caret != L - D - 1) {
    // With decimals the digit overwrites the next one, except at the end of the integer part,
    // where it is inserted: "12|,50" and 4 give "124|,50".
    SetSelLength(1);
  }
  SetSelText(std::string(1, static_cast<char>(k)));
}

void TKalEdit::CutToClipboard() {
  CopyToClipboard();
  if (!ReadOnly) SupprimerSelection();
}

void TKalEdit::PasteFromClipboard() {
  if (ReadOnly) return;
  SupprimerSelection();
  for (char c : LirePressePapiers()) {
    char k = c;
    KeyPress(k);
  }
}

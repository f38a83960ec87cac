/*
 * Drives the numeric field by calling its key handlers directly and by sending clipboard messages,
 * then compares text, caret and selection in one string. Placer turns such a string into the
 * field's state and Etat turns the state back into a string, so each typing case reads as before,
 * keys, after. The expected texts use a comma as decimal separator.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/VCLEdit.h"

namespace VCLEdit_test_detail {

class EditionNumerique : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    edit = new TKalEdit(fiche);
    edit->SetParent(fiche);
  }
  void TearDown() override {
    // The field was created with the form as owner, so only the form is deleted here.
    delete fiche;
    EnvironnementUi::TearDown();
  }
  // Text with the caret at the '|' and a selection between '[' and ']'.
  void Placer(const std::string& modele) {
    std::string t;
    int debut = -1, fin = -1;
    // The marks are not copied into t, so its size at a mark is the caret offset: "12,|50" gives
    // 3.
    for (char c : modele) {
      if (c == '|' || c == '[') debut = static_cast<int>(t.size());
      else if (c == ']') fin = static_cast<int>(t.size());
      else t += c;
    }
    edit->SetText(t);
    edit->SetSelStart(debut);
    if (fin >= 0) edit->SetSelLength(fin - debut);
  }
  std::string Etat() const {
    std::string t = edit->Text();
    if (edit->SelLength() == 0) return t.insert(edit->SelStart(), "|");
    // The closing bracket goes in first; inserting "[" earlier would shift the end offset by one.
    t.insert(edit->SelStart() + edit->SelLength(), "]");
    return t.insert(edit->SelStart(), "[");
  }
  void Taper(const std::string& s) {
    for (char c : s) {
      char k = c;
      edit->KeyPress(k);
    }
  }
  TForm* fiche = nullptr;
  TKalEdit* edit = nullptr;
};

}  // namespace VCLEdit_test_detail

using namespace VCLEdit_test_detail;

TEST_F(EditionNumerique, CreatedWithTwoZeroDecimals) {
  EXPECT_EQ(edit->Text(), "0,00");
  EXPECT_EQ(edit->Width(), 73);
  EXPECT_EQ(edit->Alignment(), taRightJustify);
  EXPECT_DOUBLE_EQ(edit->Value(), 0.0);
}

TEST_F(EditionNumerique, CalculatorTyping) {
  struct Cas {
    const char* avant;
    const char* touches;
    const char* apres;
  };
  // Each case sets its own text, so no case depends on the one before it.
  const Cas cas[] = {
      {"12,5|0", ",", "12,|50"},
      {"12,5|0", ",7", "12,7|0"},
      {"|0,00", "3", "3|,00"},
      {"0|,00", "3", "3|,00"},
      {"12|,50", "4", "124|,50"},
      {"12,34|", "5", "12,34|"},     // decimals full
      {"12,34|", "\b", "12,3|0"},
      {"12,[34]", "\b", "12,|00"},
      {"12,|34", "\b", "12|,34"},     // just after the separator: the caret moves only
      {"1|2,34", "-a", "1|2,34"},     // no sign, no letter
      {"|5,00", "\b", "|5,00"},
      {"5|,00", "\b", "0|,00"},       // a single integer digit becomes 0
      {"12|3,00", "\b", "1|3,00"},
  };
  for (const auto& c : cas) {
    Placer(c.avant);
    Taper(c.touches);
    EXPECT_EQ(Etat(), c.apres) << c.avant << " + " << c.touches;
  }
}

TEST_F(EditionNumerique, DeleteKeyAndNoDecimals) {
  Placer("12,|34");
  uint16_t k = VK_DELETE;
  edit->KeyDown(k, 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(Etat(), "12,|40");
  // Delete in front of the separator leaves the digits alone and steps over it.
  Placer("12|,34");
  k = VK_DELETE;
  edit->KeyDown(k, 0);
  EXPECT_EQ(Etat(), "12,|34");

  edit->SetDecimals(0);
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(edit->FormatAffichage(), "0");
  Placer("12|");
  // Without decimals the comma is swallowed and the 5 is appended.
  Taper(",5");
  EXPECT_EQ(Etat(), "125|");
  Placer("|0");
  Taper("7");
  EXPECT_EQ(Etat(), "7|");
}

TEST_F(EditionNumerique, DecimalsAreKeptWithinZeroToNine) {
  edit->SetDecimals(12);
  EXPECT_EQ(edit->Decimals(), 9);
  EXPECT_EQ(edit->Text(), "0,000000000");
  edit->SetDecimals(-1);
  EXPECT_EQ(edit->Decimals(), 0);
  edit->SetDecimals(3);
  edit->SetValue(2.5);
  EXPECT_EQ(edit->Text(), "2,500");
}

TEST_F(EditionNumerique, RangeIsCheckedOnExitOnly) {
  int invalides = 0;
  edit->OnInvalidEntry = [&](TObject*) { ++invalides; };
  edit->SetValue(25);
  edit->DoExit();
  // Both bounds are still 0, and equal bounds switch the check off.
  EXPECT_EQ(invalides, 0);  // range 0..0: no check
  edit->SetMinValue(0);
  edit->SetMaxValue(20);
  edit->DoExit();
  EXPECT_EQ(invalides, 1);
  // The value out of range is reported but not corrected.
  EXPECT_EQ(edit->Text(), "25,00");
  edit->SetValue(20);
  edit->DoExit();
  // The upper bound itself is allowed, so the count stays at 1.
  EXPECT_EQ(invalides, 1);
}

TEST_F(EditionNumerique, PasteTypesEachCharacterThroughTheFilter) {
  EcrirePressePapiers("4a5");
  Placer("[0,00]");
  edit->Perform(WM_PASTE);
  // The 4 replaces the leading zero, the letter is dropped, and the 5 is inserted before the
  // separator.
  EXPECT_EQ(Etat(), "45|,00");

  Placer("12,[34]");
  edit->Perform(WM_CUT);
  EXPECT_EQ(LirePressePapiers(), "34");
  // Cutting decimals leaves zeros in their place, as Backspace does.
  EXPECT_EQ(Etat(), "12,|00");
}

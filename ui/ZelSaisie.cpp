/*
 * Edits one grade or coefficient in a field laid over a cell, and waits for the result.
 * SaisirNoteOuCoefficient creates the field and runs its own message loop until a key, a loss of
 * focus or an error sets bits in the global EtatFinSaisie; those bits and the range check decide
 * whether the value is returned. SaisieNoteOuverte holds the single open field and blocks a second
 * one. In grade mode the text may also be empty or one of five marks, which the key handlers treat
 * apart from numbers.
 */
#include "ui/ZelSaisie.h"

#include <cctype>

#include "platform/Format.h"
#include "ui/TextesUi.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TChampsSaisieNoteOuCoefficient, TKalEdit)

TChampsSaisieNoteOuCoefficient* SaisieNoteOuverte = nullptr;

namespace ZelSaisie_detail {
const char* const Marques[5] = {"Abs", "Disp", "N.Not", "Inap", "N.Rdu"};
// Same order as Marques: the index of the letter selects the word, so both tables must change
// together.
const char TouchesMarques[5] = {'a', 'd', 'n', 'i', 'r'};

TTestSaisieEnCours TestPrecedent = nullptr;
// Limits the range message to one per entry; reset when an entry opens.
bool MessageMontre = false;

bool TestSaisieNote() {
  // The test installed earlier is asked first, so its answer still counts.
  if (TestPrecedent && TestPrecedent()) return true;
  if (SaisieNoteOuverte && SaisieNoteOuverte->Visible()) return true;
  return EditionListeEnCours;
}

bool EstMot(const std::string& t) {
  // The match is exact, including case and the dot.
  for (const char* m : Marques)
    if (t == m) return true;
  return false;
}
}  // namespace ZelSaisie_detail

std::string MessageBornesNote(double aMinimum, double aMaximum) {
  return TexteUi("ZelSaisieLaValeurDoit", "La valeur doit \xEAtre comprise entre") + "  " +
         FormatFloatFixe(aMinimum, 2) + " " + TexteUi("ZelSaisieet", "et") + " " + FormatFloatFixe(aMaximum, 2) + ".";
}

TChampsSaisieNoteOuCoefficient::TChampsSaisieNoteOuCoefficient(TComponent* AOwner, int aBord, bool aModeCoefficient,
                                                               double aMinimum, double aMaximum, int aDecimales)
    : TKalEdit(AOwner) {
  // The field starts hidden and appears once Placer has given it a position.
  visible_ = false;
  EtatFinSaisie = 0;
  BorderStyle = aBord > 0 ? bsSingle : bsNone;
  SetDecimals(aDecimales);
  SansMarques = aModeCoefficient;
  SetMinValue(aMinimum);
  SetMaxValue(aMaximum);
  ValiderEnSortie = false;
  // Five characters hold \"20,00\" or \"100,0\"; a negative minimum needs a sixth for the sign.
  MaxLength = aMinimum >= 0 ? 5 : 6;
  TabStop = false;
}

bool TChampsSaisieNoteOuCoefficient::EstMarque() const { return ZelSaisie_detail::EstMot(Text()); }

bool TChampsSaisieNoteOuCoefficient::HorsBornes() const {
  // Equal bounds mean that no range applies.
  if (MinValue() == MaxValue()) return false;
  // With 0 to 20 in grade mode, \"Abs\" and an empty text pass while \"20,5\" is out. In
  // coefficient mode an empty text goes on to the number test.
  if (!SansMarques && (Text().empty() || EstMarque())) return false;
  double v = 0;
  return !TryStrToFloat(Text(), v) || v < MinValue() || v > MaxValue();
}

void TChampsSaisieNoteOuCoefficient::Placer(const TRect& r) {
  if (r.Vide()) {
    Hide();
    return;
  }
  // Read before Show, which would change the answer. The focus is requested last, once the field
  // is visible.
  const bool cache = !Visible();
  SetBounds(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
  Show();
  if (cache) Invalidate();
  SetFocus();
}

bool TChampsSaisieNoteOuCoefficient::VeutTouche(uint16_t Key) const {
  return Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_TAB || Key == VK_UP || Key == VK_DOWN ||
         Key == VK_LEFT || Key == VK_RIGHT || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END;
}

// The order of the tests matters: ending keys work even in read-only mode, marks are looked up
// before digits, and signs come last. Setting Key to 0 stops further handling.
void TChampsSaisieNoteOuCoefficient::KeyPress(char& Key) {
  using namespace ZelSaisie_detail;
  const unsigned char k = static_cast<unsigned char>(Key);
  if (k == 27) {
    EtatFinSaisie |= efsAnnule;
    Key = 0;
    return;
  }
  if (k == 9 || k == 13) {
    // When a value is required, an empty field swallows the key and the entry continues.
    if (!(ObligatoireNonVide && Text().empty())) EtatFinSaisie |= efsValide | efsTermine;
    Key = 0;
    return;
  }
  if (ReadOnly) {
    Key = 0;
    return;
  }
  if (k == 0 || k == 3 || k == 22 || k == 24) {
    TKalEdit::KeyPress(Key);
    return;
  }
  if (!SansMarques) {
    // Upper and lower case both work: 'A' or 'a' replaces the whole text with \"Abs\".
    const char minuscule = static_cast<char>(std::tolower(k));
    for (int i = 0; i < 5; ++i)
      if (minuscule == TouchesMarques[i]) {
        SetText(Marques[i]);
        SetSelStart(static_cast<int>(Text().size()));
        Key = 0;
        return;
      }
    // Any other key on a mark first turns the text into zero, so that the key edits a number
    // instead of letters.
    if (EstMarque()) SetValue(0);
    if (k == ' ') {
      SetText("");
      Key = 0;
      return;
    }
    // Backspace is excepted, so an empty field stays empty.
    if (Text().empty() && k != 8) SetValue(0);
    if (MaxValue() == 100) {
      const std::string t = Text();
      // A maximum of 100 needs three digits in a five character field: typing 0 after the 10 of
      // \"10,00\" gives \"100,0\", losing one decimal, with the caret after the third digit.
      if ((t == "10,00" || t == "10.00") && SelStart() == 2 && k == '0') {
        SetText("100,0");
        SetSelStart(3);
        Key = 0;
        return;
      }
      if (k == 8 && (t == "100,0" || t == "100.0")) {
        const bool auDebut = SelStart() == 1;
        SetText(auDebut ? "00,00" : "10,00");
        SetSelStart(auDebut ? 0 : 2);
        Key = 0;
        return;
      }
    }
  }
  const bool signe = k == '+' || k == '-';
  if (!signe) {
    // A digit typed over the whole text (or into an empty field) starts from zero, as the
    // grade mode does: the numeric mask would otherwise take nothing.
    const int lLongueur = static_cast<int>(Text().size());
    if (k >= '0' && k <= '9' && (lLongueur == 0 || (SelStart() == 0 && SelLength() == lLongueur))) {
      SetValue(0);
      SetSelStart(0);
      SetSelLength(0);
    }
    TKalEdit::KeyPress(Key);
    return;
  }
  // A sign: only with a negative minimum; "+" sets it, "-" toggles it.
  Key = 0;
  // The sign was already consumed above, so it does not reach the text even when negative values
  // are not allowed.
  if (MinValue() >= 0) return;
  SupprimerSelection();
  std::string t = Text();
  char courant = '+';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    courant = t[0];
    t.erase(0, 1);
  }
  // Typing \"-\" on \"5,00\" gives \"-5,00\", and typing it again gives \"5,00\"; \"+\" removes
  // the minus. A plus sign is never written.
  const char resultat = k == '+' ? '+' : (courant == '-' ? '+' : '-');
  if (resultat == '+') {
    SetText(t);
    SetSelStart(0);
  } else {
    SetText("-" + t);
    SetSelStart(1);
  }
}

void TChampsSaisieNoteOuCoefficient::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    EtatFinSaisie |= efsAnnule;
    Key = 0;
    return;
  }
  const int L = static_cast<int>(Text().size());
  // Both flags require that nothing is selected, so the tester can tell a caret at an edge from a
  // selected text.
  const bool aLaFin = SelLength() == 0 && SelStart() >= L;
  const bool auDebut = SelLength() == 0 && SelStart() == 0;
  TypeToucheDeValidation t = static_cast<TypeToucheDeValidation>(ResultatTouche);
  if (TesterTouche && TesterTouche(Key, Shift, auDebut, t, aLaFin)) {
    // Stored before the check for a required value, so the result is updated even if the entry
    // goes on.
    ResultatTouche = static_cast<uint8_t>(t);
    if (!(ObligatoireNonVide && Text().empty())) {
      // The flags must be set before CM_EXIT: it leads to DoExit and EtatSortie, which would
      // otherwise record a plain exit from the field.
      EtatFinSaisie |= efsValide | efsTermine;
      Key = 0;
      Perform(CM_EXIT);
    }
    return;
  }
  if (!ReadOnly && (Key == VK_DELETE || Key == VK_BACK) && !SansMarques) {
    const std::string x = Text();
    double v = 0;
    // Delete or Backspace on zero, a mark or 100 empties the field at once: \"0,00\" becomes an
    // empty text, not a shorter number.
    const bool zero = !x.empty() && TryStrToFloat(x, v) && v == 0;
    if (zero || EstMarque() || x == "100,0" || x == "100.0") {
      SetText("");
      Key = 0;
      return;
    }
  }
  TKalEdit::KeyDown(Key, Shift);
}

void TChampsSaisieNoteOuCoefficient::EtatSortie() {
  // Leaving without an ending key validates a filled field. An empty one cancels, unless
  // ValiderEnSortie is set and no value is required; then emptiness is itself the result.
  if (EtatFinSaisie == 0) {
    if (!ValiderEnSortie || ObligatoireNonVide) EtatFinSaisie = Text().empty() ? efsAnnule : efsValide | efsQuitte;
    else EtatFinSaisie = efsValide | efsQuitte;
  } else if ((EtatFinSaisie & efsQuitte) && ObligatoireNonVide && Text().empty()) {
    EtatFinSaisie = efsAnnule;
  }
}

void TChampsSaisieNoteOuCoefficient::DoExit() {
  // Only the open field may write the global state.
  if (this == SaisieNoteOuverte) EtatSortie();
  // Grade mode checks the range only for a number.
  if (SansMarques || (!Text().empty() && !EstMarque())) TKalEdit::DoExit();
  else TCustomEdit::DoExit();
}

void TChampsSaisieNoteOuCoefficient::Dispatch(TMessage& m) {
  // Routes the exit message to the DoExit above, which chooses the base behaviour by mode.
  if (m.Msg == CM_EXIT) {
    DoExit();
    return;
  }
  TKalEdit::Dispatch(m);
}

namespace ZelSaisie_detail {
void MontrerBornes(TChampsSaisieNoteOuCoefficient* c) {
  if (MessageMontre) return;
  // Set before the message box opens, so a second report arriving meanwhile is dropped.
  MessageMontre = true;
  EtatFinSaisie |= efsException;
  MessageKal(true, MessageBornesNote(c->MinValue(), c->MaxValue()), "", gmkNormal, bmkFermer);
}
}  // namespace ZelSaisie_detail

bool SaisirNoteOuCoefficient(TWinControl* aParent, TRect aRect, bool aAutoSelect, int aBord, ValeurNote aMinimum,
                             ValeurNote aMaximum, bool aValiderEnSortie, TTesteurTouche aTesteur,
                             uint8_t& aResultat, ValeurNote& aValeur, bool aModeCoefficient) {
  using namespace ZelSaisie_detail;
  // One entry at a time: the state is global and could not serve two fields.
  if (SaisieNoteOuverte) return false;
  ChampsSaisieEnCours = true;
  auto* champ = new TChampsSaisieNoteOuCoefficient(aParent, aBord, aModeCoefficient,
                                                   static_cast<double>(NoteVersReelSigne(aMinimum)),
                                                   static_cast<double>(NoteVersReelSigne(aMaximum)), 2);
  SaisieNoteOuverte = champ;
  MessageMontre = false;
  champ->SetParent(aParent);
  champ->Font().Assign(aParent->Font());
  champ->AutoSelect = aAutoSelect;
  champ->SetBounds(0, 0, aRect.Width(), aRect.Height());
  champ->SetText(NoteVersTexteSimple(aValeur, false));
  champ->OnInvalidEntry = [champ](TObject*) { MontrerBornes(champ); };
  champ->ValiderEnSortie = aValiderEnSortie;
  champ->TesterTouche = aTesteur ? aTesteur : TTesteurTouche(&ToucheValidationParDefaut);
  // The handler is replaced for the duration of the entry so that an exception also ends the loop,
  // and it is put back afterwards.
  auto ancien = Application().OnException;
  Application().OnException = [](TObject*, const std::exception& e) {
    EtatFinSaisie |= efsException;
    Application().ShowException(e);
  };
  champ->Placer(aRect);
  champ->Show();
  // Reset after placing, which discards anything the focus change recorded. The hook runs after
  // the reset, so an ending it requests is kept.
  EtatFinSaisie = 0;
  AppelerCrochetSaisieOuverte(champ);
  while (EtatFinSaisie == 0 && !Application().Terminated()) {
    try {
      Application().HandleMessage();
    } catch (const std::exception& e) {
      Application().HandleException(e);
    }
  }
  // A value out of range is told once (unless leaving the field already did) and ends the
  // entry without reaching the caller's data.
  const bool lHorsBornes = champ->HorsBornes();
  if (lHorsBornes && (EtatFinSaisie & efsValide) && !(EtatFinSaisie & efsAnnule)) MontrerBornes(champ);
  champ->Hide();
  Application().OnException = ancien;
  // The caller receives the key result even when the entry is refused.
  aResultat = champ->ResultatTouche;
  bool ok = false;
  // aValeur is written only for a validated, uncancelled value within range; otherwise the caller
  // keeps the old one.
  if (!(EtatFinSaisie & efsAnnule) && (EtatFinSaisie & efsValide) && !lHorsBornes) {
    aValeur = TexteVersNote(champ->Text());
    ok = true;
  }
  ChampsSaisieEnCours = false;
  // Cleared before the delete, so an exit raised during destruction no longer counts as coming
  // from the open field.
  SaisieNoteOuverte = nullptr;
  delete champ;
  return ok;
}

bool TerminerSaisieEnCours(bool aAnnuler) { return DemanderFinSaisie(aAnnuler); }

void InstallerTestSaisieNote() {
  if (ZelSaisie_detail::TestPrecedent) return;
  ZelSaisie_detail::TestPrecedent = RemplacerTestSaisieEnCours(&ZelSaisie_detail::TestSaisieNote);
}

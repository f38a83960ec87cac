/*
 * Runs a one-line entry as a local modal loop. Saisir creates the field, places it, pumps messages
 * until EtatFinSaisie is no longer 0, then reads the result and deletes the field. The key
 * handlers, DoExit, DemanderFinSaisie and TerminerSaisie never close the field themselves: they
 * write to that shared status, and the loop notices on its next turn. The four public entry
 * functions only choose between cell and rectangle, plain text and password.
 */
#include "ui/Saisies.h"

#include "ui/VCLEdit.h"

VESTRAL_CLASSE_IMPL(TChampsSaisieSimple, TCustomEdit)

uint8_t EtatFinSaisie = 0;
// Set by Saisir before the field is placed and cleared before it is deleted, so the test for an
// open entry does not read a dead field.
TChampsSaisieSimple* ChampSaisieCourant = nullptr;

namespace Saisies_detail {
// A null pointer here makes TestSaisieEnCours fall back on the default test.
TTestSaisieEnCours Test = &SaisieEnCoursParDefaut;
TCrochetSaisieOuverte Crochet;

// Trims spaces only, not tabs: "  a b " gives "a b". A text of spaces gives an empty string, which
// is how a mandatory field counts as blank.
std::string Rogner(const std::string& t) {
  size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = t.find_last_not_of(' ');
  return t.substr(a, b - a + 1);
}

// Installs an exception handler that marks the entry and shows the exception; gives the old one back.
struct GardeException {
  std::function<void(TObject*, const std::exception&)> ancien;
  GardeException() {
    ancien = Application().OnException;
    // The bit makes the status non-zero, which ends the loop. With that bit alone Saisir returns
    // false and leaves the caller's text as it was.
    Application().OnException = [](TObject*, const std::exception& e) {
      EtatFinSaisie |= efsException;
      Application().ShowException(e);
    };
  }
  void Restaurer() { Application().OnException = ancien; }
};

// One message at a time while nothing ended the entry; an exception raised by a handler
// ends the loop through the installed handler.
void Boucle() {
  while (EtatFinSaisie == 0) {
    try {
      Application().HandleMessage();
    } catch (const std::exception& e) {
      Application().HandleException(e);
    }
    // The status may still be 0 here; Saisir then returns false, as for a cancelled entry.
    if (Application().Terminated()) break;
  }
}

// A non-null list takes precedence over the parent. The result is true only when the entry was
// validated and not cancelled, and only then is texte replaced; sortie is written whenever a field
// was opened.
bool Saisir(TKalCustomList* liste, TWinControl* parent, int type, TRect r, bool bord, int longueurMax,
            bool toutSelectionner, bool obligatoire, TTesteurTouche testeur, TypeToucheDeValidation& sortie,
            std::string& texte, bool motDePasse, int colonne, int ligne) {
  // The loop of an entry already open lies further down the call stack and can only finish once
  // this call returns. So that entry is asked to validate and this one gives up at once.
  if (!liste && DemanderFinSaisie(false)) return false;
  TWinControl* hote = liste ? liste : parent;
  auto* champ = new TChampsSaisieSimple(hote);
  champ->BorderStyle = bord ? bsSingle : bsNone;
  champ->SetParent(hote);
  ChampSaisieCourant = champ;
  // Bits left by the previous entry would end the loop before its first message.
  EtatFinSaisie = 0;
  if (liste) {
    champ->Font().Assign(liste->Canvas().Font);
    champ->Font().Color = clBlack;
  } else {
    champ->Font().Assign(parent->Font());
  }
  champ->TypeDonnee = type;
  champ->MaxLength = longueurMax;
  champ->SetSelStart(0);
  champ->SetSelLength(0);
  champ->SetText(texte);
  // Must be set before Placer, which reads it to decide whether to select the whole text.
  champ->AutoSelect = toutSelectionner;
  champ->Obligatoire = obligatoire;
  champ->TesterTouche = testeur ? testeur : TTesteurTouche(&ToucheValidationParDefaut);
  if (motDePasse) champ->PasswordChar = '*';
  GardeException garde;
  if (liste) {
    // For a list the rectangle argument is ignored and replaced by that of the cell.
    r = liste->RectangleCellule(colonne, ligne);
    // Client coordinates of the list start inside its border.
    if (!r.Vide() && liste->BorderStyle() == bsSingle) OffsetRect(r, 2, 2);
  }
  champ->Placer(r, true);
  if (!r.Vide()) AppelerCrochetSaisieOuverte(champ);
  Boucle();
  if (!liste) champ->Hide();
  garde.Restaurer();
  sortie = champ->ToucheSortie;
  // DemanderFinSaisie sets the validated bit without looking at the text. A blank mandatory cell
  // that was left is turned into a cancel here: 1 + 8 + 16 = 25 becomes 2.
  if (liste && (EtatFinSaisie & efsQuitte) && obligatoire && champ->TexteLu().empty()) EtatFinSaisie = efsAnnule;
  bool ok = false;
  // Cancel wins over validate: DemanderFinSaisie(true) leaves 1 + 2 = 3, which returns false.
  if (!(EtatFinSaisie & efsAnnule) && (EtatFinSaisie & efsValide)) {
    texte = champ->TexteLu();
    ok = true;
  }
  ChampSaisieCourant = nullptr;
  delete champ;
  return ok;
}
}  // namespace Saisies_detail

bool ToucheValidationParDefaut(uint16_t aTouche, TShiftState, bool, TypeToucheDeValidation& aSortie, bool) {
  if (aTouche != VK_RETURN) return false;
  aSortie = tvRetour;
  return true;
}

TChampsSaisieSimple::TChampsSaisieSimple(TComponent* AOwner) : TCustomEdit(AOwner) {
  visible_ = false;
  TabStop = true;
  AutoSelect = false;
  BorderStyle = bsNone;
  color_ = clWindow;
}

std::string TChampsSaisieSimple::TexteLu() const { return Saisies_detail::Rogner(Text()); }

void TChampsSaisieSimple::Placer(const TRect& r, bool aForcer) {
  if (r.Vide()) {
    Hide();
    return;
  }
  // Read before Show, which changes the answer.
  const bool cache = !Visible();
  SetBounds(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
  Show();
  if (cache || aForcer) Invalidate();
  SetFocus();
  if (AutoSelect) SelectAll();
}

// Tab is kept only if the tester would validate on it. This is a trial call with no shift state
// and both caret flags false, and its exit key is dropped; KeyDown asks again with the real
// values.
bool TChampsSaisieSimple::VeutTouche(uint16_t Key) const {
  if (Key == VK_TAB) {
    TypeToucheDeValidation t = tvAucune;
    return TesterTouche && TesterTouche(Key, 0, false, t, false);
  }
  return Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP ||
         Key == VK_DOWN || Key == VK_HOME || Key == VK_END || Key == VK_PRIOR || Key == VK_NEXT;
}

// Escape is handled before the tester, so no tester can take it over. Setting Key to 0 marks the
// key as used.
void TChampsSaisieSimple::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    EtatFinSaisie |= efsAnnule;
    Key = 0;
    return;
  }
  const int L = static_cast<int>(Text().size());
  // A selection makes both caret flags false, while an empty text makes both true.
  const bool auDebut = SelLength() == 0 && SelStart() == 0;
  const bool aLaFin = SelLength() == 0 && SelStart() >= L;
  // The tester works on a copy, so a key it refuses leaves ToucheSortie unchanged.
  TypeToucheDeValidation t = ToucheSortie;
  if (TesterTouche && TesterTouche(Key, Shift, auDebut, t, aLaFin)) {
    ToucheSortie = t;
    // With a blank mandatory field the key is swallowed but no bit is set, and the field stays
    // open.
    if (!(Obligatoire && TexteLu().empty())) EtatFinSaisie |= efsValide | efsTermine;
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TChampsSaisieSimple::KeyPress(char& Key) {
  if (Key == 27) {
    EtatFinSaisie |= efsAnnule;
    Key = 0;
    return;
  }
  if (Key == '\r') {
    if (!(Obligatoire && TexteLu().empty())) EtatFinSaisie |= efsValide;
    Key = 0;
    return;
  }
  // Control characters such as backspace pass through. The cast keeps characters above 127 from
  // counting as negative where char is signed, so they are refused like letters.
  if (TypeDonnee == tdsNumerique && static_cast<unsigned char>(Key) >= 32) {
    // A number: digits, one sign in front, one decimal separator.
    const std::string t = Text();
    const char k = Key;
    const bool chiffre = k >= '0' && k <= '9';
    // With the caret in front of "12" a minus is accepted and gives "-12"; a second sign in front
    // of "-12" is refused.
    const bool signe = (k == '-' || k == '+') && SelStart() == 0 && (t.empty() || (t[0] != '-' && t[0] != '+'));
    // Comma and point count as the same separator: "3,5" accepts neither again.
    const bool separateur = (k == ',' || k == '.') && t.find_first_of(",.") == std::string::npos;
    if (!chiffre && !signe && !separateur) {
      Key = 0;
      return;
    }
  }
  TCustomEdit::KeyPress(Key);
}

// Losing the focus validates an entry that nothing has ended yet, or cancels it if it is mandatory
// and blank. A status already set by Escape is kept; one already marked as left becomes a cancel
// when the mandatory text is blank.
void TChampsSaisieSimple::DoExit() {
  if (this == ChampSaisieCourant) {
    if (EtatFinSaisie == 0) {
      if (Obligatoire && TexteLu().empty()) EtatFinSaisie = efsAnnule;
      else EtatFinSaisie |= efsValide | efsTermine | efsQuitte;
    } else if ((EtatFinSaisie & efsQuitte) && Obligatoire && TexteLu().empty()) {
      EtatFinSaisie = efsAnnule;
    }
  }
  TCustomEdit::DoExit();
}

void TChampsSaisieSimple::Paint() {
  // Text area inset by 2 pixels on the left.
  TCustomEdit::Paint();
}

bool SaisirDansCellule(TKalCustomList* aListe, int aTypeDonnee, int aColonne, int aLigne, int aLongueurMax,
                       bool aToutSelectionner, bool aObligatoire, TTesteurTouche aTesteur,
                       TypeToucheDeValidation& aToucheSortie, std::string& aTexte) {
  return Saisies_detail::Saisir(aListe, nullptr, aTypeDonnee, TRect{}, false, aLongueurMax, aToutSelectionner,
                                aObligatoire, std::move(aTesteur), aToucheSortie, aTexte, false, aColonne, aLigne);
}

bool SaisirDansRectangle(TWinControl* aParent, int aTypeDonnee, TRect aRect, bool aAvecBord, int aLongueurMax,
                         bool aToutSelectionner, bool aObligatoire, TTesteurTouche aTesteur,
                         TypeToucheDeValidation& aToucheSortie, std::string& aTexte) {
  return Saisies_detail::Saisir(nullptr, aParent, aTypeDonnee, aRect, aAvecBord, aLongueurMax, aToutSelectionner,
                                aObligatoire, std::move(aTesteur), aToucheSortie, aTexte, false, 0, 0);
}

bool SaisirMotDePasseDansCellule(TKalCustomList* aListe, int aTypeDonnee, int aColonne, int aLigne,
                                 int aLongueurMax, bool aToutSelectionner, bool aObligatoire,
                                 TTesteurTouche aTesteur, TypeToucheDeValidation& aToucheSortie,
                                 std::string& aTexte) {
  return Saisies_detail::Saisir(aListe, nullptr, aTypeDonnee, TRect{}, false, aLongueurMax, aToutSelectionner,
                                aObligatoire, std::move(aTesteur), aToucheSortie, aTexte, true, aColonne, aLigne);
}

bool SaisirMotDePasseDansRectangle(TWinControl* aParent, int aTypeDonnee, TRect aRect, bool aAvecBord,
                                   int aLongueurMax, bool aToutSelectionner, bool aObligatoire,
                                   TTesteurTouche aTesteur, TypeToucheDeValidation& aToucheSortie,
                                   std::string& aTexte) {
  return Saisies_detail::Saisir(nullptr, aParent, aTypeDonnee, aRect, aAvecBord, aLongueurMax, aToutSelectionner,
                                aObligatoire, std::move(aTesteur), aToucheSortie, aTexte, true, 0, 0);
}

// Only sets bits, so the field may still exist when this returns; it goes once its loop regains
// control.
bool DemanderFinSaisie(bool aAnnuler) {
  const bool ouverte = TestSaisieEnCours();
  if (ouverte) {
    EtatFinSaisie |= efsValide;
    if (aAnnuler) EtatFinSaisie |= efsAnnule;
    else EtatFinSaisie |= efsTermine | efsQuitte;
  }
  return ouverte;
}

// Unlike DemanderFinSaisie, it checks the mandatory text itself and does not ask whether an entry
// is open.
void TerminerSaisie(TChampsSaisieSimple* aChamp, bool aValider) {
  if (!aValider) EtatFinSaisie |= efsAnnule;
  else if (aChamp && aChamp->Obligatoire && aChamp->TexteLu().empty()) EtatFinSaisie |= efsAnnule;
  else EtatFinSaisie |= efsValide | efsTermine | efsQuitte;
}

bool SaisieEnCoursParDefaut() {
  return (ChampSaisieCourant && ChampSaisieCourant->Visible()) || ChampsSaisieEnCours;
}

bool TestSaisieEnCours() { return Saisies_detail::Test ? Saisies_detail::Test() : SaisieEnCoursParDefaut(); }

// Gives back the former test so that the caller can chain to it or restore it.
TTestSaisieEnCours RemplacerTestSaisieEnCours(TTestSaisieEnCours aTest) {
  TTestSaisieEnCours ancien = Saisies_detail::Test;
  Saisies_detail::Test = aTest;
  return ancien;
}

void DefinirCrochetSaisieOuverte(TCrochetSaisieOuverte aCrochet) { Saisies_detail::Crochet = std::move(aCrochet); }

void AppelerCrochetSaisieOuverte(TCustomEdit* aChamp) {
  if (Saisies_detail::Crochet) Saisies_detail::Crochet(aChamp);
}

// In-place entry, the grade field, the named-column list and the editing
// loops, driven by scripted input from inside the entry loops.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "platform/BoucleEvenements.h"
#include "ui/Saisies.h"
#include "ui/VclCouleurs.h"
#include "ui/VclDialogue.h"
#include "ui/VclFanto.h"
#include "ui/ZelSaisie.h"
#include "ui/testsupport/EnvironnementUi.h"
#include "ui/vclliste.h"

namespace vclliste_edition_test_detail {

// One scripted turn for one opened field. The hook installed in SetUp runs avant, types texte
// character by character, notes what the field shows, then sends touche. The entry calls return
// only when their field has closed, so a step has to lead to that end by itself.
struct Etape {
  std::string texte;
  // Zero sends no key, for steps whose field ends by another route: focus moved to autre, an
  // exception raised in the loop, or a nested request.
  uint16_t touche = VK_RETURN;
  std::function<void(TCustomEdit*)> avant;  // run before typing
};

// Kept at namespace scope because CapturerMessage, a free function without access to the fixture,
// fills it. SetUp empties it so that messages of one test do not count in the next.
std::vector<std::string> Messages;
int CapturerMessage(bool, const std::string& aTexte, const std::string&, uint8_t, uint8_t, TControl*, int, int, int,
                    bool) {
  // Records the text and answers at once, so a message raised during an entry does not stop the
  // test.
  Messages.push_back(aTexte);
  return 1;
}

// Drives blocking entry calls from the inside: a test fills script, calls the entry function, and
// the hook plays one step each time a field opens. Results are read after the call returns, from
// its output arguments, textesVus, ouvertures and Messages.
class EditionTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    Messages.clear();
    // The previous message hook is kept so that TearDown can put it back.
    ancienMessage = CrochetMessageKal;
    CrochetMessageKal = &CapturerMessage;
    fiche = new TForm();
    fiche->SetBounds(0, 0, 500, 400);
    autre = new TEdit(fiche);
    autre->SetParent(fiche);
    autre->TabStop = true;
    // Placed at 400..480 by 350..370, away from the rectangles and the list at the top left. Its
    // only part is to take the focus from an open field.
    autre->SetBounds(400, 350, 80, 20);
    fiche->Show();
    // Every opened field plays the next step; with none left it is cancelled.
    DefinirCrochetSaisieOuverte([this](TCustomEdit* champ) {
      // Counted before the script is looked at, so a field cancelled for want of a step counts as
      // well.
      ++ouvertures;
      // With no step left, nothing else would end the field and the test would wait in its loop,
      // hence the Escape.
      if (script.empty()) {
        fiche->InjecterTouche(VK_ESCAPE);
        return;
      }
      // Copied, then removed before it is played: avant may open another entry that takes the next
      // step, and a reference to the front would dangle after pop_front.
      Etape e = script.front();
      script.pop_front();
      if (e.avant) e.avant(champ);
      for (char c : e.texte) fiche->InjecterCaractere(c);
      // Read before the closing key, so the typed text is known even when Escape makes the entry
      // drop it.
      textesVus.push_back(champ->Text());
      if (e.touche) fiche->InjecterTouche(e.touche);
    });
  }
  // The opening hook goes first because its lambda holds this and works on fiche; left in place,
  // it would reach a destroyed fixture. The form is deleted before the base class takes its
  // environment down.
  void TearDown() override {
    DefinirCrochetSaisieOuverte(nullptr);
    CrochetMessageKal = ancienMessage;
    DetruireFantome();
    delete fiche;
    EnvironnementUi::TearDown();
  }
  TProcMessageKal ancienMessage = nullptr;
  TForm* fiche = nullptr;
  TEdit* autre = nullptr;
  std::deque<Etape> script;
  // One text per played step, in order of opening.
  std::vector<std::string> textesVus;
  // Runs on through a whole test, so a check on it must either reset it first or include the
  // earlier entries.
  int ouvertures = 0;
};

}  // namespace vclliste_edition_test_detail

using vclliste_edition_test_detail::EditionTest;
using vclliste_edition_test_detail::Etape;
using vclliste_edition_test_detail::Messages;

// ---- in-place entry field ----

TEST_F(EditionTest, EntreeDansUnRectangle) {
  TypeToucheDeValidation sortie = tvAucune;
  // Both the starting value and the result: the call reads it to fill the field and writes it only
  // when the entry is validated.
  std::string texte = "av";
  script = {{"ant", VK_RETURN}};
  EXPECT_TRUE(SaisirDansRectangle(fiche, tdsTexte, Rect(10, 10, 110, 30), true, 30, false, false, nullptr, sortie,
                                  texte));
  EXPECT_EQ(texte, "antav");  // caret at the start, nothing selected
  EXPECT_EQ(sortie, tvRetour);
  // No field may stay registered as current once the call has returned.
  EXPECT_EQ(ChampSaisieCourant, nullptr);

  // "zz" reaches the field but Escape drops it, so texte keeps "antav" from the previous entry.
  script = {{"zz", VK_ESCAPE}};
  EXPECT_FALSE(SaisirDansRectangle(fiche, tdsTexte, Rect(10, 10, 110, 30), true, 30, true, false, nullptr, sortie,
                                   texte));
  EXPECT_EQ(texte, "antav");

  // A required entry left empty by moving the focus elsewhere is cancelled; a filled one validates.
  auto quitter = [this](TCustomEdit* c) {
    c->SetText("");
    autre->SetFocus();
  };
  // No key is sent: the loss of focus alone has to close the field, and the empty required text
  // turns that into a cancel.
  script = {{"", 0, quitter}};
  EXPECT_FALSE(SaisirDansRectangle(fiche, tdsTexte, Rect(10, 10, 110, 30), false, 30, false, true, nullptr, sortie,
                                   texte));
  script = {{"", 0, [this](TCustomEdit* c) {
               // The outer spaces are there to be trimmed: "  garde " comes back as "garde".
               c->SetText("  garde ");
               autre->SetFocus();
             }}};
  EXPECT_TRUE(SaisirDansRectangle(fiche, tdsTexte, Rect(10, 10, 110, 30), false, 30, false, true, nullptr, sortie,
                                  texte));
  EXPECT_EQ(texte, "garde");

  // Data type 6: digits, one leading sign, one decimal separator.
  texte.clear();
  // Traced: "-" leads and stays, "1" stays, "a" is dropped, "2" and "," stay, "5" stays, "." is
  // dropped as a second separator, "3" stays, "+" is dropped because it does not lead. That leaves
  // "-12,53".
  script = {{"-1a2,5.3+", VK_RETURN}};
  EXPECT_TRUE(SaisirDansRectangle(fiche, tdsNumerique, Rect(10, 10, 110, 30), false, 10, false, false, nullptr,
                                  sortie, texte));
  EXPECT_EQ(texte, "-12,53");
}

// Covers two ends that no key causes: an exception thrown while the loop runs, and a second
// rectangle entry requested from inside the first.
TEST_F(EditionTest, EntreeExceptionEtRectangleImbrique) {
  TypeToucheDeValidation sortie = tvAucune;
  std::string texte = "x";
  std::vector<std::string> journal;
  // Collects the lines that the exception handling logs, so the text of the exception can be
  // searched for below.
  DefinirJournalSansOperateur([&](const std::string& l) { journal.push_back(l); });
  // As the program does: exceptions escaping the loop go to the application's handler.
  TBoucleEvenements::Instance().SetSurException([](std::exception_ptr p) {
    try {
      // An exception_ptr cannot be inspected directly; rethrowing it gives back a typed reference.
      // Only types derived from std::exception are caught here.
      std::rethrow_exception(p);
    } catch (const std::exception& e) {
      Application().HandleException(e);
    }
  });
  // The throw is posted, not made in the hook itself, so it comes out of the event loop while the
  // field is open. With touche at 0, the exception is what ends the entry.
  script = {{"y", 0, [](TCustomEdit*) { TBoucleEvenements::Instance().Poster([] { throw Exception("panne"); }); }}};
  EXPECT_FALSE(SaisirDansRectangle(fiche, tdsTexte, Rect(10, 10, 110, 30), false, 30, false, false, nullptr, sortie,
                                   texte));
  // "y" was typed but the entry did not validate, so the starting text is kept.
  EXPECT_EQ(texte, "x");
  // The end state is a set of bits; only the exception bit is tested.
  EXPECT_TRUE(EtatFinSaisie & efsException);
  // Has to stop the test on failure, as back() on an empty vector is undefined.
  ASSERT_FALSE(journal.empty());
  EXPECT_NE(journal.back().find("panne"), std::string::npos);
  // The loop is one shared instance, so this handler is removed before the second half of the
  // test.
  TBoucleEvenements::Instance().SetSurException(nullptr);

  // A rectangle entry asked while another is open validates that one and opens nothing.
  bool imbrique = true;
  // The nested call is made from avant, while the outer field is open, and has its own output
  // variables. It returns false, and the outer entry ends validated although its step sends no
  // key.
  script = {{"b", 0, [&](TCustomEdit*) {
               std::string t2;
               TypeToucheDeValidation s2 = tvAucune;
               imbrique = SaisirDansRectangle(fiche, tdsTexte, Rect(0, 0, 50, 20), false, 30, false, false, nullptr,
                                              s2, t2);
             }}};
  texte = "a";
  EXPECT_TRUE(SaisirDansRectangle(fiche, tdsTexte, Rect(10, 10, 110, 30), false, 30, false, false, nullptr, sortie,
                                  texte));
  EXPECT_FALSE(imbrique);
  // One field for the entry that failed with an exception and one for the outer rectangle; a
  // nested field would have made it three.
  EXPECT_EQ(ouvertures, 2);
}

// ---- grade field ----

namespace vclliste_edition_test_detail {
// Plays a typed sequence on a grade field that starts from depart with the caret at caret, and
// returns the text shown just before Escape. The entry is always cancelled, so only the editing
// rules are seen, not the range check or the stored value.
std::string TexteApres(EditionTest& t, TForm* fiche, std::deque<Etape>& script, std::vector<std::string>& vus,
                       ValeurNote mini, ValeurNote maxi, bool coefficient, const std::string& depart, int caret,
                       const std::string& frappe) {
  // Emptied so that the last element can only come from this call.
  vus.clear();
  script = {{frappe, VK_ESCAPE, [&](TCustomEdit* c) {
               c->SetText(depart);
               c->SetSelStart(caret);
               // With a selection, the first character would replace text instead of being typed
               // at the caret.
               c->SetSelLength(0);
             }}};
  uint8_t res = 0;
  ValeurNote v = NoteDepuisReel(5);
  SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, mini, maxi, false, nullptr, res, v, coefficient);
  (void)t;
  // "?" means the hook played no step; no expected text in the case table equals it, so such a
  // case fails.
  return vus.empty() ? std::string("?") : vus.back();
}
}  // namespace vclliste_edition_test_detail

TEST_F(EditionTest, ChampDeNoteMarquesEtTouches) {
  using vclliste_edition_test_detail::TexteApres;
  const ValeurNote zero = NoteDepuisReel(0), cent = NoteDepuisReel(100), vingt = NoteDepuisReel(20);
  // One row per typing rule. In marks, a single letter replaces the whole text: "12,00" plus "a"
  // shows "Abs". Typing "0" after the "10" of "10,00" gives "100,0" when the maximum is 100 and
  // changes nothing when it is 20.
  struct Cas {
    bool coefficient;
    // The bounds change what may be typed: a negative minimum lets "-" switch the sign on and off,
    // as the two rows with -10 show, while a minimum of 0 refuses it.
    ValeurNote mini, maxi;
    std::string depart;
    int caret;
    // In the last row, "," then "7" typed after the "12" of "12,00" gives "12,70": the separator
    // already there is not doubled. A space empties the field.
    std::string frappe, attendu;
  } cas[] = {
      {false, zero, vingt, "12,00", 0, "a", "Abs"},
      {false, zero, vingt, "12,00", 0, "R", "N.Rdu"},
      {false, zero, vingt, "12,00", 0, "n", "N.Not"},
      {false, zero, vingt, "12,00", 0, "d", "Disp"},
      {false, zero, vingt, "12,00", 0, "i", "Inap"},
      {true, zero, vingt, "12,00", 0, "a", "12,00"},  // coefficient mode: no marks
      {false, zero, cent, "10,00", 2, "0", "100,0"},
      {false, zero, vingt, "10,00", 2, "0", "10,00"},  // five characters at most
      {false, zero, vingt, "5,00", 0, "-", "5,00"},  // no sign with a minimum of 0
      {true, NoteDepuisReelSigne(-10), vingt, "5,00", 0, "-", "-5,00"},
      {true, NoteDepuisReelSigne(-10), vingt, "-5,00", 1, "-", "5,00"},
      {false, zero, vingt, "12,00", 1, " ", ""},
      {false, zero, vingt, "12,00", 2, ",7", "12,70"},
  };
  // The failure message shows the start text and the keys, which tells the rows apart.
  for (const Cas& c : cas)
    EXPECT_EQ(TexteApres(*this, fiche, script, textesVus, c.mini, c.maxi, c.coefficient, c.depart, c.caret,
                         c.frappe),
              c.attendu)
        << c.depart << " + " << c.frappe;
  // Backspace on a mark empties the field.
  EXPECT_EQ(TexteApres(*this, fiche, script, textesVus, zero, vingt, false, "Abs", 3, ""), "Abs");
}

// Follows one value through a chain of entries: v goes from 5 to 12.5, stays there through three
// refused entries, then becomes 7. The order of the blocks matters because later checks rely on
// what earlier ones stored.
TEST_F(EditionTest, ChampDeNoteValidationEtBornes) {
  const ValeurNote zero = NoteDepuisReel(0), vingt = NoteDepuisReel(20);
  uint8_t res = 0;
  ValeurNote v = NoteDepuisReel(5);
  // texte is left empty because avant writes the whole text; the step then only sends the closing
  // key.
  script = {{"", VK_ESCAPE, [](TCustomEdit* c) { c->SetText("12,50"); }}};
  EXPECT_FALSE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, false, nullptr, res, v));
  EXPECT_EQ(v, NoteDepuisReel(5));
  script = {{"", VK_RETURN, [](TCustomEdit* c) { c->SetText("12,50"); }}};
  EXPECT_TRUE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, false, nullptr, res, v));
  EXPECT_EQ(v, NoteDepuisReel(12.5));
  EXPECT_EQ(res, tvRetour);
  // Once the call is over, the in-progress flag and the open-field pointer must both be back to
  // their idle values.
  EXPECT_FALSE(ChampsSaisieEnCours);
  EXPECT_EQ(SaisieNoteOuverte, nullptr);

  // Out of range: told once, and the entry ends with nothing stored.
  Messages.clear();
  ouvertures = 0;
  // The second step is a trap: if the field opened again after the message, it would take "19,00",
  // validate and raise ouvertures to 2.
  script = {{"", VK_RETURN, [](TCustomEdit* c) { c->SetText("25,00"); }},
            {"", VK_RETURN, [](TCustomEdit* c) { c->SetText("19,00"); }}};
  EXPECT_FALSE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, false, nullptr, res, v));
  EXPECT_EQ(v, NoteDepuisReel(12.5));
  EXPECT_EQ(ouvertures, 1);
  ASSERT_EQ(Messages.size(), 1u);
  // The minimum takes five characters like the maximum, so "0,00" is padded and two spaces follow
  // "entre".
  EXPECT_EQ(Messages[0], "La valeur doit \xEAtre comprise entre  0,00 et 20,00.");
  // Left by focus out of range, even validating on exit: told once, nothing stored.
  Messages.clear();
  // The field loses the focus with a refused value. Both the focus change and the closing could
  // report it, hence the check for exactly one message.
  script = {{"", 0, [this](TCustomEdit* c) {
               c->SetText("25,00");
               autre->SetFocus();
             }}};
  EXPECT_FALSE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, true, nullptr, res, v));
  EXPECT_EQ(v, NoteDepuisReel(12.5));
  EXPECT_EQ(Messages.size(), 1u);
  // The next entry is told again.
  script = {{"", VK_RETURN, [](TCustomEdit* c) { c->SetText("30,00"); }}};
  EXPECT_FALSE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, false, nullptr, res, v));
  // Messages was not cleared since the previous entry: one text from there plus one from here.
  EXPECT_EQ(Messages.size(), 2u);

  // Leaving with an empty text cancels, unless the field validates on exit.
  auto vider = [this](TCustomEdit* c) {
    c->SetText("");
    autre->SetFocus();
  };
  script = {{"", 0, vider}};
  EXPECT_FALSE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, false, nullptr, res, v));
  // The same exit by focus, but with a filled field and validation on exit requested, stores 7.
  script = {{"", 0, [this](TCustomEdit* c) {
               c->SetText("7,00");
               autre->SetFocus();
             }}};
  EXPECT_TRUE(SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, true, nullptr, res, v));
  EXPECT_EQ(v, NoteDepuisReel(7));

  // A second request while one is open is refused; the open one counts as an entry in progress.
  bool second = true, enCours = false;
  // The inner request writes to its own w and r, so v and res cannot be touched by it.
  // TestSaisieEnCours is asked first, while the outer field is surely still open.
  script = {{"", VK_ESCAPE, [&](TCustomEdit*) {
               ValeurNote w = 0;
               uint8_t r = 0;
               enCours = TestSaisieEnCours();
               second = SaisirNoteOuCoefficient(fiche, Rect(0, 0, 50, 20), false, 0, zero, vingt, false, nullptr, r,
                                                w);
             }}};
  // Needed before the entry, so that the test made from inside the field can see the grade field.
  InstallerTestSaisieNote();
  SaisirNoteOuCoefficient(fiche, Rect(10, 10, 80, 30), false, 0, zero, vingt, false, nullptr, res, v);
  EXPECT_FALSE(second);
  EXPECT_TRUE(enCours);
  // The answer has to fall back to false as soon as the field is closed.
  EXPECT_FALSE(TestSaisieEnCours());
}

// ---- named columns ----

namespace vclliste_edition_test_detail {
// Adds a 330 by 150 list with rows of 20 and helpers that read the column order in two ways: as
// displayed, and in full with the hidden columns.
class ColonnesTest : public EditionTest {
 protected:
  void SetUp() override {
    EditionTest::SetUp();
    liste = new TKalStringList(fiche);
    liste->SetParent(fiche);
    liste->SetBounds(10, 10, 330, 150);
    liste->SetDefaultRowHeight(20);
  }
  // Declares columns 80 wide with no procedure. Identifiers follow the order of declaration from
  // 1, so "C" in {"A", "B", "C"} is column 3.
  void Declarer(const std::vector<std::string>& noms) {
    for (const std::string& n : noms) liste->AjouterColonne(n, 80, nullptr, nullptr, nullptr, nullptr, "Titre " + n);
  }
  std::vector<std::string> Affichage() {
    std::vector<std::string> v;
    for (int i = 1; i <= liste->ColCount(); ++i) v.push_back(liste->GetNomColonneAffichee(i));
    return v;
  }
  // Goes from position to identifier to name: after a move, the position and the identifier of a
  // column differ.
  std::vector<std::string> Complet() {
    std::vector<std::string> v;
    for (int i = 1; i <= liste->GetNombreColonnes(); ++i) v.push_back(liste->GetNomColonne(liste->GetColonneALaPosition(i)));
    return v;
  }
  // Gives the centre of a cell in form coordinates, adding the list's position and its 2 pixel
  // border. For cell (0, 0), 80 by 20 in a list at (10, 10), that is 10 + 2 + 40 = 52 and 10 + 2 +
  // 10 = 22. The cell must be in view: an empty rectangle would put the point at the list's
  // corner.
  TPoint Centre(int col, int row) {
    TRect r = liste->RectangleCellule(col, row);
    return Point(liste->Left() + 2 + (r.Left + r.Right) / 2, liste->Top() + 2 + (r.Top + r.Bottom) / 2);
  }
  TKalStringList* liste = nullptr;
};
using V = std::vector<std::string>;
}  // namespace vclliste_edition_test_detail

using vclliste_edition_test_detail::ColonnesTest;
using vclliste_edition_test_detail::V;

// Walks one list through declaring, hiding, forbidding, moving and resizing; each step starts from
// the order left by the one before.
TEST_F(ColonnesTest, DeclarerMontrerCacherDeplacer) {
  // Set before the columns are declared, to check below that the declaration brings the right
  // fixed columns back to 0.
  liste->SetRightFixedCols(1);
  Declarer({"A", "B", "C"});
  EXPECT_EQ(liste->ChercherColonne("C"), 3);
  EXPECT_EQ(liste->ColCount(), 3);
  EXPECT_EQ(liste->RightFixedCols(), 0);
  liste->SetColonneAfficheeParNom("B", false);
  EXPECT_EQ(Affichage(), (V{"A", "C"}));
  liste->SetColonneAfficheeParNom("B", true);
  EXPECT_EQ(Affichage(), (V{"A", "B", "C"}));
  liste->SetColonneAutoriseeParNom("B", false);
  EXPECT_EQ(Affichage(), (V{"A", "C"}));
  // Asking to show a forbidden column has no effect; it must be allowed first, as the next lines
  // do.
  liste->SetColonneAfficheeParNom("B", true);
  EXPECT_EQ(Affichage(), (V{"A", "C"}));
  liste->SetColonneAutoriseeParNom("B", true);
  liste->SetColonneAfficheeParNom("B", true);
  EXPECT_EQ(Affichage(), (V{"A", "B", "C"}));
  liste->DeplacerColonneParNom("A", 3);
  EXPECT_EQ(Complet(), (V{"B", "C", "A"}));
  EXPECT_EQ(Affichage(), (V{"B", "C", "A"}));
  liste->SetLargeurColonneParNom("C", 120);
  // After the move the order is B, C, A, so C is grid column 1, counted from 0.
  EXPECT_EQ(liste->GetColWidths(1), 120);
  // An unknown name gives the width of grid column 0 instead of throwing.
  EXPECT_EQ(liste->GetLargeurColonneParNom("inconnue"), liste->GetColWidths(0));
  // B and C stand before A, each taking its width plus 1 pixel of line: 80 + 1 and 120 + 1.
  EXPECT_EQ(liste->GetAbscisseColonne("A"), 3 + 81 + 121);
  EXPECT_EQ(liste->GetNomColonneAbscisse(100), "C");
  EXPECT_EQ(liste->LargeurIdeale(), 1 + 81 + 121 + 81 + 4);
  // A second column with a declared name is reported; the name still finds the first.
  Messages.clear();
  // The column is added in spite of the message and gets the next identifier, 4.
  EXPECT_EQ(liste->AjouterColonne("A", 50, nullptr, nullptr, nullptr, nullptr, ""), 4);
  ASSERT_EQ(Messages.size(), 1u);
  // The literal is cut after \xE9 because the following "e" is a hexadecimal digit and would be
  // read as part of the escape.
  EXPECT_EQ(Messages[0], "ATTENTION : la colonne nomm\xE9" "e 'A' existe d\xE9j\xE0 ");
  EXPECT_EQ(liste->ChercherColonne("A"), 1);
  liste->SetColonneEditable(1, true);
  EXPECT_FALSE(liste->EstColonneEditable(1));  // no edit procedure
}

TEST_F(ColonnesTest, GlisserUneColonneEtSaBordure) {
  Declarer({"A", "B", "C"});
  // Without fixed columns, grid column 0 is A and takes part in the drag.
  liste->SetFixedCols(0);
  liste->SetOptions(liste->Options() | goColMoving | goColSizing);
  std::vector<std::pair<int, int>> deplacees;
  liste->OnColumnMoved = [&](TObject*, int a, int b) { deplacees.push_back({a, b}); };
  // Both points are taken before the drag, while the columns are still in their first order.
  TPoint a = Centre(0, 0), b = Centre(2, 0);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, a.X, a.Y);
  fiche->InjecterSourisDeplacee(ssLeft, b.X, b.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, b.X, b.Y);
  ASSERT_EQ(deplacees.size(), 1u);
  // The event gives grid positions, from 0 to 2, not column identifiers.
  EXPECT_EQ(deplacees[0], std::make_pair(0, 2));
  EXPECT_EQ(Affichage(), (V{"B", "C", "A"}));
  EXPECT_EQ(Complet(), (V{"B", "C", "A"}));
  // Border of the first grid column (B): its new width goes back to B's descriptor.
  std::vector<int> tailles;
  liste->SurTailleColonneChangee = [&](TObject*, int id) { tailles.push_back(id); };
  // B covers pixels 0 to 79 inside the border, so pixel 80 is the line at its right edge, where a
  // resize starts. The 10 pixel drag then makes 90.
  const int x = liste->Left() + 2 + 80, y = liste->Top() + 2 + 5;
  fiche->InjecterSourisEnfoncee(mbLeft, 0, x, y);
  fiche->InjecterSourisDeplacee(ssLeft, x + 10, y);
  fiche->InjecterSourisRelachee(mbLeft, 0, x + 10, y);
  // The event carries B's identifier, 2, although B now stands first in the grid.
  EXPECT_EQ(tailles, std::vector<int>{2});
  EXPECT_EQ(liste->GetLargeurColonne(2), 90);
}

TEST_F(ColonnesTest, BulleDEnTete) {
  Declarer({"A", "B"});
  liste->ShowKalHint = true;
  TPoint p = Centre(1, 0);
  // The bubble lives as long as the right button is down: pressing on the header of B creates it
  // and the release below must destroy it.
  fiche->InjecterSourisEnfoncee(mbRight, 0, p.X, p.Y);
  ASSERT_NE(FantomeCourant, nullptr);
  EXPECT_TRUE(liste->BulleEnTete());
  EXPECT_EQ(FantomeCourant->Caption(), "Titre B");
  EXPECT_EQ(FantomeCourant->Color(), 0xE1FFFF);
  EXPECT_TRUE(FantomeCourant->Visible());
  fiche->InjecterSourisRelachee(mbRight, 0, p.X, p.Y);
  EXPECT_EQ(FantomeCourant, nullptr);
  EXPECT_FALSE(liste->BulleEnTete());
}

// ---- editing loops over a small model ----

namespace vclliste_edition_test_detail {
// Joins the list to a small table of strings: modele holds the stored rows and nouvelle the row
// being created. The edit procedures read and write them, and the end-of-creation handler moves
// nouvelle into modele.
class EditionListeTest : public ColonnesTest {
 protected:
  void SetUp() override {
    ColonnesTest::SetUp();
    modele = {{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}};
  }
  // Builds the edit procedure of one column: it opens a field over the cell, writes the validated
  // text back, and sets continuer to false on a cancel so that the loop stops.
  ProcedureEdition Edition(int champ) {
    return [this, champ](TKalCustomList* l, int col, int row, TypeToucheDeValidation& t, bool& continuer) {
      // Noted before the field opens, so cancelled fields appear in modes too.
      modes.push_back(l->ModeEnCours);
      EXPECT_TRUE(EditionListeEnCours);
      const bool creation = l->ModeEnCours & 2;
      // Grid rows include the fixed ones: with two of them, grid row 2 is modele[0]. The creation
      // line is itself a fixed row and would give a negative index, so its text comes from
      // nouvelle.
      std::string texte = creation ? nouvelle[champ] : modele[row - l->FixedRows()][champ];
      // testeur is read through this at each call, so a test can change it after the columns are
      // declared.
      if (!SaisirDansCellule(l, tdsTexte, col, row, 30, true, false, testeur, t, texte)) {
        continuer = false;
        return;
      }
      (creation ? nouvelle[champ] : modele[row - l->FixedRows()][champ]) = texte;
    };
  }
  void Declarer(bool avecB) {
    liste->AjouterColonne("A", 80, nullptr, nullptr, nullptr, Edition(0), "A");
    // With avecB false, B has no edit procedure and the loops have to step over it.
    liste->AjouterColonne("B", 80, nullptr, nullptr, nullptr, avecB ? Edition(1) : nullptr, "B");
    liste->AjouterColonne("C", 80, nullptr, nullptr, nullptr, Edition(2), "C");
    // Comes after the columns, because SetFixedCols throws unless the fixed columns are fewer than
    // the columns.
    liste->SetFixedCols(0);
    // ActualiserListe adds the current fixed rows to this number, so a test that wants two fixed
    // rows sets them before calling Declarer.
    liste->ActualiserListe(static_cast<int>(modele.size()), 1, 0);
    liste->SurTerminerCreation = [this](TKalCustomList* l) {
      modele.push_back(nouvelle);
      // Without this, the next new row would start with the texts of the one just stored.
      nouvelle = {};
      static_cast<TKalDrawList*>(l)->ActualiserListe(static_cast<int>(modele.size()), 1, 0);
      return true;
    };
    // Counts ended loops, not fields: a loop through several cells adds one.
    liste->SurTerminerEdition = [this](TKalCustomList*) { ++terminees; };
  }
  std::vector<std::array<std::string, 3>> modele;
  std::array<std::string, 3> nouvelle{};
  std::vector<int> modes;
  int terminees = 0;
  TTesteurTouche testeur;
};
}  // namespace vclliste_edition_test_detail

using vclliste_edition_test_detail::EditionListeTest;

TEST_F(EditionListeTest, LigneDeCreation) {
  liste->SetKalOptions(AvecCreation | AvecModification);
  // Row 0 holds the titles, row 1 is the creation line, and the data starts at row 2. Hence 3 + 2
  // = 5 rows below.
  liste->SetFixedRows(2);
  Declarer(true);
  ASSERT_EQ(liste->RowCount(), 5);
  // A row is selected first so that the later count of 0 shows that creation clears the selection.
  liste->SelectionnerLigne(1);
  // Enter goes on in creation order; after the last column the row is stored and a new one starts.
  script = {{"x1", VK_RETURN}, {"y1", VK_RETURN}, {"z1", VK_RETURN}, {"x2", VK_ESCAPE}};
  TPoint p = Centre(1, 1);
  // The press lands in column B, yet the first text ends up in A: creation starts from the first
  // column, not the clicked one.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  ASSERT_EQ(modele.size(), 4u);
  EXPECT_EQ(modele[3], (std::array<std::string, 3>{"x1", "y1", "z1"}));
  // Four fields opened: the three that filled the row and the one cancelled at the start of the
  // next row.
  EXPECT_EQ(modes, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(terminees, 1);
  EXPECT_EQ(liste->ModeEnCours, 0);
  EXPECT_FALSE(EditionListeEnCours);
  EXPECT_EQ(liste->GetNombreSelectionnes(), 0);
  EXPECT_EQ(liste->RowCount(), 6);
  // The loop must leave the list's options as a list at rest has them, with range selection on and
  // editing off.
  EXPECT_TRUE(liste->Options() & goRangeSelect);
  EXPECT_FALSE(liste->Options() & goEditing);

  // Under the default continuation, Tab keeps editing the same column of the creation line.
  testeur = [](uint16_t k, TShiftState, bool, TypeToucheDeValidation& s, bool) {
    // Gives an exit kind for Tab and Enter only; returning false leaves the other keys to the
    // field.
    if (k == VK_TAB) s = tvTabulationAvant;
    else if (k == VK_RETURN) s = tvRetour;
    else return false;
    return true;
  };
  modes.clear();
  std::string revu;
  int colonne = -1;
  // The second field shows "t" again, so the validated text stayed in nouvelle although the row
  // was not stored; Escape then leaves modele at four rows.
  script = {{"t", VK_TAB}, {"u", VK_ESCAPE, [&](TCustomEdit* c) {
              revu = c->Text();
              colonne = liste->CelluleCourante().X;
            }}};
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(revu, "t");
  EXPECT_EQ(colonne, 0);
  EXPECT_EQ(modele.size(), 4u);
}

TEST_F(EditionListeTest, ModificationEnPlace) {
  liste->SetKalOptions(AvecModification | AvecMultiSelec);
  Declarer(false);
  int dbl = 0;
  liste->OnDblClick = [&](TObject*) { ++dbl; };
  // Enter edits the same column on the next row, which becomes the selection; Escape ends.
  script = {{"neuf", VK_RETURN}, {"", VK_ESCAPE}};
  // Grid row 2 is modele[1] here, as the list has one fixed row.
  TPoint p = Centre(0, 2);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(modele[1][0], "neuf");
  EXPECT_EQ(modele[2][0], "a3");
  EXPECT_EQ(liste->GetNombreSelectionnes(), 1);
  EXPECT_EQ(liste->GetLigneSelectionnee(1), 3);
  // Two fields were opened, but they belong to one loop, which ends once.
  EXPECT_EQ(terminees, 1);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(liste->ModeEnCours, 0);

  // Tab skips the column without an edit procedure; at the last row Enter ends the loop.
  testeur = [](uint16_t k, TShiftState, bool, TypeToucheDeValidation& s, bool) {
    if (k == VK_TAB) s = tvTabulationAvant;
    else if (k == VK_RETURN) s = tvRetour;
    else return false;
    return true;
  };
  terminees = 0;
  // Starting in A of the last row, Tab jumps over B to C. Enter has no row below to go to, so one
  // loop writes "q" and "z" and leaves "b3" alone.
  script = {{"q", VK_TAB}, {"z", VK_RETURN}};
  p = Centre(0, 3);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(modele[2][0], "q");
  EXPECT_EQ(modele[2][1], "b3");
  EXPECT_EQ(modele[2][2], "z");
  EXPECT_EQ(terminees, 1);
  EXPECT_EQ(liste->CelluleCourante(), (TListCoord{2, 3}));

  // Without modification allowed, a double click only selects and raises OnDblClick.
  liste->SetKalOptions(AvecMultiSelec);
  dbl = 0;
  ouvertures = 0;
  p = Centre(1, 1);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(ouvertures, 0);
  EXPECT_EQ(liste->GetLigneSelectionnee(1), 1);
}

// A list wider than its view: Tab carries the modification to a column
// scrolled out of sight, which comes into view so that its field shows over it.
TEST_F(EditionListeTest, TabulationVersUneColonneHorsDeVue) {
  liste->SetKalOptions(AvecModification);
  // Three columns of 200 plus their lines need about 600 pixels, while the list shows 326 at most.
  // The third one starts past 400, out of view.
  for (int i = 0; i < 3; ++i) {
    const std::string n(1, static_cast<char>('A' + i));
    liste->AjouterColonne(n, 200, nullptr, nullptr, nullptr, Edition(i), n);
  }
  liste->SetFixedCols(0);
  liste->ActualiserListe(static_cast<int>(modele.size()), 1, 0);
  ASSERT_TRUE(liste->RectangleCellule(2, 1).Vide()) << "the third column starts out of view";
  testeur = [](uint16_t k, TShiftState, bool, TypeToucheDeValidation& s, bool) {
    if (k == VK_TAB)
      s = tvTabulationAvant;
    else if (k == VK_RETURN)
      s = tvRetour;
    else
      return false;
    return true;
  };
  // A field that opens out of sight takes no key: it is cancelled here so that the test ends.
  bool horsDeVue = false;
  // Runs inside the entry loop every 20 ms. A hidden field would get no typed key and the loop
  // would not end, so the timer cancels it and notes the fact.
  TMinuterie garde;
  garde.SetInterval(20);
  garde.OnTimer = [&] {
    if (ChampSaisieCourant && !ChampSaisieCourant->Visible()) {
      horsDeVue = true;
      TerminerSaisie(ChampSaisieCourant, false);
    }
  };
  garde.SetEnabled(true);
  bool placee = false;
  // The checks run in avant of the third step, the moment when the field of column C is open and
  // can be measured.
  script = {{"p", VK_TAB}, {"q", VK_TAB}, {"r", VK_ESCAPE, [&](TCustomEdit* c) {
                                             placee = c->Visible() && c->Left() >= 0 &&
                                                      c->Left() + c->Width() <= liste->ClientWidth() &&
                                                      liste->CelluleCourante() == TListCoord{2, 1};
                                           }}};
  const TPoint p = Centre(0, 1);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  // Stopped before the results are read, so that it can no longer change horsDeVue.
  garde.SetEnabled(false);
  EXPECT_FALSE(horsDeVue);
  EXPECT_TRUE(placee);
  EXPECT_EQ(modele[0][0], "p");
  EXPECT_EQ(modele[0][1], "q");
  EXPECT_EQ(ouvertures, 3);
  EXPECT_EQ(liste->ModeEnCours, 0);
  EXPECT_FALSE(liste->RectangleCellule(2, 1).Vide());
}

// With no column to edit, a click on the creation line must end the loop at once: the end is
// reported, but no row is stored and no field opens.
TEST_F(EditionListeTest, CreationSansProcedureFinitAussitot) {
  liste->SetKalOptions(AvecCreation);
  liste->SetFixedRows(2);
  liste->AjouterColonne("A", 80, nullptr, nullptr, nullptr, nullptr, "A");
  liste->SetFixedCols(0);
  int terminees = 0, creations = 0;
  liste->SurTerminerEdition = [&](TKalCustomList*) { ++terminees; };
  liste->SurTerminerCreation = [&](TKalCustomList*) {
    ++creations;
    return true;
  };
  TPoint p = Centre(0, 1);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(terminees, 1);
  EXPECT_EQ(creations, 0);
  EXPECT_EQ(ouvertures, 0);
}

TEST_F(EditionListeTest, ImagesDeLaLigneDeCreation) {
  liste->SetKalOptions(AvecCreation);
  liste->SetFixedRows(2);
  Declarer(true);
  QImage img = CaptureControle(liste);
  const TRect g = liste->RectangleCellule(0, 1), d = liste->RectangleCellule(2, 1);
  // The captured image includes the 2 pixel border, which cell rectangles do not, so it is added
  // to both coordinates.
  const int y = 2 + g.Top + g.Height() / 2;
  // Left indicator: a navy triangle from Left + 1 + 3; right one ending at Right - 1 - 3.
  EXPECT_EQ(PixelDe(img, 2 + g.Left + 1 + 4, y), clNavy);
  // Comes to Right - 6, a point inside the triangle of the last column.
  EXPECT_EQ(PixelDe(img, 2 + d.Right - 1 - 12 + 7, y), clNavy);
  EXPECT_EQ(PixelDe(img, 2 + g.Left + 40, y), 0xFFFF80);
}

// A published list with a fixed column, a selection, the creation line and an open
// entry field, saved for a person to look at when VESTRAL_SAVE_PNG names a folder.
TEST_F(EditionTest, GalerieListePubliee) {
  DefinirMetriquesPolice(nullptr);  // real font metrics for a true picture
  fiche->SetBounds(0, 0, 540, 300);
  fiche->SetColor(clBtnFace);
  fiche->Font().Name = "Arial";
  fiche->Font().Height = -12;
  auto* liste = new TKalStringList(fiche);
  liste->SetParent(fiche);
  liste->SetParentFont(true);
  liste->SetBounds(8, 8, 524, 224);
  liste->SetDefaultRowHeight(20);
  liste->SetKalOptions(AvecCreation | AvecModification | AvecMultiSelec);
  liste->SetFixedRows(2);
  const std::vector<std::array<std::string, 5>> lignes = {
      {"1", "POSTE-CDI-01", "Martin", "192.168.1.21", "08:02:14"},
      {"2", "POSTE-VS-02", "Lefebvre", "192.168.1.34", "08:15:40"},
      {"3", "SALLE-B12", "Durand", "192.168.1.57", "09:01:03"},
      {"4", "SECRETARIAT", "Moreau", "192.168.1.12", "09:12:55"},
      {"5", "POSTE-CDI-02", "Garnier", "192.168.1.22", "10:30:08"},
      {"6", "INTENDANCE", "Roux", "192.168.1.40", "10:41:27"},
      {"7", "SALLE-A03", "Fournier", "192.168.1.61", "11:05:19"},
      {"8", "VIE-SCOLAIRE", "Girard", "192.168.1.35", "11:20:44"},
      {"9", "POSTE-PROF-04", "Bonnet", "192.168.1.74", "11:58:02"},
      {"10", "SALLE-C01", "Mercier", "192.168.1.80", "12:10:36"},
  };
  // Returns a drawing procedure that holds its own copy of the title.
  auto titre = [](const std::string& t) {
    return [t](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) {
      DessinerTexteCentreEnRelief(l->Canvas(), r, t, true);
    };
  };
  auto donnee = [&lignes](int champ, unsigned format) {
    return [&lignes, champ, format](TKalCustomList* l, int, int row, TRect& r, TListKalDrawState) {
      // A row above the data gives a negative difference, which becomes a huge size_t, so the one
      // test on the size rejects rows on both sides of the data.
      const size_t i = static_cast<size_t>(row - l->FixedRows());
      if (i < lignes.size()) DessinerTexteCellule(l->Canvas(), r, 2, 0, lignes[i][static_cast<size_t>(champ)], format);
    };
  };
  auto creation = [](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) {
    DessinerTexteCellule(l->Canvas(), r, 2, 0, "", DT_VCENTER);
  };
  // Opens each field on the same short text and stores nothing; the result goes into c, so a
  // cancel stops the loop.
  auto edition = [](TKalCustomList* l, int col, int row, TypeToucheDeValidation& t, bool& c) {
    std::string texte = "Lef";
    c = SaisirDansCellule(l, tdsTexte, col, row, 30, false, false, nullptr, t, texte);
  };
  const unsigned g = DT_VCENTER | DT_LEFT, m = DT_VCENTER | DT_CENTER;
  liste->AjouterColonne("Numero", 34, titre("N\xB0"), creation, donnee(0, m), nullptr, "N\xB0");
  liste->AjouterColonne("Poste", 130, titre("Poste"), creation, donnee(1, g), edition, "Poste");
  liste->AjouterColonne("Utilisateur", 120, titre("Utilisateur"), creation, donnee(2, g), edition, "Utilisateur");
  liste->AjouterColonne("Adresse", 120, titre("Adresse IP"), creation, donnee(3, g), nullptr, "Adresse IP");
  liste->AjouterColonne("Heure", 90, titre("Connexion"), creation, donnee(4, m), nullptr, "Connexion");
  liste->SetFixedCols(1);
  liste->ActualiserListe(static_cast<int>(lignes.size()), 1, 0);
  liste->SelectionnerLigne(3);
  liste->SelectionnerLigne(4);
  liste->SetFocus();
  SauverPngSiDemande(fiche, "liste_publiee");
  QImage avant = CaptureControle(liste);
  // Pixels away from the texts: highlight in a selected row, fixed colour kept in its fixed column.
  const TRect sel = liste->RectangleCellule(3, 4), fixe = liste->RectangleCellule(0, 4);
  EXPECT_EQ(PixelDe(avant, 2 + sel.Right - 3, 2 + sel.Top + 2), ColorToRGB(clHighlight));
  EXPECT_EQ(PixelDe(avant, 2 + fixe.Left + 3, 2 + fixe.Top + 2), ColorToRGB(clBtnFace));
  // The user double-clicks the user name of the fifth row: the field opens over the cell.
  bool vu = false;
  // Grid row 6 is the fifth data row because two rows are fixed. The caret goes after "Lef", so
  // the typed "ebvre" completes it to "Lefebvre", and Escape then drops it.
  script = {{"ebvre", VK_ESCAPE, [&](TCustomEdit* c) {
               c->SetSelStart(3);
               SauverPngSiDemande(fiche, "liste_publiee_saisie");
               // Taken while the field is open, since it is gone once the double click returns.
               QImage img = CaptureControle(liste);
               const TRect r = liste->RectangleCellule(2, 6);
               EXPECT_EQ(c->Left(), r.Left + 2);
               EXPECT_EQ(c->Width(), r.Width() - 1);
               EXPECT_EQ(PixelDe(img, r.Right - 4 + 2, r.Top + 3 + 2), ColorToRGB(clWindow));
               vu = true;
             }}};
  const TRect r = liste->RectangleCellule(2, 6);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, liste->Left() + 2 + r.Left + 5, liste->Top() + 2 + r.Top + 5);
  fiche->InjecterSourisRelachee(mbLeft, 0, liste->Left() + 2 + r.Left + 5, liste->Top() + 2 + r.Top + 5);
  // Without this flag, the checks inside the step would be skipped unnoticed if no field opened.
  EXPECT_TRUE(vu);
}

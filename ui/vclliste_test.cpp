// List control: model, geometry, scrolling, selection and gestures through
// injected input, painting read back from the form's image.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "ui/VclFanto.h"
#include "ui/testsupport/EnvironnementUi.h"
#include "ui/vclliste.h"

namespace vclliste_test_detail {

// Runs a list control inside a small form and checks it from the outside: the fixture builds both,
// the tests push mouse and keyboard events through the form, then read back state, callback counts
// or pixels. Points handed to the form are in its coordinates while cell rectangles are in the
// list's client area, so the helpers add the list's position and a 2-pixel border. Gestures and
// typed searches that depend on time read this variable as their clock, so a test lets time pass
// by adding milliseconds to it.
uint64_t Maintenant = 1000;

class ListeTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    // The clock is a global that tests move forward, so each test has to start it again from the
    // same value.
    Maintenant = 1000;
    DefinirHorlogeListe([] { return Maintenant; });
    fiche = new TForm();
    fiche->SetBounds(0, 0, 500, 400);
    liste = new TKalDrawList(fiche);
    liste->SetParent(fiche);
    fiche->Show();
  }
  void TearDown() override {
    // An ASSERT that stops a test in mid-drag returns before the mouse is released, so a ghost may
    // still exist here and has to go explicitly.
    DetruireFantome();
    // The form was given to the list as its owner, so this frees the list too; deleting liste as
    // well would free it twice.
    delete fiche;
    DefinirHorlogeListe(nullptr);
    EnvironnementUi::TearDown();
  }
  // 4 columns of 50, 1 fixed row and column, 20 data rows of 20, 300 x 104 (client 279 x 100).
  void Grille() {
    // Height 104 less two 2-pixel borders gives 100. Width 300 less the borders gives 296, and the
    // vertical bar takes 17 more, which leaves 279.
    liste->SetBounds(10, 10, 300, 104);
    liste->SetColCount(4);
    liste->SetDefaultColWidth(50);
    liste->SetDefaultRowHeight(20);
    liste->SetRowCount(21);
  }
  // Client point of a cell's centre, in the form's coordinates.
  TPoint Centre(int col, int row) {
    // The cell must be at least partly visible: a row scrolled out of view has an empty rectangle,
    // and its centre would name no cell. For cell (1, 2) of Grille the rectangle is 51..101 by
    // 42..62, so the point is (10 + 2 + 76, 10 + 2 + 52) = (88, 64).
    TRect r = liste->RectangleCellule(col, row);
    return Point(liste->Left() + 2 + (r.Left + r.Right) / 2, liste->Top() + 2 + (r.Top + r.Bottom) / 2);
  }
  void Presser(int col, int row, TShiftState s = 0) {
    TPoint p = Centre(col, row);
    fiche->InjecterSourisEnfoncee(mbLeft, s, p.X, p.Y);
  }
  void Cliquer(int col, int row, TShiftState s = 0) {
    // The point is computed once, before the press, so a scroll caused by the press cannot move
    // the place of the release.
    TPoint p = Centre(col, row);
    fiche->InjecterSourisEnfoncee(mbLeft, s, p.X, p.Y);
    fiche->InjecterSourisRelachee(mbLeft, s, p.X, p.Y);
  }
  // Selected rows are numbered from 1, not 0, and come out in ascending row order whatever the
  // order of the clicks; the expected vectors rely on that.
  std::vector<int> Selection() {
    std::vector<int> v;
    for (int i = 1; i <= liste->GetNombreSelectionnes(); ++i) v.push_back(liste->GetLigneSelectionnee(i));
    return v;
  }
  TColor Pixel(int xClient, int yClient) {
    // Captures the control afresh on each call, so a pixel read after a property change shows the
    // new state. The 2 skips the border, as in Centre.
    QImage img = CaptureControle(liste);
    return PixelDe(img, xClient + 2, yClient + 2);
  }
  TForm* fiche = nullptr;
  TKalDrawList* liste = nullptr;
};

// Turns the outcome of a call into a string that can be compared. Only EInvalidListOperation is
// caught: another exception type goes through and fails the test instead of passing for an
// expected message.
std::string MessageErreurListe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EInvalidListOperation& e) {
    return e.Message;
  }
  return "(rien)";
}

}  // namespace vclliste_test_detail

using vclliste_test_detail::ListeTest;
using vclliste_test_detail::MessageErreurListe;

TEST_F(ListeTest, DefautsEtTextesDErreur) {
  TKalDrawList l;
  EXPECT_EQ(l.ColCount(), 5);
  EXPECT_EQ(l.RowCount(), 5);
  EXPECT_EQ(l.Width(), 320);
  EXPECT_EQ(l.Height(), 120);
  EXPECT_EQ(l.FixedCols(), 1);
  EXPECT_EQ(l.FixedRows(), 1);
  EXPECT_EQ(l.RightFixedCols(), 0);
  EXPECT_EQ(l.DefaultMinColWidth(), 5);
  EXPECT_EQ(l.CreateColor(), 0xFFFF80);
  EXPECT_EQ(l.KalOptions(), AvecMultiSelec);
  EXPECT_EQ(l.GetNombreSelectionnes(), 0);
  EXPECT_EQ(l.CelluleCourante(), (TListCoord{1, 1}));

  // The accented letters are single bytes, so the comparison is byte for byte. A hex escape
  // swallows every hex digit after it; here it ends properly because "t" and "r" are not hex
  // digits.
  const std::string colonnes = "Le nombre de colonnes fixes doit \xEAtre inf\xE9rieur au nombre de colonnes";
  l.SetColCount(3);
  l.SetRightFixedCols(1);
  // Left and right fixed columns count together and must leave at least one free column: 2 + 1 is
  // not below 3, so this fails. Further down, 1 + 2 fails in the same way while 1 + 1 passes.
  EXPECT_EQ(MessageErreurListe([&] { l.SetFixedCols(2); }), colonnes);
  l.SetRightFixedCols(0);
  EXPECT_EQ(MessageErreurListe([&] { l.SetRightFixedCols(2); }), colonnes);
  EXPECT_EQ(MessageErreurListe([&] { l.SetRightFixedCols(1); }), "(rien)");
  EXPECT_EQ(MessageErreurListe([&] { l.SetFixedCols(-1); }), "Indice de grille hors limites");
  EXPECT_EQ(MessageErreurListe([&] { l.SetFixedRows(6); }),
            "Le nombre de lignes fixes doit \xEAtre inf\xE9rieur au nombre de lignes");
  // Valid indexes stop at count - 1: there are 3 columns and 5 rows at this point, so 3 and 5 are
  // the first ones refused.
  EXPECT_EQ(MessageErreurListe([&] { l.SetColWidths(3, 10); }), "Indice de grille hors limites");
  EXPECT_EQ(MessageErreurListe([&] { l.SetRowHeights(5, 10); }), "Indice de grille hors limites");
  EXPECT_EQ(MessageErreurListe([&] { l.DeplacerCourante(0, 5, true); }), "Indice de grille hors limites");
  // A rejected value leaves the model as it was.
  EXPECT_EQ(l.FixedCols(), 1);
  EXPECT_EQ(l.RightFixedCols(), 1);

  // Shrinking the column count does not raise: the fixed counts give way and drop to 0. The second
  // list shows the same with one column left, where the default fixed column disappears.
  l.SetColCount(0);
  EXPECT_EQ(l.FixedCols(), 0);
  EXPECT_EQ(l.RightFixedCols(), 0);
  l.SetColCount(1);
  l.SetFixedCols(0);
  TKalDrawList m;
  m.SetColCount(1);
  EXPECT_EQ(m.FixedCols(), 0);
  // Per-index reads never raise.
  EXPECT_EQ(m.GetColWidths(99), 64);
}

TEST_F(ListeTest, LargeursMinimumEtDefauts) {
  TKalDrawList l;
  // A width under the minimum is raised to it without an error, so 2 becomes 5.
  l.SetColWidths(0, 2);
  EXPECT_EQ(l.GetColWidths(0), 5);
  l.SetColWidths(1, 30);
  // Raising the minimum lifts the default width and the columns already set: columns 0 and 1, at 5
  // and 30, both end at 80.
  l.SetDefaultMinColWidth(80);
  EXPECT_EQ(l.DefaultColWidth(), 80);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.GetColWidths(i), 80) << i;
  // The minimum has to come down first, since 40 would otherwise lie under the limit of 80.
  l.SetDefaultMinColWidth(5);
  l.SetColWidths(2, 100);
  // A new default width overwrites individual widths, so the 100 just given to column 2 is lost.
  l.SetDefaultColWidth(40);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.GetColWidths(i), 40) << i;
  // Growing the column count extends an existing width array with the default.
  l.SetColWidths(0, 90);
  l.SetColCount(7);
  EXPECT_EQ(l.GetColWidths(6), 40);
  EXPECT_EQ(l.GetColWidths(0), 90);

  int changements = 0;
  l.OnRowCountChanged = [&](TObject*) { ++changements; };
  // Setting the row count to its current value still fires the event, so a handler cannot take a
  // call as proof that the count differs.
  l.SetRowCount(l.RowCount());
  EXPECT_EQ(changements, 1);
}

TEST_F(ListeTest, GeometrieDesCellules) {
  Grille();
  TInfosDessin d = liste->InfosDessin();
  EXPECT_EQ(liste->ClientWidth(), 279);  // vertical bar shown: 20 rows do not fit
  EXPECT_EQ(liste->ClientHeight(), 100);
  EXPECT_TRUE(liste->BarreActive(SB_VERT));
  EXPECT_FALSE(liste->BarreActive(SB_HORZ));
  // Each column and row carries a 1-pixel line after it, hence 50 + 1 and 20 + 1. The four columns
  // therefore end at 4 * 51 = 204.
  EXPECT_EQ(d.FixeX, 51);
  EXPECT_EQ(d.FixeY, 21);
  EXPECT_EQ(d.DerniereColVisible, 3);
  EXPECT_EQ(d.GrilleX, 204);
  // Rows 1 to 3 fill 21..84. Row 4 would end at 104, past the client height of 100, so it is
  // painted but does not count as visible, and GrilleY stops at 100.
  EXPECT_EQ(d.DerniereLigneVisible, 3);
  EXPECT_EQ(d.GrilleY, 100);
  EXPECT_EQ(liste->VisibleRowCount(), 3);
  EXPECT_EQ(liste->VisibleColCount(), 3);
  EXPECT_EQ(liste->RectangleCellule(0, 0), Rect(0, 0, 50, 20));
  EXPECT_EQ(liste->RectangleCellule(1, 1), Rect(51, 21, 101, 41));
  // With the last argument true the zone takes in the lines after its last column and row: 51 + 2
  // * 51 = 153 and 21 + 2 * 21 = 63. A single cell's rectangle leaves them out.
  EXPECT_EQ(liste->RectangleZone(1, 1, 2, 2, true), Rect(51, 21, 153, 63));
  // The cut row is partly shown; the next one is not.
  EXPECT_EQ(liste->RectangleCellule(1, 4), Rect(51, 84, 101, 100));
  EXPECT_TRUE(liste->RectangleCellule(1, 5).Vide());
  // The points sit on the boundaries. A grid line belongs to the cell before it, so (50, 20) is
  // still cell (0, 0) and (51, 21) opens cell (1, 1). Points right of 204, at a negative x or at y
  // = 100 hit nothing and give -1 for both indexes.
  struct Cas {
    int x, y, col, row;
  } cas[] = {{0, 0, 0, 0}, {60, 30, 1, 1}, {50, 20, 0, 0}, {51, 21, 1, 1}, {250, 30, -1, -1}, {60, 99, 1, 4},
             {-1, 5, -1, -1}, {60, 100, -1, -1}};
  for (const Cas& c : cas) {
    int col = 0, row = 0;
    liste->CelluleSousPoint(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  // The largest top row that still shows row 20 whole: rows 18 to 20 need 63 pixels below the 21
  // of the header, so they fit in 100, while a fourth row would need 105. The columns all fit, so
  // the left one stays at 1.
  EXPECT_EQ(liste->HautGaucheMaximal(3, 20), (TListCoord{1, 18}));
  EXPECT_EQ(liste->TaillePage(), Point(2, 3));
}

TEST_F(ListeTest, DefilementParLesBarresEtLaMolette) {
  Grille();
  liste->ModifierBarreDefilement(SB_VERT, SB_LINEDOWN, 0);
  EXPECT_EQ(liste->LigneDuHaut(), 2);
  // A page of the bar moves two rows for three visible ones, so one row stays in view as a
  // landmark. The Page Down key moves the current row by three instead.
  liste->ModifierBarreDefilement(SB_VERT, SB_PAGEDOWN, 0);
  EXPECT_EQ(liste->LigneDuHaut(), 4);
  liste->ModifierBarreDefilement(SB_VERT, SB_BOTTOM, 0);
  EXPECT_EQ(liste->LigneDuHaut(), 18);
  // Bar positions run from 0 to 32767 and stand for top rows 1 to 18, whatever the number of rows.
  EXPECT_EQ(liste->PositionBarre(SB_VERT), 32767);
  liste->ModifierBarreDefilement(SB_VERT, SB_LINEDOWN, 0);
  EXPECT_EQ(liste->LigneDuHaut(), 18);
  liste->ModifierBarreDefilement(SB_VERT, SB_THUMBTRACK, 16384);
  EXPECT_EQ(liste->LigneDuHaut(), 9);  // 1 + 16384 * 17 / 32767
  liste->ModifierBarreDefilement(SB_VERT, SB_TOP, 0);
  EXPECT_EQ(liste->LigneDuHaut(), 1);
  EXPECT_EQ(liste->PositionBarre(SB_VERT), 0);
  liste->Molette(-120);
  EXPECT_EQ(liste->LigneDuHaut(), 2);
  liste->Molette(120);
  // The second notch up finds row 1 already on top and must not go above the first data row.
  liste->Molette(120);
  EXPECT_EQ(liste->LigneDuHaut(), 1);
  // Without thumb tracking, a moving thumb scrolls nothing.
  liste->SetOptions(liste->Options() & ~goThumbTracking);
  // With tracking on, this position would have brought row 18 to the top.
  liste->ModifierBarreDefilement(SB_VERT, SB_THUMBTRACK, 32767);
  EXPECT_EQ(liste->LigneDuHaut(), 1);
  // Rows that all fit take the bar away and pull the top row back.
  liste->ModifierBarreDefilement(SB_VERT, SB_BOTTOM, 0);
  liste->SetRowCount(4);
  EXPECT_FALSE(liste->BarreActive(SB_VERT));
  EXPECT_EQ(liste->LigneDuHaut(), 1);
}

TEST_F(ListeTest, UneColonneDefileEnPixels) {
  liste->SetBounds(0, 0, 204, 104);
  liste->SetColCount(1);
  liste->SetRowCount(3);
  liste->SetColWidths(0, 500);
  ASSERT_TRUE(liste->BarreActive(SB_HORZ));
  // With a single column the horizontal bar counts pixels, not columns. The client width is read
  // from the control because a vertical bar, when shown, narrows it.
  const int maxi = 500 - liste->ClientWidth();
  EXPECT_EQ(liste->MaxBarre(SB_HORZ), maxi);
  liste->ModifierBarreDefilement(SB_HORZ, SB_LINEDOWN, 0);
  EXPECT_EQ(liste->PositionGauche(), 7);  // width of "0"
  liste->ModifierBarreDefilement(SB_HORZ, SB_BOTTOM, 0);
  EXPECT_EQ(liste->PositionGauche(), maxi);
  liste->ModifierBarreDefilement(SB_HORZ, SB_PAGEDOWN, 0);
  EXPECT_EQ(liste->PositionGauche(), maxi);
  liste->ModifierBarreDefilement(SB_HORZ, SB_TOP, 0);
  EXPECT_EQ(liste->PositionGauche(), 0);
}

TEST_F(ListeTest, ColonneFixeADroiteResteAuBord) {
  Grille();
  liste->SetColCount(8);
  liste->SetRightFixedCols(1);
  const TInfosDessin d = liste->InfosDessin();
  // The right fixed column takes 50 pixels and its line off the client width, which leaves 228 as
  // the limit for the scrolling columns.
  EXPECT_EQ(d.LimiteDroite, 279 - 51);
  const TRect avant = liste->RectangleCellule(7, 1);
  EXPECT_EQ(avant, Rect(228, 21, 278, 41));
  liste->ModifierBarreDefilement(SB_HORZ, SB_BOTTOM, 0);
  EXPECT_GT(liste->ColonneGauche(), 1);
  EXPECT_EQ(liste->RectangleCellule(7, 1), avant);
  int col = 0, row = 0;
  // Hit testing has to give the fixed column priority here, since the scrolled columns pass
  // beneath this point.
  liste->CelluleSousPoint(240, 30, col, row);
  EXPECT_EQ(col, 7);
  // With every column fitting, the right fixed column still sits at the right limit.
  liste->SetColCount(3);
  liste->SetRightFixedCols(1);
  // Columns 0 and 1 end at 102, yet column 2 starts at the limit and not right after them.
  EXPECT_EQ(liste->RectangleCellule(2, 0).Left, liste->InfosDessin().LimiteDroite);
}

TEST_F(ListeTest, ClavierSelectionEtLignesCourantes) {
  Grille();
  liste->SetFocus();
  // The current cell is already on row 1 but nothing is selected, so the first key selects that
  // row without moving. Only the second one goes down.
  fiche->InjecterToucheEnfoncee(VK_DOWN);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  EXPECT_EQ(liste->CelluleCourante(), (TListCoord{1, 1}));
  fiche->InjecterToucheEnfoncee(VK_DOWN);
  EXPECT_EQ(Selection(), std::vector<int>{2});
  EXPECT_EQ(liste->CelluleCourante(), (TListCoord{1, 2}));
  fiche->InjecterToucheEnfoncee(VK_NEXT);
  EXPECT_EQ(Selection(), std::vector<int>{5});
  fiche->InjecterToucheEnfoncee(VK_END);
  EXPECT_EQ(Selection(), std::vector<int>{20});
  EXPECT_EQ(liste->LigneDuHaut(), 18);
  fiche->InjecterToucheEnfoncee(VK_UP);
  EXPECT_EQ(Selection(), std::vector<int>{19});
  fiche->InjecterToucheEnfoncee(VK_HOME);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  EXPECT_EQ(liste->LigneDuHaut(), 1);
  fiche->InjecterToucheEnfoncee(VK_UP);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  // Ctrl moves the top row, not the selection.
  fiche->InjecterToucheEnfoncee(VK_DOWN, ssCtrl);
  EXPECT_EQ(liste->LigneDuHaut(), 2);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  fiche->InjecterToucheEnfoncee(VK_END, ssCtrl);
  // Ctrl+End goes to the last column as well as the last row, unlike plain End, which is checked
  // through the row only.
  EXPECT_EQ(liste->CelluleCourante(), (TListCoord{3, 20}));

  int suppressions = 0;
  liste->SurSuppression = [&](TObject*) { ++suppressions; };
  fiche->InjecterToucheEnfoncee(VK_DELETE);
  EXPECT_EQ(suppressions, 0);  // no deletion allowed
  // Delete needs two things: the option set here and a selection that is not empty. The last key
  // press below, after the selection is cleared, checks the second.
  liste->SetKalOptions(AvecMultiSelec | AvecSuppression);
  fiche->InjecterToucheEnfoncee(VK_DELETE);
  EXPECT_EQ(suppressions, 1);
  liste->ViderSelection();
  fiche->InjecterToucheEnfoncee(VK_DELETE);
  EXPECT_EQ(suppressions, 1);
}

TEST_F(ListeTest, SourisPlagesBasculeEtRefus) {
  Grille();
  // Row 3 is refused throughout this test, so ranges that cross it must leave a hole.
  liste->SurRequeteSelection = [](TObject*, TListCoord c) { return c.Y != 3; };
  int selections = 0, infos = 0, clics = 0;
  liste->SurSelection = [&](TObject*) { ++selections; };
  liste->SurAfficherInfos = [&](TObject*) { ++infos; };
  liste->OnClick = [&](TObject*) { ++clics; };
  Cliquer(1, 2);
  EXPECT_EQ(Selection(), std::vector<int>{2});
  EXPECT_EQ(clics, 1);
  EXPECT_EQ(selections, 1);
  Cliquer(1, 4, ssShift);
  EXPECT_EQ(Selection(), (std::vector<int>{2, 4}));  // row 3 refused
  // Ctrl toggles a single row: the first click takes row 2 out and keeps row 4, the next puts it
  // back in its sorted place.
  Cliquer(1, 2, ssCtrl);
  EXPECT_EQ(Selection(), (std::vector<int>{4}));
  Cliquer(1, 2, ssCtrl);
  EXPECT_EQ(Selection(), (std::vector<int>{2, 4}));
  // A range may also run upwards, and the column clicked makes no difference to the rows selected.
  Cliquer(2, 1, ssShift);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 2, 4}));
  // A refused row is never selected by a plain click.
  Cliquer(1, 3);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 2, 4}));
  liste->SetKalOptions(AvecMultiSelec | AvecToggle);
  // With AvecToggle a plain click acts like a Ctrl click: row 1 was selected, so it leaves the
  // selection and the other rows stay.
  Cliquer(1, 1);
  EXPECT_EQ(Selection(), (std::vector<int>{2, 4}));
  liste->SetKalOptions(SansSelection | AvecMultiSelec);
  // SansSelection wins over the other option, which the setter drops instead of storing both.
  EXPECT_EQ(liste->KalOptions(), SansSelection);
  liste->ViderSelection();
  Cliquer(1, 2);
  fiche->InjecterToucheEnfoncee(VK_DOWN);
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(DernierEtatTouches, 0);
  EXPECT_GT(infos, 0);
}

TEST_F(ListeTest, RechercheTapeeAvecHorloge) {
  Grille();
  std::vector<std::string> cherches;
  // The callback receives the whole text typed so far and returns the row to select; 7 lies
  // outside the rows visible at the start.
  liste->SurParseur = [&](TObject*, const std::string& s) {
    cherches.push_back(s);
    return 7;
  };
  liste->SetFocus();
  fiche->InjecterCaractere('d');
  vclliste_test_detail::Maintenant += 500;
  fiche->InjecterCaractere('u');
  // Characters join the same search while the pauses are short: 500 ms extends "d" to "du", but
  // 1001 ms starts again with "p".
  vclliste_test_detail::Maintenant += 1001;
  fiche->InjecterCaractere('p');
  EXPECT_EQ(cherches, (std::vector<std::string>{"d", "du", "p"}));
  EXPECT_EQ(Selection(), std::vector<int>{7});
  EXPECT_EQ(liste->CelluleCourante().Y, 7);
  // Backspace also calls the parser, even when it leaves the text empty.
  fiche->InjecterCaractere(8);
  EXPECT_EQ(cherches.back(), "");
  // The clock stands still in this loop, so the 25 characters belong to one search and the text
  // stops growing at 20.
  for (int i = 0; i < 25; ++i) fiche->InjecterCaractere('x');
  EXPECT_EQ(cherches.back().size(), 20u);
}

TEST_F(ListeTest, GlisserPourSupprimer) {
  Grille();
  liste->SetKalOptions(AvecMultiSelec | AvecSuppression);
  int suppressions = 0;
  // The handler only counts and removes no row, so the same cell and point can serve for every
  // gesture below.
  liste->SurSuppression = [&](TObject*) { ++suppressions; };
  TPoint p = Centre(1, 2);
  // Pressed and released before 400 ms without moving: only selected.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  EXPECT_TRUE(liste->GlisserArme());
  EXPECT_EQ(liste->ModeEnCours, 4);
  // One millisecond short of the delay, and the move is one pixel only, so neither trigger is
  // reached.
  vclliste_test_detail::Maintenant += 399;
  fiche->InjecterSourisDeplacee(ssLeft, p.X + 1, p.Y);
  EXPECT_FALSE(liste->GlissementEnCours());
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X + 1, p.Y);
  EXPECT_EQ(suppressions, 0);
  EXPECT_EQ(Selection(), std::vector<int>{2});
  // Held 400 ms: the drag starts; dropped inside the list it deletes nothing.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  vclliste_test_detail::Maintenant += 400;
  fiche->InjecterSourisDeplacee(ssLeft, p.X, p.Y + 1);
  ASSERT_TRUE(liste->GlissementEnCours());
  ASSERT_NE(FantomeCourant, nullptr);
  EXPECT_EQ(FantomeCourant->Color(), clNavy);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y + 1);
  EXPECT_EQ(suppressions, 0);
  EXPECT_EQ(FantomeCourant, nullptr);
  EXPECT_EQ(liste->ModeEnCours, 0);
  // Moved more than 5 pixels and dropped outside: deleted once; the ghost turned red outside.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  // The clock has not moved since the press, so distance alone starts this drag; 6 is the first
  // whole distance above 5.
  fiche->InjecterSourisDeplacee(ssLeft, p.X + 6, p.Y);
  ASSERT_TRUE(liste->GlissementEnCours());
  // This point is inside the form but outside the list, which covers 10..310 by 10..114. The
  // ghost's colour follows the pointer on each move and announces what a release would do.
  fiche->InjecterSourisDeplacee(ssLeft, 400, 300);
  EXPECT_EQ(FantomeCourant->Color(), clRed);
  EXPECT_EQ(FantomeCourant->Font().Color, clWhite);
  fiche->InjecterSourisRelachee(mbLeft, 0, 400, 300);
  EXPECT_EQ(suppressions, 1);
  // SuppressionSurPlace deletes wherever it is dropped.
  liste->SuppressionSurPlace = true;
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  fiche->InjecterSourisDeplacee(ssLeft, p.X + 6, p.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X + 6, p.Y);
  EXPECT_EQ(suppressions, 2);
  // A refused deletion never starts the drag.
  liste->SurRequeteSuppression = [](TObject*, TListCoord) { return false; };
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  liste->DemarrerGlisser();  // the timer's tick
  EXPECT_FALSE(liste->GlissementEnCours());
  fiche->InjecterSourisRelachee(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(suppressions, 2);
}

TEST_F(ListeTest, GlisserPourDeplacer) {
  Grille();
  liste->SetKalOptions(AvecMultiSelec | AvecDeplacement);
  // Starting at -1 makes a handler that did not run show up in the final comparison.
  int x = -1, y = -1;
  liste->SurDeplacement = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    x = X;
    y = Y;
  };
  TPoint p = Centre(1, 2);
  fiche->InjecterSourisEnfoncee(mbLeft, ssCtrl | ssAlt, p.X, p.Y);
  EXPECT_EQ(liste->ModeEnCours, 64);
  // Called directly to start the drag without waiting for the delay or moving the mouse.
  liste->DemarrerGlisser();
  ASSERT_TRUE(liste->GlissementEnCours());
  fiche->InjecterSourisDeplacee(ssLeft, 450, 350);
  // The colours differ from a deletion: green, not red, marks the outside of the list.
  EXPECT_EQ(FantomeCourant->Color(), clGreen);
  fiche->InjecterSourisDeplacee(ssLeft, p.X, p.Y + 20);
  EXPECT_EQ(FantomeCourant->Color(), clNavy);
  fiche->InjecterSourisRelachee(mbLeft, ssCtrl | ssAlt, p.X, p.Y + 20);
  // The handler receives coordinates relative to the list's outer corner, border included, so no 2
  // is subtracted: x is 88 - 10 = 78 and y is 84 - 10 = 74.
  EXPECT_EQ(x, p.X - liste->Left());
  EXPECT_EQ(y, p.Y + 20 - liste->Top());
  EXPECT_EQ(liste->ModeEnCours, 0);
}

TEST_F(ListeTest, DeplacerEtDimensionnerLesColonnes) {
  Grille();
  liste->SetOptions(liste->Options() | goColMoving | goColSizing);
  // The current cell is put on column 2 so that moving column 1 past it has to renumber it.
  liste->DeplacerCourante(2, 1, true);
  std::vector<std::pair<int, int>> deplacees;
  liste->OnColumnMoved = [&](TObject*, int de, int a) { deplacees.push_back({de, a}); };
  // A width unlike the others makes it possible to see below that the column took its width along.
  liste->SetColWidths(1, 60);
  // Press on the header of column 1 (away from its border), drop on column 3.
  TPoint a = Centre(1, 0), b = Centre(3, 0);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, a.X, a.Y);
  // Pressing in the middle of a header begins a column move (5), while pressing on its border
  // begins a resize (3).
  EXPECT_EQ(liste->EtatTaille(), 5);
  fiche->InjecterSourisDeplacee(ssLeft, b.X, b.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, b.X, b.Y);
  ASSERT_EQ(deplacees.size(), 1u);
  EXPECT_EQ(deplacees[0], std::make_pair(1, 3));
  EXPECT_EQ(liste->CelluleCourante().X, 1);  // 2 -> 1
  EXPECT_EQ(liste->GetColWidths(3), 60);     // the width moved with its column

  // Dragging the border of column 1 (its right edge at 101) by 15 pixels.
  int changements = 0;
  liste->OnColWidthsChanged = [&](TObject*) { ++changements; };
  // The move left a 50-pixel column at index 1, which spans 51..101. The 5 keeps the pointer
  // within the header row.
  const int bord = liste->Left() + 2 + 101, haut = liste->Top() + 2 + 5;
  fiche->InjecterSourisDeplacee(0, bord, haut);
  EXPECT_EQ(liste->Cursor, TKalCustomList::CurseurTailleColonne);
  fiche->InjecterSourisDeplacee(0, bord - 20, haut);
  EXPECT_EQ(liste->Cursor, crDefault);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, bord, haut);
  ASSERT_EQ(liste->EtatTaille(), 3) << liste->ColonneGauche() << " " << liste->GetColWidths(1) << " " << liste->Options();
  fiche->InjecterSourisDeplacee(ssLeft, bord + 15, haut);
  fiche->InjecterSourisRelachee(mbLeft, 0, bord + 15, haut);
  // The drag of 15 pixels is added to the old width: 50 + 15 = 65.
  EXPECT_EQ(liste->GetColWidths(1), 65);
  EXPECT_GE(changements, 1);
  // The border zone at the right limit names a column past the last: its release is ignored.
  liste->SetColCount(3);
  const int limite = liste->Left() + 2 + liste->InfosDessin().LimiteDroite - 2;
  fiche->InjecterSourisEnfoncee(mbLeft, 0, limite, haut);
  ASSERT_EQ(liste->EtatTaille(), 3);
  EXPECT_NO_THROW(fiche->InjecterSourisRelachee(mbLeft, 0, limite - 30, haut));
  EXPECT_EQ(liste->EtatTaille(), 0);
}

TEST_F(ListeTest, CouleursPeintes) {
  Grille();
  liste->SelectionnerLigne(2);
  // Points away from any text (no owner drawing here).
  EXPECT_EQ(Pixel(60, 45), ColorToRGB(clHighlight));   // selected data cell
  EXPECT_EQ(Pixel(10, 45), ColorToRGB(clBtnFace));     // fixed column of the selected row
  EXPECT_EQ(Pixel(60, 30), ColorToRGB(clWindow));      // unselected data cell
  EXPECT_EQ(Pixel(101, 30), clSilver);                 // data line
  EXPECT_EQ(Pixel(50, 5), clBlack);                    // fixed line
  EXPECT_EQ(Pixel(0, 10), ColorToRGB(clBtnHighlight)); // 3D edge of a fixed cell
  EXPECT_EQ(Pixel(250, 50), ColorToRGB(clWindow));     // right of the last column
  liste->SetColor(clSilver);
  // The line colour depends on the background: a silver line would not show on a silver list, so
  // it turns gray.
  EXPECT_EQ(Pixel(101, 30), clGray);
  liste->SetKalOptions(SansSelection);
  EXPECT_EQ(Pixel(60, 45), clSilver);
  liste->SetKalOptions(AvecCreation);
  // The point is at the height of row 0, in column 1: with this option that place takes the
  // default creation colour instead of a header cell's.
  EXPECT_EQ(Pixel(60, 10), 0xFFFF80);  // creation line
}

TEST_F(ListeTest, ParcoursUneFoisParBande) {
  Grille();
  // Painting walks the data in sequence, once per band of columns: save the position, go to the
  // first row shown, advance row by row, then restore. The handlers count these calls, and the
  // captures serve only to cause a painting.
  int sauver = 0, restaurer = 0, premier = 0, avancer = 0;
  liste->SurSauverPointeurs = [&](TObject*) { ++sauver; };
  liste->SurRestaurerPointeurs = [&](TObject*) { ++restaurer; };
  liste->SurAccederAuPremier = [&](TObject*, TListCoord c) {
    ++premier;
    EXPECT_EQ(c.Y, 1);
    return true;
  };
  liste->SurAvancer = [&](TObject*, TListCoord) {
    ++avancer;
    return true;
  };
  CaptureControle(liste);
  EXPECT_EQ(sauver, 2);  // left band and data area
  EXPECT_EQ(restaurer, 2);
  EXPECT_EQ(premier, 2);
  EXPECT_EQ(avancer, 2 * 3);  // rows 2, 3 and the cut row 4
  liste->SetColCount(8);
  liste->SetRightFixedCols(1);
  // Reset after the setters, so that any painting they cause is left out of the count. The right
  // fixed column then adds a third band.
  sauver = 0;
  CaptureControle(liste);
  EXPECT_EQ(sauver, 3);
  // Header rows only: no walk.
  liste->SetRowCount(1);
  sauver = 0;
  CaptureControle(liste);
  EXPECT_EQ(sauver, 0);
}

TEST_F(ListeTest, FantomeMarqueurDeLigne) {
  Grille();
  liste->SetKalOptions(AvecMultiSelec | AvecSuppression);
  liste->ShowKalLigne = true;
  liste->SurAccederInfoFantome = [](TObject*, int, int r) {
    return r > 0 ? "Ligne " + std::to_string(r) : std::string();
  };
  TPoint p = Centre(1, 2), q = Centre(1, 3);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  // Six pixels down are enough to start the drag yet stay in row 2, which covers 54..74 in the
  // form: 64 + 6 = 70.
  fiche->InjecterSourisDeplacee(ssLeft, p.X, p.Y + 6);
  ASSERT_NE(FantomeCourant, nullptr);
  EXPECT_EQ(FantomeCourant->Caption(), "Ligne 2");
  EXPECT_EQ(FantomeCourant->Color(), clYellow);
  fiche->InjecterSourisDeplacee(ssLeft, q.X, q.Y);
  EXPECT_EQ(FantomeCourant->Caption(), "Ligne 3");
  fiche->InjecterSourisDeplacee(ssLeft, 450, 350);
  // Outside the list the caption is twelve blanks, not the empty string that the callback gives
  // for rows at or below 0.
  EXPECT_EQ(FantomeCourant->Caption(), std::string(12, ' '));
  EXPECT_EQ(FantomeCourant->Color(), clRed);
  EXPECT_EQ(FantomeCourant->Font().Color, clWhite);
  fiche->InjecterSourisRelachee(mbLeft, 0, 450, 350);
  EXPECT_EQ(FantomeCourant, nullptr);
}

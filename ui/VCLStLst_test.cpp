// Sorted string list (cursors dragged over the headers) and the
// protocol-trace window opened through the link's hooks.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <functional>

#include "link/VclProtocole.h"
#include "ui/NetProtocol.h"
#include "ui/VCLStLst.h"
#include "ui/testsupport/EnvironnementUi.h"

namespace VCLStLst_test_detail {
// Builds a form holding a sorted list with four 80-pixel columns, A to D, and records the masks of
// sort events in tris and of reversals in inversions. Tests move the cursors by injecting mouse
// input into the form, so the whole path from picture to event is run.
class ListeTrieeTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 500, 300);
    liste = new TKalSortedStringList(fiche);
    liste->SetParent(fiche);
    liste->SetBounds(10, 10, 400, 200);
    for (const char* n : {"A", "B", "C", "D"})
      liste->AjouterColonne(n, 80, nullptr, nullptr, nullptr, nullptr, n);
    // With no fixed column, grid column 0 is A and 3 is D, which are the indexes Glisser takes.
    liste->Liste()->SetFixedCols(0);
    fiche->Show();
    liste->SurTrierColonnes = [this](TObject*, TypeTrisChanges t) { tris.push_back(t); };
    liste->SurInverserTri = [this](TObject*, TypeTrisChanges t) { inversions.push_back(t); };
  }
  void TearDown() override {
    // The form owns the list, so this frees both, and it happens while the UI environment is still
    // up.
    delete fiche;
    EnvironnementUi::TearDown();
  }
  // Drags cursor n so that its centre ends over the centre of a grid column.
  void Glisser(int n, int colonne) {
    TCurseurTri* c = liste->Curseur(n);
    TPoint o = c->OrigineDansFiche();
    // The 15-pixel arrow has its middle at 7, so pressing there makes the drag offset 0 and the
    // arrow's middle follows the pointer exactly.
    const int x = o.X + 7, y = o.Y + c->Height() / 2;
    const TRect r = liste->Liste()->RectangleCellule(colonne, 0);
    // The 2 is the list's border, the same shift Positionner adds. A cell from 240 to 320 gives a
    // target of 282.
    const int cible = 2 + (r.Left + r.Right) / 2;
    const int dx = cible - (c->Left() + 7);
    // Press, move and release are all needed: the move and the release are ignored unless a press
    // has started the drag.
    fiche->InjecterSourisEnfoncee(mbLeft, 0, x, y);
    fiche->InjecterSourisDeplacee(ssLeft, x + dx, y);
    fiche->InjecterSourisRelachee(mbLeft, 0, x + dx, y);
  }
  TForm* fiche = nullptr;
  TKalSortedStringList* liste = nullptr;
  std::vector<int> tris, inversions;
};
}  // namespace VCLStLst_test_detail

using VCLStLst_test_detail::ListeTrieeTest;

TEST_F(ListeTrieeTest, NombreDeCurseursEtDisposition) {
  // 5 is clamped to 2 and, further down, -1 to 0. The banner takes 20 pixels while a cursor is in
  // use, and without one the list gets back the full height of 200 set in SetUp.
  liste->SetNombreTris(5);
  EXPECT_EQ(liste->NombreTris(), 2);
  EXPECT_TRUE(liste->Bandeau()->Visible());
  EXPECT_EQ(liste->Liste()->Top(), 20);
  liste->SetNombreTris(-1);
  EXPECT_EQ(liste->NombreTris(), 0);
  EXPECT_FALSE(liste->Bandeau()->Visible());
  EXPECT_EQ(liste->Liste()->Top(), 0);
  EXPECT_EQ(liste->Liste()->Height(), 200);
  // There is no cursor 3, so the answer is an empty name and not a failure.
  EXPECT_EQ(liste->GetColonneTri(3), "");
}

// Every event of the inner list reaches the owner with the sorted list as
// sender (the three editing procedures with the inner list's own arguments);
// an event left unset answers as the inner list would without it.
TEST_F(ListeTrieeTest, EvenementsDeLaListeInterieureTransmis) {
  TKalStringList* l = liste->Liste();
  std::vector<std::string> recus;
  // A wrong sender is stored under a longer name, so the later search for the plain name fails and
  // the list shows why.
  auto noter = [&](const char* aNom, const TObject* aEmetteur) {
    recus.push_back(aEmetteur == liste ? aNom : std::string(aNom) + " (inner list as sender)");
  };
  auto recu = [&](const std::string& aNom) { return std::find(recus.begin(), recus.end(), aNom) != recus.end(); };
  liste->OnRowCountChanged = [&](TObject* o) { noter("OnRowCountChanged", o); };
  liste->OnMouseDown = [&](TObject* o, TMouseButton, TShiftState, int, int) { noter("OnMouseDown", o); };
  liste->OnMouseUp = [&](TObject* o, TMouseButton, TShiftState, int, int) { noter("OnMouseUp", o); };
  liste->OnMouseMove = [&](TObject* o, TShiftState, int, int) { noter("OnMouseMove", o); };
  liste->OnKeyDown = [&](TObject* o, uint16_t&, TShiftState) { noter("OnKeyDown", o); };
  liste->OnPreTopLeftChanged = [&](TObject* o, const TListCoord&, const TListCoord&) {
    noter("OnPreTopLeftChanged", o);
  };
  liste->OnTopLeftChanged = [&](TObject* o) { noter("OnTopLeftChanged", o); };
  // Real input: rows, a click on a cell, a move, a key, a scroll.
  liste->ActualiserListe(40, 1, 0);
  const TRect r = l->RectangleCellule(1, 2);
  const TPoint o = l->OrigineDansFiche();
  // The 2 steps over the list's border and the 5 lands inside the cell and not on its edge.
  const int x = o.X + 2 + r.Left + 5, y = o.Y + 2 + r.Top + 5;
  fiche->InjecterSourisEnfoncee(mbLeft, 0, x, y);
  fiche->InjecterSourisRelachee(mbLeft, 0, x, y);
  fiche->InjecterSourisDeplacee(0, x + 3, y);
  l->SetFocus();
  fiche->InjecterTouche(VK_DOWN);
  // Row 39 cannot fit in a list under 200 pixels high that starts at row 0, so showing it forces
  // the scroll that raises both top-left events.
  l->RendreCelluleVisible(TListCoord{0, 39});
  for (const char* n : {"OnRowCountChanged", "OnMouseDown", "OnMouseUp", "OnMouseMove", "OnKeyDown",
                        "OnPreTopLeftChanged", "OnTopLeftChanged"})
    EXPECT_TRUE(recu(n)) << n;

  // The others, raised as the inner list raises them.
  recus.clear();
  int manquants = 0;
  // Calls the inner list's handler directly and checks that the composite's handler noted it. An
  // empty std::function would throw when called, so a missing forwarder is reported and counted
  // instead. Arguments are taken by value, which is why callers wrap reference parameters in
  // std::ref.
  auto lever = [&](const char* aNom, const auto& aEvenement, auto... aArgs) {
    if (!aEvenement) {
      ADD_FAILURE() << aNom << " is not forwarded";
      ++manquants;
      return;
    }
    aEvenement(aArgs...);
    EXPECT_TRUE(recu(aNom)) << aNom;
  };
  TColor fond = clBlack, forme = clBlack;
  bool ok = true;
  TListCoord decalage{};
  TRect cellule{};
  liste->OnColWidthsChanged = [&](TObject* s) { noter("OnColWidthsChanged", s); };
  liste->OnRowHeightsChanged = [&](TObject* s) { noter("OnRowHeightsChanged", s); };
  liste->OnRowMoved = [&](TObject* s, int, int) { noter("OnRowMoved", s); };
  liste->OnSelectCell = [&](TObject* s, int, int, bool&) { noter("OnSelectCell", s); };
  liste->OnMouseEnter = [&](TObject* s) { noter("OnMouseEnter", s); };
  liste->OnMouseLeave = [&](TObject* s) { noter("OnMouseLeave", s); };
  liste->SurAccederCouleursFantome = [&](TObject* s, TColor&, TColor&) { noter("SurAccederCouleursFantome", s); };
  liste->SurAccederInfoFantome = [&](TObject* s, int, int) {
    noter("SurAccederInfoFantome", s);
    return std::string();
  };
  liste->SurCreation = [&](TObject* s) {
    noter("SurCreation", s);
    return true;
  };
  liste->SurDeplacement = [&](TObject* s, TMouseButton, TShiftState, int, int) { noter("SurDeplacement", s); };
  liste->SurModification = [&](TObject* s) { noter("SurModification", s); };
  liste->SurRequeteCreation = [&](TObject* s, TListCoord) {
    noter("SurRequeteCreation", s);
    return true;
  };
  liste->SurRequeteModification = [&](TObject* s, TListCoord) {
    noter("SurRequeteModification", s);
    return true;
  };
  liste->SurRequeteDeplacement = [&](TObject* s, TListCoord) {
    noter("SurRequeteDeplacement", s);
    return true;
  };
  liste->SurContinuerEdition = [&](TKalCustomList* s, const TListCoord&, TypeToucheDeValidation, TListCoord&) {
    // The editing procedures are checked against the inner list, since they hand on the list they
    // receive and not the composite.
    recus.push_back(s == l ? "SurContinuerEdition" : "SurContinuerEdition (not the inner list)");
  };
  liste->SurTerminerEdition = [&](TKalCustomList* s) {
    recus.push_back(s == l ? "SurTerminerEdition" : "SurTerminerEdition (not the inner list)");
  };
  liste->SurTerminerCreation = [&](TKalCustomList* s) {
    recus.push_back(s == l ? "SurTerminerCreation" : "SurTerminerCreation (not the inner list)");
    return true;
  };
  // The first argument is the inner list, as if it were raising the event; the forwarder has to
  // replace it with the composite for the name to be found.
  lever("OnColWidthsChanged", l->OnColWidthsChanged, l);
  lever("OnRowHeightsChanged", l->OnRowHeightsChanged, l);
  lever("OnRowMoved", l->OnRowMoved, l, 1, 2);
  lever("OnSelectCell", l->OnSelectCell, l, 1, 2, std::ref(ok));
  lever("OnMouseEnter", l->OnMouseEnter, l);
  lever("OnMouseLeave", l->OnMouseLeave, l);
  lever("SurAccederCouleursFantome", l->SurAccederCouleursFantome, l, std::ref(fond), std::ref(forme));
  lever("SurAccederInfoFantome", l->SurAccederInfoFantome, l, 1, 2);
  lever("SurCreation", l->SurCreation, l);
  lever("SurDeplacement", l->SurDeplacement, l, mbLeft, TShiftState{0}, 1, 2);
  lever("SurModification", l->SurModification, l);
  lever("SurRequeteCreation", l->SurRequeteCreation, l, TListCoord{1, 0});
  lever("SurRequeteModification", l->SurRequeteModification, l, TListCoord{1, 2});
  lever("SurRequeteDeplacement", l->SurRequeteDeplacement, l, TListCoord{1, 2});
  lever("SurContinuerEdition", l->SurContinuerEdition, l, TListCoord{1, 2}, tvRetour, std::ref(decalage));
  lever("SurTerminerEdition", l->SurTerminerEdition, l);
  lever("SurTerminerCreation", l->SurTerminerCreation, l);
  EXPECT_EQ(manquants, 0);
  (void)cellule;

  // Unset: the answers of the inner list without the event.
  auto* autre = new TKalSortedStringList(fiche);
  autre->SetParent(fiche);
  TKalStringList* a = autre->Liste();
  if (a->SurRequeteModification) EXPECT_TRUE(a->SurRequeteModification(a, TListCoord{0, 1}));
  if (a->SurTerminerCreation) EXPECT_TRUE(a->SurTerminerCreation(a));
  if (a->SurCreation) EXPECT_FALSE(a->SurCreation(a));
  if (a->SurContinuerEdition) {
    // Starting from 5, 5 proves that the default writes both parts of the result: no column change
    // and one row down.
    decalage = TListCoord{5, 5};
    a->SurContinuerEdition(a, TListCoord{0, 1}, tvRetour, decalage);
    EXPECT_EQ(decalage, (TListCoord{0, 1})) << "Enter goes down a row, as without the event";
  }
  if (a->SurAccederCouleursFantome) {
    // Black is set first so that white can only come from the inner list's default.
    forme = clBlack;
    a->SurAccederCouleursFantome(a, fond, forme);
    EXPECT_EQ(forme, clWhite) << "the inner list's own ghost colours";
  }
}

TEST_F(ListeTrieeTest, CurseursGlissesSurLesEntetes) {
  liste->SetNombreTris(2);
  liste->SetColonneTri(1, "A");
  liste->SetColonneTri(2, "B");
  ASSERT_EQ(liste->GetColonneTri(1), "A");
  ASSERT_EQ(liste->GetColonneTri(2), "B");
  // Placing cursor 2 has already raised an event for both cursors, so the record is emptied before
  // the drags.
  tris.clear();
  // Cursor 2 dropped on cursor 1's column: cursor 1 takes cursor 2's former column.
  Glisser(2, 0);
  EXPECT_EQ(liste->GetColonneTri(2), "A");
  EXPECT_EQ(liste->GetColonneTri(1), "B");
  ASSERT_EQ(tris.size(), 1u);
  // 3 is bit 1 for cursor 1 plus bit 2 for cursor 2. The swap moves both, yet one event is sent,
  // because the outer Notifier call stays silent after the inner one.
  EXPECT_EQ(tris[0], 3);
  // Dropped back on its own column: the order is reversed.
  Glisser(2, 0);
  // The mask is 2 and not the 3 of the previous drop, because selecting a column for a placed
  // cursor clears the mask first.
  EXPECT_EQ(inversions, std::vector<int>{2});
  // Moved to a free column: only that cursor changed.
  tris.clear();
  // Cursor 1 goes from B to D while cursor 2 stays on A, so there is no swap and the mask is 1.
  Glisser(1, 3);
  EXPECT_EQ(liste->GetColonneTri(1), "D");
  EXPECT_EQ(tris, std::vector<int>{1});
  // A cursor whose column is hidden goes to the nearest shown column on its left.
  liste->Liste()->SetColonneAfficheeParNom("D", false);
  // The search starts at D, finds it hidden and steps left to C; cursor 2's column A is excluded
  // but is never reached.
  EXPECT_EQ(liste->GetColonneTri(1), "C");
}

TEST_F(ListeTrieeTest, FenetreDeTraceParLesCrochetsDuLien) {
  InstallerTraceProtocoleUi();
  // The trace outlives a single test, so it is emptied here and again at the end; otherwise older
  // messages would upset the row counts.
  TraceProtocole().Vider();
  PRegistreMessages registre;
  CreerRegistreMessages(registre);
  EnregistrerMessage(registre.get(), 0x00010001, "CM_ESSAI", 0, 10, nullptr);
  sockaddr_in pair{};
  pair.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &pair.sin_addr);
  // This message is added before the window is opened, so the row checked below shows that opening
  // displays what was already recorded.
  AjouterTrace(registre.get(), pair, 42, 0, 0x00010001);
  AfficherTraceProtocole();
  // Stops the test here if the window is missing, since the checks that follow dereference the
  // pointer.
  ASSERT_NE(FicheProtocole, nullptr);
  EXPECT_TRUE(FicheProtocole->Visible());
  EXPECT_EQ(FicheProtocole->Caption(), "Trace protocole de communication");
  TKalStringList* l = FicheProtocole->ListeTraces->Liste();
  EXPECT_EQ(l->ColCount(), 6);
  // One header row plus one message. TexteCellule counts messages without the header, so row 0 is
  // that message.
  EXPECT_EQ(l->RowCount(), 2);
  // 65537 is 0x00010001 in decimal, the number under which the message was registered.
  EXPECT_EQ(FicheProtocole->TexteCellule(1, 0), "CM_ESSAI (65537)");
  EXPECT_EQ(FicheProtocole->TexteCellule(2, 0), "<--");
  EXPECT_EQ(FicheProtocole->TexteCellule(3, 0), "???");
  EXPECT_EQ(FicheProtocole->TexteCellule(4, 0), "127.0.0.1");
  EXPECT_EQ(FicheProtocole->TexteCellule(5, 0), "42");
  // The first six terms, one for each column, add up to 590; the last two bring the width to 606.
  EXPECT_EQ(FicheProtocole->Width(), 50 + 220 + 50 + 70 + 100 + 100 + 6 + 10);
  // A new message refreshes the open window.
  AjouterTrace(registre.get(), pair, 43, 0, 0x00010001);
  EXPECT_EQ(l->RowCount(), 3);
  int premiers = 0;
  // Set on the inner list itself, this replaces the composite's forwarder. It captures a local by
  // reference, so the window must be gone before the test returns.
  FicheProtocole->ListeTraces->Liste()->SurSauverPointeurs = [&](TObject*) { ++premiers; };
  CaptureControle(FicheProtocole->ListeTraces);
  // One capture must save the pointers exactly once.
  EXPECT_EQ(premiers, 1);
  SauverPngSiDemande(FicheProtocole, "trace_protocole");
  FermerTraceProtocole();
  // Closing only hides the window and the pointer stays valid; removing the hooks is what resets
  // it to null.
  EXPECT_FALSE(FicheProtocole->Visible());
  RetirerTraceProtocoleUi();
  EXPECT_EQ(FicheProtocole, nullptr);
  TraceProtocole().Vider();
}

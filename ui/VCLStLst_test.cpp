// Sorted string list (cursors dragged over the headers) and the
// protocol-trace window opened through the link's hooks.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "link/VclProtocole.h"
#include "ui/NetProtocol.h"
#include "ui/VCLStLst.h"
#include "ui/testsupport/EnvironnementUi.h"

namespace VCLStLst_test_detail {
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
    liste->Liste()->SetFixedCols(0);
    fiche->Show();
    liste->SurTrierColonnes = [this](TObject*, TypeTrisChanges t) { tris.push_back(t); };
    liste->SurInverserTri = [this](TObject*, TypeTrisChanges t) { inversions.push_back(t); };
  }
  void TearDown() override {
    delete fiche;
    EnvironnementUi::TearDown();
  }
  // Drags cursor n so that its centre ends over the centre of a grid column.
  void Glisser(int n, int colonne) {
    TCurseurTri* c = liste->Curseur(n);
    TPoint o = c->OrigineDansFiche();
    const int x = o.X + 7, y = o.Y + c->Height() / 2;
    const TRect r = liste->Liste()->RectangleCellule(colonne, 0);
    const int cible = 2 + (r.Left + r.Right) / 2;
    const int dx = cible - (c->Left() + 7);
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
  liste->SetNombreTris(5);
  EXPECT_EQ(liste->NombreTris(), 2);
  EXPECT_TRUE(liste->Bandeau()->Visible());
  EXPECT_EQ(liste->Liste()->Top(), 20);
  liste->SetNombreTris(-1);
  EXPECT_EQ(liste->NombreTris(), 0);
  EXPECT_FALSE(liste->Bandeau()->Visible());
  EXPECT_EQ(liste->Liste()->Top(), 0);
  EXPECT_EQ(liste->Liste()->Height(), 200);
  EXPECT_EQ(liste->GetColonneTri(3), "");
}

TEST_F(ListeTrieeTest, CurseursGlissesSurLesEntetes) {
  liste->SetNombreTris(2);
  liste->SetColonneTri(1, "A");
  liste->SetColonneTri(2, "B");
  ASSERT_EQ(liste->GetColonneTri(1), "A");
  ASSERT_EQ(liste->GetColonneTri(2), "B");
  tris.clear();
  // Cursor 2 dropped on cursor 1's column: cursor 1 takes cursor 2's former column.
  Glisser(2, 0);
  EXPECT_EQ(liste->GetColonneTri(2), "A");
  EXPECT_EQ(liste->GetColonneTri(1), "B");
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_EQ(tris[0], 3);
  // Dropped back on its own column: the order is reversed.
  Glisser(2, 0);
  EXPECT_EQ(inversions, std::vector<int>{2});
  // Moved to a free column: only that cursor changed.
  tris.clear();
  Glisser(1, 3);
  EXPECT_EQ(liste->GetColonneTri(1), "D");
  EXPECT_EQ(tris, std::vector<int>{1});
  // A cursor whose column is hidden goes to the nearest shown column on its left.
  liste->Liste()->SetColonneAfficheeParNom("D", false);
  EXPECT_EQ(liste->GetColonneTri(1), "C");
}

TEST_F(ListeTrieeTest, FenetreDeTraceParLesCrochetsDuLien) {
  InstallerTraceProtocoleUi();
  TraceProtocole().Vider();
  PRegistreMessages registre;
  CreerRegistreMessages(registre);
  EnregistrerMessage(registre.get(), 0x00010001, "CM_ESSAI", 0, 10, nullptr);
  sockaddr_in pair{};
  pair.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &pair.sin_addr);
  AjouterTrace(registre.get(), pair, 42, 0, 0x00010001);
  AfficherTraceProtocole();
  ASSERT_NE(FicheProtocole, nullptr);
  EXPECT_TRUE(FicheProtocole->Visible());
  EXPECT_EQ(FicheProtocole->Caption(), "Trace protocole de communication");
  TKalStringList* l = FicheProtocole->ListeTraces->Liste();
  EXPECT_EQ(l->ColCount(), 6);
  EXPECT_EQ(l->RowCount(), 2);
  EXPECT_EQ(FicheProtocole->TexteCellule(1, 0), "CM_ESSAI (65537)");
  EXPECT_EQ(FicheProtocole->TexteCellule(2, 0), "<--");
  EXPECT_EQ(FicheProtocole->TexteCellule(3, 0), "???");
  EXPECT_EQ(FicheProtocole->TexteCellule(4, 0), "127.0.0.1");
  EXPECT_EQ(FicheProtocole->TexteCellule(5, 0), "42");
  EXPECT_EQ(FicheProtocole->Width(), 50 + 220 + 50 + 70 + 100 + 100 + 6 + 10);
  // A new message refreshes the open window.
  AjouterTrace(registre.get(), pair, 43, 0, 0x00010001);
  EXPECT_EQ(l->RowCount(), 3);
  int premiers = 0;
  FicheProtocole->ListeTraces->Liste()->SurSauverPointeurs = [&](TObject*) { ++premiers; };
  CaptureControle(FicheProtocole->ListeTraces);
  EXPECT_EQ(premiers, 1);
  SauverPngSiDemande(FicheProtocole, "trace_protocole");
  FermerTraceProtocole();
  EXPECT_FALSE(FicheProtocole->Visible());
  RetirerTraceProtocoleUi();
  EXPECT_EQ(FicheProtocole, nullptr);
  TraceProtocole().Vider();
}

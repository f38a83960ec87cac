// The popup list's service kinds as the unit list registers them: the
// services linked to the current one (18) and the services around it (22,
// 23), filled from records put in out of the listed order, then the rule
// that keeps a service with sub-services from being chosen, driven by clicks.
#include "tables/enseignement/RemplissagesServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tables/enseignement/EssaiRelations.h"
#include "ui/EcnSelection.h"
#include "ui/vclliste.h"

namespace RemplissagesServices_test_detail {
using namespace EssaiRelations;

struct LigneServices {
  int32_t Numero;
  int32_t Hauteur;
  bool operator==(const LigneServices&) const = default;
};
void PrintTo(const LigneServices& l, std::ostream* os) { *os << "{" << l.Numero << ", h" << l.Hauteur << "}"; }

std::vector<LigneServices> LignesAffichees() {
  std::vector<LigneServices> r;
  for (int32_t i = 1; i <= NombreLignesVisibles(); ++i)
    if (PositionnerLigneSelection(i)) r.push_back({TableSelection->Numero, TableSelection->Hauteur});
  return r;
}

// Main class services (one with a second teacher and two sub-services, one
// with a sub-service of another teacher, one without assessment in the
// period), a service of the other class, and two group services with their
// class parts. Sub-services are put in before their main service and out of
// their sub-subjects' name order.
class RemplissagesServicesTest : public TRelationsTest {
 protected:
  void SetUp() override {
    TRelationsTest::SetUp();
    AssurerApplicationGraphique();
    Geometrie = SousMatiere(203, "GEOMETRIE");
    Algebre = SousMatiere(204, "ALGEBRE");
    const uint32_t P0 = Profs[0], P1 = Profs[1], P2 = Profs[2];
    SousGeometrie = Service(31, 0, Geometrie, P0, Classe1, 0, 30);
    SousAlgebre = Service(32, 0, Algebre, P1, Classe1, 0, 30);
    Binome = Service(30, 1, Matiere, P0, Classe1, 0);
    UniteService.AllerA(Binome);
    std::vector<uint8_t> e(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
    EcrireU32(e, DS::SecondProfesseur, P1);
    std::memcpy(UniteService.Enregistrement(), e.data(), e.size());
    XiModifier(UniteService.Enregistrement());
    Seul = Service(10, 1, Matiere, P2, Classe1, 0);
    SousSeul = Service(11, 0, Algebre, P0, Classe1, 0, 10);
    SansDevoir = Service(50, 1, Matiere, P2, Classe1, 0);
    AutreClasse = Service(60, 1, Matiere, P0, Classe2, 0);
    DeGroupe = Service(70, 1, Matiere, P0, 0, Groupe);
    PartDeGroupe = Service(71, 1, Matiere, P0, Classe1, Groupe, 70);
    DeGroupe2 = Service(80, 1, Matiere, P2, 0, Groupe);
    const uint32_t lPartDeGroupe2 = Service(81, 1, Matiere, P2, Classe2, Groupe, 80);
    // Assessments of the first trimester (a main service has them through its sub-services or parts).
    uint32_t lIdent = 900;
    for (uint32_t s : {SousGeometrie, SousAlgebre, SousSeul, AutreClasse, PartDeGroupe, lPartDeGroupe2}) {
      const uint32_t d = Devoir(lIdent, s, DebutAnnee + 10);
      Lien(lIdent + 50, d, s, 1);
      ++lIdent;
    }
    UnitePeriode.AllerA(1);
  }
  void TearDown() override {
    CrochetSelectionAffichee = nullptr;
    LibererSelection();
    TRelationsTest::TearDown();
  }
  uint32_t SousMatiere(uint32_t aIdent, const std::string& aNom) {
    std::vector<uint8_t> s(DispositionSousMatiere::Taille, 0);
    EcrireU32(s, DispositionSousMatiere::Matiere, Matiere);
    EcrireTexte(s, DispositionSousMatiere::Libelle, aNom);
    return InsererEnregistrement(UniteSousMatiere, aIdent, s);
  }
  static int32_t N(uint32_t n) { return static_cast<int32_t>(n); }

  uint32_t Geometrie = 0, Algebre = 0, SousGeometrie = 0, SousAlgebre = 0, Binome = 0, Seul = 0, SousSeul = 0,
           SansDevoir = 0, AutreClasse = 0, DeGroupe = 0, PartDeGroupe = 0, DeGroupe2 = 0;
};
}  // namespace RemplissagesServices_test_detail

using namespace RemplissagesServices_test_detail;

TEST_F(RemplissagesServicesTest, ServicesAroundTheCurrentOneEachMainFollowedByItsSubServices) {
  struct Cas {
    uint8_t Genre;
    uint32_t Courant;
    uint32_t Connecte;
    std::vector<LigneServices> Lignes;
  };
  const int32_t b = N(Binome), g = N(SousGeometrie), a = N(SousAlgebre), s = N(Seul), ss = N(SousSeul);
  const std::vector<Cas> lCas = {
      // The parent's class: sub-services by sub-subject name, two lines under the two-teacher service;
      // the service without assessment in the period, the other class's and the group's are left out.
      {22, SousGeometrie, 0, {{b, 1}, {a, 2}, {g, 2}, {s, 1}, {ss, 1}}},
      // The parent and its sub-services.
      {23, SousGeometrie, 0, {{b, 1}, {a, 2}, {g, 2}}},
      {23, Seul, 0, {{s, 1}, {ss, 1}}},
      // A connected teacher: the services he teaches, himself, as second teacher or through a sub-service.
      {22, Binome, Profs[1], {{b, 1}, {a, 2}, {g, 2}}},
      {22, Binome, Profs[0], {{b, 1}, {a, 2}, {g, 2}, {s, 1}, {ss, 1}}},
      {22, Binome, Profs[2], {{s, 1}, {ss, 1}}},
      // A class part: its group's services that have assessments in the period (through their parts).
      {22, PartDeGroupe, 0, {{N(DeGroupe), 1}, {N(DeGroupe2), 1}}},
  };
  for (const Cas& c : lCas) {
    ProfesseurConnecte = static_cast<int32_t>(c.Connecte);
    UniteService.AllerA(c.Courant);
    PreparerSelection(c.Genre, 0, false, false);
    EXPECT_EQ(LignesAffichees(), c.Lignes)
        << "kind " << int(c.Genre) << " from service " << c.Courant << ", teacher " << c.Connecte;
    EXPECT_EQ(UniteService.NumeroCourant(), c.Courant);
  }
  // Rows are items that may be chosen, of the popup's kind.
  ASSERT_TRUE(PositionnerLigneSelection(1));
  EXPECT_TRUE(TableSelection->Choix && TableSelection->Element && TableSelection->Visible);
  EXPECT_EQ(TableSelection->Genre, 22);
}

TEST_F(RemplissagesServicesTest, LinkedServicesAreTheMainServicesOfTheClass) {
  UniteClasse.AllerA(Classe1);
  const int32_t lOrdre = static_cast<int32_t>(XiPosition(UniteClasse.Handle(), 2)) * 100000;
  UniteService.AllerA(SousGeometrie);  // a sub-service has none
  PreparerSelection(18, 0, true, false);
  EXPECT_EQ(LignesAffichees(), (std::vector<LigneServices>{{0, 0}}));
  UniteService.AllerA(Seul);
  PreparerSelection(18, 0, false, false);
  EXPECT_EQ(LignesAffichees(), (std::vector<LigneServices>{{N(Binome), 0}, {N(Seul), 0}, {N(SansDevoir), 0}}));
  PreparerSelection(18, 0, true, false);
  std::vector<int32_t> lOrdres, lNumeros;
  for (int32_t i = 1; PositionnerLigneSelection(i); ++i) {
    lNumeros.push_back(TableSelection->Numero);
    lOrdres.push_back(TableSelection->Ordre);
    EXPECT_TRUE(TableSelection->Element);
  }
  EXPECT_EQ(lNumeros, (std::vector<int32_t>{0, N(Binome), N(Seul), N(SansDevoir)}));
  EXPECT_EQ(lOrdres, (std::vector<int32_t>{0, lOrdre, lOrdre, lOrdre}));
  EXPECT_EQ(UniteService.NumeroCourant(), Seul);
}

TEST_F(RemplissagesServicesTest, AServiceWithSubServicesCannotBeChosenAndSubServiceRowsAreTwoLinesHigh) {
  UniteService.AllerA(SousGeometrie);
  PreparerSelection(23, 0, false, false);
  ASSERT_EQ(NombreLignesVisibles(), 3);
  TFicheSelection* f = FicheSelection();
  f->ListeSelection->SupprimerColonnes();
  f->ListeSelection->AjouterColonne(
      "1", 200, nullptr, nullptr,
      [](TKalCustomList*, int, int Row, TRect& R, TListKalDrawState) {
        if (!PositionnerLigneSelection(Row + 1)) return;
        FicheSelection()->ListeSelection->Liste()->Canvas().TextRect(
            R, R.Left + 2, R.Top + 2, "Service " + std::to_string(TableSelection->Numero));
      },
      nullptr, "");
  struct Etat {
    int Selectionnes;
    bool Valider;
  };
  std::vector<Etat> lEtats;
  std::vector<int> lHauteurs;
  CrochetSelectionAffichee = [&](TFicheSelection* s) {
    TKalStringList* l = s->ListeSelection->Liste();
    for (int r = 0; r < 3; ++r) lHauteurs.push_back(l->GetRowHeights(r));
    SauverPngSiDemande(s, "selection_services_23");
    auto cliquer = [&](int aLigne) {
      const TRect c = l->RectangleCellule(0, aLigne);
      const TPoint o = l->OrigineDansFiche();
      s->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
      lEtats.push_back({s->ListeSelection->GetNombreSelectionnes(), s->BoutonValider->Enabled()});
    };
    cliquer(0);  // the main service: it has sub-services
    cliquer(1);  // its first sub-service
    cliquer(0);
    cliquer(2);
    const TPoint o = s->BoutonValider->OrigineDansFiche();
    s->InjecterClic(o.X + 5, o.Y + 5);
    if (s->ModalResult() == mrNone) s->InjecterTouche(VK_ESCAPE);
  };
  EXPECT_EQ(ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false), mrOk);
  ASSERT_EQ(lEtats.size(), 4u);
  EXPECT_EQ(lEtats[0].Selectionnes, 0);
  EXPECT_FALSE(lEtats[0].Valider);
  EXPECT_EQ(lEtats[1].Selectionnes, 1);
  EXPECT_TRUE(lEtats[1].Valider);
  EXPECT_EQ(lEtats[2].Selectionnes, 0);
  EXPECT_FALSE(lEtats[2].Valider);
  EXPECT_TRUE(lEtats[3].Valider);
  ASSERT_TRUE(PositionnerLigneSelection(f->ListeSelection->GetLigneSelectionnee(1)));
  EXPECT_EQ(TableSelection->Numero, N(SousGeometrie));
  const TKalStringList* l = f->ListeSelection->Liste();
  const int pas = l->DefaultRowHeight() + l->ListLineWidth();
  EXPECT_EQ(lHauteurs, (std::vector<int>{l->DefaultRowHeight(), 2 * pas, 2 * pas}));
  // Kind 22: the other main service has a sub-service too.
  UniteService.AllerA(Binome);
  PreparerSelection(22, 0, false, false);
  ASSERT_EQ(LignesAffichees().size(), 5u);
  EXPECT_TRUE(PositionnerLigneSelection(4) && TableSelection->Numero == N(Seul));
  lEtats.clear();
  CrochetSelectionAffichee = [&](TFicheSelection* s) {
    TKalStringList* ls = s->ListeSelection->Liste();
    for (int r : {3, 4}) {
      const TRect c = ls->RectangleCellule(0, r);
      const TPoint o = ls->OrigineDansFiche();
      s->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
      lEtats.push_back({s->ListeSelection->GetNombreSelectionnes(), s->BoutonValider->Enabled()});
    }
    s->InjecterTouche(VK_ESCAPE);
  };
  EXPECT_EQ(ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false), mrCancel);
  ASSERT_EQ(lEtats.size(), 2u);
  EXPECT_EQ(lEtats[0].Selectionnes, 0);  // Seul has a sub-service
  EXPECT_FALSE(lEtats[0].Valider);
  EXPECT_EQ(lEtats[1].Selectionnes, 1);
  EXPECT_TRUE(lEtats[1].Valider);
}

// The absence grid as the program assembles it with the letters: the
// lateness reasons reach the grid's reason chooser (drawn with their
// swatches, one chosen with a click), and every hook of the grid that the
// documents' unit fills is set once the unit list has started.
// With VESTRAL_SAVE_PNG set, the open chooser is saved there for review.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <tuple>
#include <typeinfo>

#include "documents/InfosUtilisateur.h"
#include "documents/courriers/LettresTypes.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "store/Traduction.h"
#include "tables/grille/FicheGrilleAbsRet.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/grille/testsupport/EssaiGrille.h"

namespace GrilleMotifsRetard_test_detail {
class TGrilleMotifsRetardTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    TEssaiGrille::SetUp();
    InitialiserGrilleAbsRet();
    UniteMotifRetard.CreerTable();
    for (auto [lIdent, lCode, lNom, lCouleur] :
         {std::tuple{41u, "RB", "RETARD BUS", 0x00C000u}, std::tuple{42u, "RV", "REVEIL", 0x3030E0u}}) {
      std::vector<uint8_t> m(DispositionMotifRetard::Taille, 0);
      EcrireTexte(m, DispositionMotifRetard::Code, lCode);
      EcrireTexte(m, DispositionMotifRetard::Nom, lNom);
      EcrireU32(m, DispositionMotifRetard::Couleur, lCouleur);
      Motifs.push_back(InsererEnregistrement(UniteMotifRetard, lIdent, m));
    }
  }
  void TearDown() override {
    InitialiserGrilleAbsRet();
    UniteMotifRetard.LibererTable();
    TEssaiGrille::TearDown();
  }
  std::vector<uint32_t> Motifs;
};

// A hook holds what its unit put there: not empty, and not the do-nothing
// default that a fresh procedure struct carries.
template <typename F>
bool Installe(const F& aCourant, const F& aDefaut) {
  return static_cast<bool>(aCourant) && aCourant.target_type() != aDefaut.target_type();
}
}  // namespace GrilleMotifsRetard_test_detail

using namespace GrilleMotifsRetard_test_detail;

TEST_F(TGrilleMotifsRetardTest, LatenessReasonsReachTheChooserAndOneIsChosenWithAClick) {
  GenreSaisieGrille = 1;
  Semaines({4});
  Eleves({Eleve});
  MotifRetardCourant = Motifs[1];
  GrilleActive = 1;
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1000, 640);
  f.SetVisible(true);
  f.Rafraichir();
  TComboBox* c = f.ComboMotifsAbsence;
  ASSERT_EQ(c->Items.size(), 3u) << "not yet known, then the two lateness reasons";
  EXPECT_EQ(c->Items[1], "RB RETARD BUS");
  EXPECT_EQ(c->Items[2], "RV REVEIL");
  EXPECT_EQ(c->ItemIndex(), 2) << "the current reason";
  EXPECT_TRUE(c->Visible());
  f.Rafraichir();
  EXPECT_EQ(MotifRetardCourant, Motifs[1]) << "kept over a refresh";
  const TPoint o = c->OrigineDansFiche();
  f.InjecterClic(o.X + c->Width() - 8, o.Y + c->Height() / 2);
  ASSERT_TRUE(c->DroppedDown());
  const QImage img = CaptureControle(&f);
  SauverPngSiDemande(img, "grille_choix_motif_retard");
  const TPoint l = c->Liste()->OrigineDansFiche();
  EXPECT_EQ(QRgbVersCouleur(img.pixel(l.X + 4, l.Y + 1 + 20 + 10)), 0x00C000u) << "the first reason's swatch";
  EXPECT_EQ(QRgbVersCouleur(img.pixel(l.X + 4, l.Y + 1 + 40 + 10)), 0x3030E0u);
  f.InjecterClic(l.X + 60, l.Y + 1 + 20 + 10);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(MotifRetardCourant, Motifs[0]);
  GrilleActive = 0;
}

// Every hook of the grid that the documents' unit installs is set in the
// program's unit list (the window's own hooks are set while it is open).
TEST_F(TGrilleMotifsRetardTest, TheDocumentsUnitInstallsTheGridsHooks) {
  const TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  const TypeProceduresGrilleAbsRet d{};
  EXPECT_TRUE(Installe(p.MotifRetard, d.MotifRetard));
  EXPECT_TRUE(Installe(p.MotifsRetard, d.MotifsRetard));
  EXPECT_TRUE(Installe(p.ChoisirDansListe, d.ChoisirDansListe));
  EXPECT_TRUE(Installe(p.LibelleLettreType, d.LibelleLettreType));
  EXPECT_TRUE(Installe(p.LettreTypeAvecDocument, d.LettreTypeAvecDocument));
  EXPECT_TRUE(Installe(p.LibelleSMSType, d.LibelleSMSType));
  EXPECT_TRUE(Installe(p.LancerPublipostage, d.LancerPublipostage));
  EXPECT_TRUE(Installe(p.PreparerTexteSMS, d.PreparerTexteSMS));
  EXPECT_TRUE(Installe(p.EnvoyerSMSEleve, d.EnvoyerSMSEleve));
  EXPECT_TRUE(Installe(p.NumeroEtablissement, d.NumeroEtablissement));
  EXPECT_NE(ProcedureGeometriePhoto, nullptr);
  EXPECT_NE(ProcedureNomRubriqueFusion.target<std::string (*)(int32_t)>(), nullptr) << "the pupils' merge fields";
}

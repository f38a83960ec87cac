// Subjects and meta-subjects: images, listed subjects, display orders and
// flags set once, subject texts and the meta-subjects of a teacher in a class.
#include "tables/enseignement/Matieres.h"

#include <gtest/gtest.h>

#include "store/Xi.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Matieres_test_detail {
namespace DMM = DispositionMetaMatiere;
namespace DM = DispositionMatiere;

// Three meta-subjects with idents 10 to 12 are inserted out of alphabetical order and with order
// 0, so name order and insertion order can be told apart. The second subject has no code.
class TableMatiereTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteMatiere, &UniteMetaMatiere, &UniteService,
                                                              &UniteClasse, &UniteProfesseur})
      u->CreerTable();
    const char* lNoms[] = {"MATHS", "ANGLAIS", "FRANCAIS"};
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> m(DMM::Taille, 0);
      EcrireTexte(m, DMM::Nom, lNoms[i]);
      Metas[i] = InsererEnregistrement(UniteMetaMatiere, 10 + i, m);
    }
    Matiere = AjouterMatiere(20, "MA", "Mathematiques", Metas[0]);
    Matiere2 = AjouterMatiere(21, "", "Anglais LV1", Metas[1]);
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Returns the record number, which is what links and AllerA take; aIdent is the separate
  // identifier that appears in images and sections.
  uint32_t AjouterMatiere(uint32_t aIdent, const std::string& aCode, const std::string& aLibelle, uint32_t aMeta) {
    std::vector<uint8_t> e(DM::Taille, 0);
    EcrireTexte(e, DM::Code, aCode);
    EcrireTexte(e, DM::Libelle, aLibelle);
    EcrireU32(e, DM::MetaMatiere, aMeta);
    return InsererEnregistrement(UniteMatiere, aIdent, e);
  }
  // Counts the marks raised while a test runs, which lets a test prove that local rewrites raise
  // none.
  TCaptureLien lien{false};
  uint32_t Metas[3] = {}, Matiere = 0, Matiere2 = 0;
};
}  // namespace Matieres_test_detail

using namespace Matieres_test_detail;

TEST_F(TableMatiereTest, ImagesAndListedSubjects) {
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[0]));
  uint8_t* m = UniteMetaMatiere.Enregistrement();
  std::vector<uint8_t> v(m, m + DMM::Taille);
  EcrireTexte(v, DMM::Libelle, "Mathematiques generales");
  v[DMM::DrapeauE] = 3;
  EcrireU32(v, DMM::Couleur, 0x00FF8000);
  EcrireU32(v, DMM::Ordre, 2);
  v[DMM::DrapeauF] = 1;
  // Only the record buffer is changed, which is enough because the image is built from the current
  // record.
  std::memcpy(m, v.data(), v.size());
  EXPECT_EQ(ImageCourante(UniteMetaMatiere), TImageEssai(100)
                                                 .U32(0, 10)
                                                 .Texte(4, "MATHS")
                                                 .Texte(35, "Mathematiques generales")
                                                 .U8(86, 3)
                                                 .U32(88, 0x00FF8000)
                                                 .U32(92, 2)
                                                 .U8(96, 1)
                                                 .Octets);
  ASSERT_TRUE(UniteMatiere.AllerA(Matiere));
  UniteMatiere.Enregistrement()[DM::Listee] = 0;
  EcrireU32(v, 0, 0);
  // The link at 60 is 10, the meta-subject's ident, and not its record number.
  const TImageEssai lImage = TImageEssai(64).U32(0, 20).Texte(4, "MA").Texte(21, "Mathematiques").U32(60, 10);
  EXPECT_EQ(ImageCourante(UniteMatiere), lImage.Octets);
  TypeLongSet l;
  LongSetAjouter(20, l);
  // Only subject 20 is in the set, so the section holds a single 64-byte image, with the listed
  // mark at byte 52.
  const std::string s = SectionTable(UniteMatiere, &l);
  LongSetLiberer(l);
  ASSERT_EQ(s.size(), 64u);
  EXPECT_EQ(s[52], 1);
  // Without a set the same subject is written with its mark at 0, so marking a listed subject does
  // not last beyond that section.
  EXPECT_EQ(SectionTable(UniteMatiere).substr(0, 64), std::string(lImage.Octets.begin(), lImage.Octets.end()));
}

// Both fields start at 0 everywhere, so the first calls fill them in. The later call finds
// FRANCAIS still at 2 and must leave the two zeroed orders alone.
TEST_F(TableMatiereTest, OrdersAndFlagsSetOnce) {
  InitialiserOrdresMetaMatieres();
  InitialiserDrapeauxMetaMatieres();
  std::vector<std::pair<std::string, uint32_t>> r;
  PourChaqueMetaMatiere(
      [](void* d) {
        static_cast<std::vector<std::pair<std::string, uint32_t>>*>(d)->push_back(
            {UniteMetaMatiere.Texte(DMM::Nom, 30), UniteMetaMatiere.Valeur32(DMM::Ordre)});
        EXPECT_EQ(UniteMetaMatiere.Octet(DMM::DrapeauF), 1);
        return false;
      },
      &r);
  // The walk follows insertion order, while the numbers follow the names: ANGLAIS 1, FRANCAIS 2,
  // MATHS 3.
  EXPECT_EQ(r, (std::vector<std::pair<std::string, uint32_t>>{{"MATHS", 3}, {"ANGLAIS", 1}, {"FRANCAIS", 2}}));
  // One order already set: nothing changes.
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[0]));
  EXPECT_TRUE(DefinirOrdreMetaMatiere(0));
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[1]));
  EXPECT_TRUE(DefinirOrdreMetaMatiere(0));
  InitialiserOrdresMetaMatieres();
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[0]));
  EXPECT_EQ(UniteMetaMatiere.Valeur32(DMM::Ordre), 0u);
  EXPECT_EQ(lien.Marques, 0);
}

TEST_F(TableMatiereTest, TextsAndMetaSubjectsOfATeacherInAClass) {
  std::string t;
  LibelleMatiereDe(Matiere, true, t);
  EXPECT_EQ(t, "MA - Mathematiques");
  // An empty code must drop the separator as well.
  LibelleMatiereDe(Matiere2, true, t);
  EXPECT_EQ(t, "Anglais LV1");
  LibelleMatiereDe(Matiere, false, t);
  EXPECT_EQ(t, "Mathematiques");
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[1]));
  uint32_t n = 0;
  // The comma expression counts the subject and returns false, which lets the walk go on.
  PourChaqueMatiereDeMetaMatiere([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  EXPECT_EQ(n, 1u);

  const uint32_t lProf = InsererEnregistrement(UniteProfesseur, 70, {});
  const uint32_t lClasse = InsererEnregistrement(UniteClasse, 80, {});
  auto lService = [&](uint32_t aIdent, uint32_t aMatiere, uint8_t aPrincipal) {
    std::vector<uint8_t> s(DispositionService::Taille, 0);
    s[DispositionService::Principal] = aPrincipal;
    EcrireU32(s, DispositionService::Matiere, aMatiere);
    EcrireU32(s, DispositionService::Professeur, lProf);
    EcrireU32(s, DispositionService::Classe, lClasse);
    InsererEnregistrement(UniteService, aIdent, s);
  };
  // Services 2 and 3 share a subject, so its meta-subject must come out once. Service 1 leads to
  // ident 11 but comes first, which shows that the result follows record numbers and not the order
  // of the services.
  lService(1, Matiere2, 1);
  lService(2, Matiere, 1);
  lService(3, Matiere, 1);
  std::vector<uint32_t> lIdents;
  PourChaqueMetaMatiereDeProfesseurDansClasse(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteMetaMatiere.Ident()), false; },
      &lIdents, lProf, lClasse);
  EXPECT_EQ(lIdents, (std::vector<uint32_t>{10, 11}));
  // Teacher and meta-subject are positioned here; the class is already current from the walk
  // above.
  ASSERT_TRUE(UniteProfesseur.AllerA(lProf));
  // No service leads to FRANCAIS, so the answer is false; ANGLAIS is reached through service 1.
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[2]));
  EXPECT_FALSE(MetaMatiereDeProfesseurDansClasse());
  ASSERT_TRUE(UniteMetaMatiere.AllerA(Metas[1]));
  EXPECT_TRUE(MetaMatiereDeProfesseurDansClasse());
  ASSERT_TRUE(UniteMatiere.AllerA(Matiere));
  // The colour was never filled in, so 0 comes from the linked record itself.
  EXPECT_EQ(CouleurMatiere(), 0);

  // With the tables released, the routines must return empty or zero results instead of failing,
  // and the old text must be cleared.
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  LibelleMatiereDe(1, true, t);
  EXPECT_EQ(t, "");
  InitialiserOrdresMetaMatieres();
  EXPECT_FALSE(DefinirOrdreMetaMatiere(1));
  EXPECT_EQ(CouleurMatiere(), 0);
}

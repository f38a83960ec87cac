// Sub-subjects: the create order on both roads, the walk of a subject's
// sub-subjects, a listed section; subjects of a pupil.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/Xi.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Matieres.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Matieres_test_detail {
namespace DS = DispositionSousMatiere;

// The subject table of this program, or a bare stand-in when none is linked in.
TUniteTable& TableMatieres()
{
  if (TUniteTable* u = UniteDeNumero(NumeroTable::Matiere)) return *u;
  static TUniteTable lMatieres({"TableMatiere", NumeroTable::Matiere, 0x0C, 16, 8, {}, {}});
  EnregistrerUniteTable(lMatieres);
  return lMatieres;
}

class Matieres : public ::testing::Test {
protected:
  void SetUp() override
  {
    TableMatieres().CreerTable();
    UniteSousMatiere.CreerTable();
    Maths = InsererEnregistrement(TableMatieres(), 40, std::vector<uint8_t>(TableMatieres().Description().TailleMemoire, 0));
    CompteursArticles[0][NumeroTable::SousMatiere] = 10;
  }
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  uint32_t Maths = 0;
};
bool Noter(void* d)
{
  static_cast<std::vector<std::string>*>(d)->push_back(UniteSousMatiere.Texte(DS::Libelle, 20));
  return false;
}
}  // namespace Matieres_test_detail
using Matieres_test_detail::Matieres;
using Matieres_test_detail::TableMatieres;
namespace DS = DispositionSousMatiere;

TEST_F(Matieres, CreerSousMatiereOnTheServerRoad)
{
  TCaptureLien lien(true);
  lien.OctetsReponse = {0x33, 0, 0, 0};
  InsererEnregistrement(UniteSousMatiere, 0x33, std::vector<uint8_t>(DispositionSousMatiere::Taille, 0));
  EXPECT_TRUE(CreerSousMatiere(Maths, std::string(25, 'x')));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  const auto& r = lien.Requetes[0];
  EXPECT_EQ(r.Code, CM_CREER_SOUSMATIERE);
  EXPECT_EQ(r.Valeur, 0u);
  EXPECT_FALSE(r.Attente);
  EXPECT_EQ(r.Donnees, TImageEssai(28).U32(0, 40).Texte(4, std::string(20, 'x')).Octets);
  EXPECT_EQ(UniteSousMatiere.Ident(), 0x33u);  // the answered ident made current
  EXPECT_EQ(CompteursArticles[0][NumeroTable::SousMatiere], 10);

  // A list delete of nothing sends nothing.
  TypeLongSet lVide{};
  EXPECT_FALSE(UniteSousMatiere.SupprimerDuTableau(0x80180301, CM_SUPPRIMER_SOUSMATIERE, lVide));
  EXPECT_EQ(lien.Requetes.size(), 1u);
}

TEST_F(Matieres, CreerSousMatiereHereAndTheWalkOfASubject)
{
  TCaptureLien lien(false);
  EXPECT_TRUE(CreerSousMatiere(Maths, std::string(25, 'b')));
  EXPECT_EQ(UniteSousMatiere.Ident(), 11u);
  EXPECT_EQ(UniteSousMatiere.Texte(DS::Libelle, 20), std::string(20, 'b'));
  EXPECT_EQ(UniteSousMatiere.Valeur32(DS::Matiere), Maths);
  EXPECT_FALSE(CreerSousMatiere(Maths + 5, "absent"));
  EXPECT_EQ(CompteursArticles[0][NumeroTable::SousMatiere], 11);

  // Flagged "c" stops the walk: "d" after it is not visited either.
  std::vector<uint8_t> e(DS::Taille, 0);
  EcrireU32(e, DS::Matiere, Maths);
  EcrireTexte(e, DS::Libelle, "a");
  InsererEnregistrement(UniteSousMatiere, 20, e);
  EcrireTexte(e, DS::Libelle, "d");
  InsererEnregistrement(UniteSousMatiere, 21, e);
  e[DS::Drapeau] = 1;
  EcrireTexte(e, DS::Libelle, "c");
  InsererEnregistrement(UniteSousMatiere, 22, e);
  ASSERT_TRUE(TableMatieres().AllerA(Maths));
  std::vector<std::string> lVues;
  PourChaqueSousMatiereDeMatiere(&Matieres_test_detail::Noter, &lVues);
  EXPECT_EQ(lVues, (std::vector<std::string>{"a", std::string(20, 'b'), "d"}));

  // A listed ident the table lacks takes a zeroed image, as in every table: the
  // teacher file counts one image per listed ident.
  TypeLongSet l{};
  LongSetAjouterEnFin(20, l);
  LongSetAjouterEnFin(99, l);
  const auto lSection = SectionTable(UniteSousMatiere, &l);
  ASSERT_EQ(lSection.size(), 64u);
  EXPECT_EQ(lSection[0], 20);
  EXPECT_TRUE(std::all_of(lSection.begin() + 32, lSection.end(), [](uint8_t b) { return b == 0; }));
  LongSetLiberer(l);
}

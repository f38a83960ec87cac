// Every reference and carried table of this folder: a record gives its exact
// image, the section is ident-ordered images, and the image reads back.
#include <gtest/gtest.h>

#include "tables/personnes/Professeurs.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "tables/references/Enumerations.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace ImagesReferences_test_detail {
struct CasImage {
  TUniteTable* Unite;
  std::vector<uint8_t> Enregistrement;  // ident 9 is set by the insert
  std::vector<uint8_t> Image;
};

std::vector<CasImage> Cas()
{
  std::vector<CasImage> c;
  {
    namespace D = DispositionEnumeration;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Libelle, std::string(35, 'E'));
    e[D::Genre] = 4;
    c.push_back({&UniteEnumeration, e, TImage(44).U32(0, 9).Texte(4, std::string(35, 'E')).U8(40, 4).Octets});
  }
  {
    namespace D = DispositionTexteDouble;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Drapeau1] = 1;
    EcrireTexte(e, D::Texte1, std::string(80, 'a'));
    EcrireTexte(e, D::Texte2, "second");
    e[D::Drapeau2] = 2;
    c.push_back({&UniteTexteDouble, e,
                 TImage(168).U32(0, 9).U8(4, 1).Texte(5, std::string(80, 'a')).Texte(86, "second").U8(167, 2).Octets});
  }
  {
    // Links: the teacher (ident 500) and a family (ident 9 of its own table).
    namespace D = DispositionFamilleGenerique;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Drapeau] = 1;
    e[D::Genre] = 2;
    EcrireTexte(e, D::Nom, std::string(50, 'F'));
    EcrireU32(e, D::Professeur, 1);
    c.push_back({&UniteFamilleGenerique, e,
                 TImage(64).U32(0, 9).U8(4, 1).U8(5, 2).Texte(6, std::string(50, 'F')).U32(60, 500).Octets});
  }
  {
    namespace D = DispositionAppreciationGenerique;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Genre] = 1;
    EcrireU32(e, D::Famille, 1);
    EcrireTexte(e, D::Texte, std::string(255, 'T'));
    EcrireU32(e, D::Professeur, 1);
    c.push_back({&UniteAppreciationGenerique, e,
                 TImage(272).U32(0, 9).U8(4, 1).U32(8, 9).Texte(12, std::string(255, 'T')).U32(268, 500).Octets});
  }
  return c;
}

class ImagesReferences : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Linked records: teacher 500 and family 9, each record number 1 of its table.
    UniteProfesseur.CreerTable();
    InsererEnregistrement(UniteProfesseur, 500, std::vector<uint8_t>(DispositionProfesseur::Taille, 0));
    UniteFamilleGenerique.CreerTable();
    InsererEnregistrement(UniteFamilleGenerique, 9, std::vector<uint8_t>(DispositionFamilleGenerique::Taille, 0));
  }
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  TCaptureLien lien{false};
};
}  // namespace ImagesReferences_test_detail
using ImagesReferences_test_detail::ImagesReferences;

TEST_F(ImagesReferences, RecordGivesItsImageAndSection)
{
  for (auto& c : ImagesReferences_test_detail::Cas()) {
    TUniteTable& u = *c.Unite;
    SCOPED_TRACE(u.Description().Nom);
    EXPECT_EQ(u.Description().TailleImage, c.Image.size());
    if (&u != &UniteFamilleGenerique) {
      EXPECT_EQ(SectionTable(u), "");  // no table: nothing written
      u.CreerTable();
    } else {
      u.LibererTable();
      EXPECT_EQ(SectionTable(u), "");
      u.CreerTable();
    }
    ASSERT_NE(InsererEnregistrement(u, 9, c.Enregistrement), 0u);
    EXPECT_EQ(ImageCourante(u), c.Image);
    ASSERT_NE(InsererEnregistrement(u, 3, std::vector<uint8_t>(u.Description().TailleMemoire, 0)), 0u);
    const std::string s = SectionTable(u);
    ASSERT_EQ(s.size(), u.TailleSection(2));
    EXPECT_EQ(s[0], 3);
    EXPECT_EQ(s.substr(c.Image.size()), std::string(c.Image.begin(), c.Image.end()));
    std::vector<uint8_t> lRelu(u.Description().TailleMemoire), lImage(c.Image.size());
    u.DepuisEnregistrementFichier(c.Image.data(), lRelu.data());
    u.VersEnregistrementFichier(lRelu.data(), lImage.data(), 0, 1);
    EXPECT_EQ(lImage, c.Image);
  }
}

TEST(ListesReferences, ViderTableauxListesTwiceIsHarmless)
{
  LongSetAjouter(5, TableauxListes[1][3]);
  ViderTableauxListes();
  ViderTableauxListes();
  EXPECT_EQ(TableauxListes[1][3].Nombre, 0);
  InitialiserEnregistrementListes();
  EXPECT_EQ(EnregistrementListes.Reglages, (std::array<uint8_t, 5>{3, 7, 15, 0, 0}));
}

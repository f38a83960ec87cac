// Appraisal files in their four layouts, the merge of families, and the create requests.
#include "tables/references/AppreciationsGeneriques.h"

#include <gtest/gtest.h>

#include "store/Xi.h"
#include "tables/Correspondances.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace AppreciationsGeneriques_test_detail {
namespace DF = DispositionFamilleGenerique;
namespace DA = DispositionAppreciationGenerique;

// Builds a string so that the image's bytes can be handed to WriteBuffer through data(); a
// temporary result lives until the end of the calling statement, which is long enough for the
// write.
std::string Octets(const TImageEssai& i) { return std::string(i.Octets.begin(), i.Octets.end()); }

// Each test starts with three freshly created tables holding a single teacher. Tables, counters
// and settings are globals, so what a test changes has to be undone in TearDown or it would leak
// into the next test.
class AppreciationsGeneriques : public ::testing::Test {
protected:
  void SetUp() override
  {
    UniteProfesseur.CreerTable();
    UniteFamilleGenerique.CreerTable();
    UniteAppreciationGenerique.CreerTable();
    // 500 is the teacher's ident, whereas Prof receives the record number. Links between tables
    // take the record number; files, sections and requests carry the ident, which is why the
    // expectations below say 500.
    Prof = InsererEnregistrement(UniteProfesseur, 500, std::vector<uint8_t>(DispositionProfesseur::Taille, 0));
    // The last test compares these global counters with exact values, 1 and 0, so they must start
    // from zero.
    CompteursArticles[0][99] = CompteursArticles[0][100] = 0;
  }
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    LibererTableCorrespondances();
    IntegrationEnCours = false;
    IdentEtenduConnexion = 0;
    VersionFichierAppreciations = {};
  }
  // Families of the current base: (ident, kind, name, teacher ident).
  std::vector<std::tuple<uint32_t, int, std::string, uint32_t>> Familles()
  {
    std::vector<std::tuple<uint32_t, int, std::string, uint32_t>> r;
    const std::string s = SectionTable(UniteFamilleGenerique);
    // A family takes 64 bytes in the section: ident at 0, kind at 5, name length at 6, name from 7
    // and teacher ident at 60. A trailing piece shorter than 64 bytes would be ignored.
    for (size_t o = 0; o + 64 <= s.size(); o += 64) {
      uint32_t i, p;
      std::memcpy(&i, s.data() + o, 4);
      std::memcpy(&p, s.data() + o + 60, 4);
      // The length byte passes through uint8_t because a signed char above 127 would turn into a
      // huge count.
      r.emplace_back(i, s[o + 5], s.substr(o + 7, static_cast<uint8_t>(s[o + 6])), p);
    }
    return r;
  }
  TCaptureLien lien{false};
  uint32_t Prof = 0;
};
}  // namespace AppreciationsGeneriques_test_detail
using AppreciationsGeneriques_test_detail::AppreciationsGeneriques;
using AppreciationsGeneriques_test_detail::Octets;
namespace DF = DispositionFamilleGenerique;
namespace DA = DispositionAppreciationGenerique;

TEST_F(AppreciationsGeneriques, FileVersionsChooseTheLayout)
{
  struct Cas {
    TypeVersion Version;
    uint32_t Familles, Appreciations;
  };
  const Cas lCas[] = {{{"", 1, 1, 0, 2}, 52, 260}, {{"", 1, 1, 0, 3}, 53, 264}, {{"", 4, 9, 9, 9}, 53, 264},
                      {{"", 5, 0, 0, 0}, 60, 268}, {{"", 6, 0, 0, 0}, 64, 272}, {{"", 8, 0, 1, 4}, 64, 272}};
  for (const Cas& c : lCas) {
    VersionFichierAppreciations = c.Version;
    EXPECT_EQ(TailleEnregistrementFamilleFichier(), c.Familles);
    EXPECT_EQ(TailleEnregistrementAppreciationFichier(), c.Appreciations);
  }
  VersionFichierAppreciations = {"", 4, 9, 9, 9};
  EXPECT_TRUE(FichierAppreciationsPlusAncienQue(5, 0, 0, 0));
  VersionFichierAppreciations = {"", 5, 0, 0, 0};
  EXPECT_FALSE(FichierAppreciationsPlusAncienQue(5, 0, 0, 0));
}

TEST_F(AppreciationsGeneriques, OldestLayoutNumbersInReadingOrderForTheLoggedInTeacher)
{
  VersionFichierAppreciations = {"", 1, 0, 0, 0};
  IdentEtenduConnexion = 500;
  TMemoryStream f;
  // This layout has the kind at 0 and the name from 1, with neither ident nor teacher. The reader
  // therefore has to supply both: idents 1, 2, 3 in reading order, and the teacher from
  // IdentEtenduConnexion.
  for (const char* n : {"Travail", "Conduite", "Progres"}) f.WriteBuffer(Octets(TImageEssai(52).U8(0, 2).Texte(1, n)).data(), 52);
  // Writing leaves the position at the end of the stream, so it must be rewound before reading.
  f.SetPosition(0);
  LireTableFamilleGenerique(f, 3, 0, false);
  const auto lFamilles = Familles();
  ASSERT_EQ(lFamilles.size(), 3u);
  EXPECT_EQ(lFamilles[0], std::make_tuple(1u, 2, std::string("Travail"), 500u));
  EXPECT_EQ(lFamilles[2], std::make_tuple(3u, 2, std::string("Progres"), 500u));

  // The 53-byte layout: a teacher only when the personal flag is set.
  VersionFichierAppreciations = {"", 2, 0, 0, 0};
  TMemoryStream g;
  g.WriteBuffer(Octets(TImageEssai(53).U8(0, 1).Texte(1, "Perso").U8(52, 1)).data(), 53);
  g.WriteBuffer(Octets(TImageEssai(53).U8(0, 1).Texte(1, "Commun").U8(52, 0)).data(), 53);
  g.SetPosition(0);
  LireTableFamilleGenerique(g, 2, 0, false);
  // The second reading adds to the three families already present, so the new ones are at indexes
  // 3 and 4.
  const auto lToutes = Familles();
  ASSERT_EQ(lToutes.size(), 5u);
  EXPECT_EQ(std::get<3>(lToutes[3]), 500u);
  EXPECT_EQ(std::get<3>(lToutes[4]), 0u);
}

TEST_F(AppreciationsGeneriques, MergingTheSameFileTwiceCreatesEachFamilyOnce)
{
  VersionFichierAppreciations = {"", 6, 0, 0, 0};
  IntegrationEnCours = true;
  CreerTableCorrespondances();
  // Two families are followed directly by two appraisals in the same stream. The first appraisal
  // refers to family 71 by its file ident; the second refers to 99, which no family in the file
  // has.
  auto Fichier = [] {
    auto f = std::make_unique<TMemoryStream>();
    f->WriteBuffer(Octets(TImageEssai(64).U32(0, 71).U8(5, 1).Texte(6, "Travail")).data(), 64);
    f->WriteBuffer(Octets(TImageEssai(64).U32(0, 72).U8(5, 1).Texte(6, "Conduite").U32(60, 500)).data(), 64);
    f->WriteBuffer(Octets(TImageEssai(272).U32(0, 5).U32(8, 71).Texte(12, "Bon travail")).data(), 272);
    f->WriteBuffer(Octets(TImageEssai(272).U32(0, 6).U32(8, 99).Texte(12, "Sans famille")).data(), 272);
    f->SetPosition(0);
    return f;
  };
  // Families must be read first: this leaves the stream at the first appraisal and records which
  // family ident 71 became. The second pass gets a fresh stream with the same bytes.
  for (int i = 0; i < 2; ++i) {
    auto f = Fichier();
    LireTableFamilleGenerique(*f, 2, Prof, true);
    LireTableAppreciationGenerique(*f, 2, Prof, false);
  }
  const auto lFamilles = Familles();
  ASSERT_EQ(lFamilles.size(), 2u);
  // Merged with the given teacher; the second reading found both.
  EXPECT_EQ(lFamilles[0], std::make_tuple(1u, 1, std::string("Travail"), 500u));
  EXPECT_EQ(lFamilles[1], std::make_tuple(2u, 1, std::string("Conduite"), 500u));
  // Only families are matched with existing ones. Appraisals are added on each pass, so two passes
  // of two give four.
  EXPECT_EQ(UniteAppreciationGenerique.Nombre(), 4u);
  ASSERT_TRUE(TrouverAppreciationGenerique(1));
  EXPECT_EQ(UniteAppreciationGenerique.Texte(DA::Texte, 255), "Bon travail");
  // The stored link is a record number, no longer the file's 71; following it reaches the family
  // renumbered 1.
  ASSERT_TRUE(UniteFamilleGenerique.AllerA(UniteAppreciationGenerique.Valeur32(DA::Famille)));
  EXPECT_EQ(UniteFamilleGenerique.Ident(), 1u);
  ASSERT_TRUE(TrouverAppreciationGenerique(2));
  EXPECT_EQ(UniteAppreciationGenerique.Valeur32(DA::Famille), 0u);  // no correspondence for family 99
}

TEST_F(AppreciationsGeneriques, CreateRequestsAndNameCut)
{
  EXPECT_TRUE(CreerFamilleGenerique(3, std::string(60, 'N'), Prof));
  EXPECT_EQ(UniteFamilleGenerique.Texte(DF::Nom, 50), std::string(50, 'N'));
  // The number is read straight after the create, while the new family is still the current
  // record.
  const uint32_t lFamille = XiNumeroCourant(UniteFamilleGenerique.Handle());

  // With a connected link, the creates below are captured as requests instead of being stored
  // locally.
  TCaptureLien lConnecte(true);
  lConnecte.OctetsReponse = {0x2A, 0, 0, 0};
  EXPECT_TRUE(CreerFamilleGenerique(3, "Travail", Prof));
  EXPECT_TRUE(CreerAppreciationGenerique(lFamille, "Bien", 0));
  ASSERT_EQ(lConnecte.Requetes.size(), 2u);
  EXPECT_EQ(lConnecte.Requetes[0].Code, CM_CREER_FAMILLE_GENERIQUE);
  // The teacher was passed as a record number but leaves as ident 500, at offset 52 after the kind
  // and the name.
  EXPECT_EQ(lConnecte.Requetes[0].Donnees, TImageEssai(56).U8(0, 3).Texte(1, "Travail").U32(52, 500).Octets);
  EXPECT_EQ(lConnecte.Requetes[1].Code, CM_CREER_APPRECIATION_GENERIQUE);
  // Likewise the family leaves as its ident, 1, at offset 4; the teacher 0 shows only as zero
  // bytes.
  EXPECT_EQ(lConnecte.Requetes[1].Donnees, TImageEssai(268).U32(4, 1).Texte(8, "Bien").Octets);
}

// Links reach a local create as record numbers already resolved (the file
// reader turns an unknown ident into 0), so one that loads nothing is stale and
// would later point at whichever record takes its number: refused.
TEST_F(AppreciationsGeneriques, LocalCreatesRefuseLinksThatLoadNothing) {
  ASSERT_TRUE(CreerFamilleGenerique(1, "Travail", 0));
  const uint32_t lFamille = XiNumeroCourant(UniteFamilleGenerique.Handle());
  // The table holds one teacher, so Prof + 7 is a number that loads no record.
  EXPECT_FALSE(CreerFamilleGenerique(1, "Orale", Prof + 7));
  EXPECT_FALSE(CreerAppreciationGenerique(lFamille + 7, "Bien", 0));
  EXPECT_FALSE(CreerAppreciationGenerique(lFamille, "Bien", Prof + 7));
  EXPECT_EQ(UniteFamilleGenerique.Nombre(), 1u);
  EXPECT_EQ(UniteAppreciationGenerique.Nombre(), 0u);
  // One family was stored and one refused, so the counter shows 1: a refused create must not
  // count.
  EXPECT_EQ(CompteursArticles[0][99], 1);
  EXPECT_EQ(CompteursArticles[0][100], 0);
  // No family or no teacher is not a link: stored.
  EXPECT_TRUE(CreerAppreciationGenerique(0, "Assez bien", 0));
  EXPECT_TRUE(CreerAppreciationGenerique(lFamille, "Bien", Prof));
  EXPECT_EQ(UniteAppreciationGenerique.Nombre(), 2u);
}

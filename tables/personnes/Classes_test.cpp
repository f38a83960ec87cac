/*
 * Checks the class table against real in-memory tables of classes and teachers. The fixture sets
 * up both tables and a known calendar, each test inserts records through memory buffers laid out
 * by DispositionClasse, and results are read back as file images, sections, walk orders or counts.
 * The tests cover the image and its round trip, the default period dates, the flag written in
 * teacher files, the principal teacher walks and the local marks. Several routines work on a
 * table's current record, so tests call Trouver first to choose it.
 */
#include "tables/personnes/Classes.h"

#include <gtest/gtest.h>

#include "tables/ParametresBase.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Classes_test_detail {

std::vector<uint8_t> Classe(const std::string& aNom)
{
  // The zeroed buffer first gets the defaults of a new class, then its name. A test changes other
  // fields afterwards, since InitialiserClasse would overwrite some of them.
  std::vector<uint8_t> e(DispositionClasse::Taille);
  InitialiserClasse(e.data());
  EcrireTexte(e, DispositionClasse::Nom, aNom);
  return e;
}

class TableClasseTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    UniteClasse.CreerTable();
    UniteProfesseur.CreerTable();
    Parametres().PremiereDate = 46000;
    // Kind 1 takes its three dates from entries 0 to 2, and kind 2 its last two from entries 3 and
    // 4.
    Parametres().TableauDate = {46100, 46200, 46300, 46150, 46310};
    GenreNotationParDefaut = 1;
  }
  void TearDown() override
  {
    UniteClasse.LibererTable();
    UniteProfesseur.LibererTable();
    // The mode is a global, so it is reset here for the next test even when an ASSERT ends one
    // early.
    ModeFichierProfesseur = false;
  }
  TCaptureLien lien{false};
};
}  // namespace Classes_test_detail

using namespace Classes_test_detail;

TEST_F(TableClasseTest, ImageAtItsOffsetsSectionAndReadBack)
{
  using namespace DispositionClasse;
  // The memory record holds the teachers' record numbers while the image must hold their idents,
  // hence 70 and 71 at offsets 44 and 48 of the expected image.
  const uint32_t p1 = InsererEnregistrement(UniteProfesseur, 70, {});
  const uint32_t p2 = InsererEnregistrement(UniteProfesseur, 71, {});
  std::vector<uint8_t> e(Taille, 0);
  e[DrapeauV] = 2;
  e[Marque] = 3;
  EcrireTexte(e, Nom, std::string(30, 'C'));
  e[GenreNotation] = 2;
  EcrireU32(e, Niveau, 5);  // level table not in this program: 0
  EcrireU32(e, ProfesseurPrincipal1, p1);
  EcrireU32(e, ProfesseurPrincipal2, p2);
  e[DrapeauW] = 4;
  for (int i = 0; i < 3; ++i) EcrireDouble(e, DatesConseil + 8 * i, 45000.5 + i);
  e[Masquee] = 1;
  EcrireU32(e, ExamenScolaire, 0);
  // Image bytes 88 to 95 are expected to be zero, so any 0xCC leaking into the file would fail the
  // comparison.
  std::memset(e.data() + ValeurX, 0xCC, 8);  // memory only
  for (int i = 0; i < 6; ++i) EcrireDouble(e, DatesY + 8 * i, 1000 + i);
  e[ValeurZ] = 0x34;
  e[ValeurZ + 1] = 0x12;
  e[DrapeauZ2] = 6;
  for (int i = 0; i < 3; ++i) EcrireDouble(e, DatesPeriodes + 8 * i, 46000 + i);
  e[DrapeauxDatesPeriodes] = 1;
  e[DrapeauxDatesPeriodes + 1] = 1;
  e[DrapeauxDatesPeriodes + 2] = 0;
  ASSERT_NE(InsererEnregistrement(UniteClasse, 9, e), 0u);
  // Image offsets are the memory offsets less the 4-byte tag word: the council dates at 60 go to
  // 56, and 188 bytes of memory give 184 of image.
  TImageEssai im(184);
  im.U32(0, 9).U8(4, 2).U8(5, 3).Texte(6, std::string(30, 'C')).U8(37, 2).U32(44, 70).U32(48, 71).U8(52, 4);
  for (int i = 0; i < 3; ++i) im.Double(56 + 8 * i, 45000.5 + i);
  im.U8(80, 1);
  for (int i = 0; i < 6; ++i) im.Double(96 + 8 * i, 1000 + i);
  im.U8(144, 0x34).U8(145, 0x12).U8(146, 6);
  for (int i = 0; i < 3; ++i) im.Double(152 + 8 * i, 46000 + i);
  im.U8(176, 1).U8(177, 1);
  EXPECT_EQ(ImageCourante(UniteClasse), im.Octets);
  // Inserted second but expected first in the section, which pushes the image of class 9 to offset
  // 184.
  ASSERT_NE(InsererEnregistrement(UniteClasse, 3, Classe("A")), 0u);
  const std::string s = SectionTable(UniteClasse);
  ASSERT_EQ(s.size(), UniteClasse.TailleSection(2));
  EXPECT_EQ(s.substr(184), std::string(im.Octets.begin(), im.Octets.end()));
  EXPECT_EQ(s[0], 3);
  std::vector<uint8_t> lRelu(Taille);
  // Reading the image and writing it again must give the same bytes; teachers 70 and 71 are still
  // in their table, so both links can be resolved.
  UniteClasse.DepuisEnregistrementFichier(im.Octets.data(), lRelu.data());
  std::vector<uint8_t> lImage(184);
  UniteClasse.VersEnregistrementFichier(lRelu.data(), lImage.data(), 0, 1);
  EXPECT_EQ(lImage, im.Octets);
}

TEST_F(TableClasseTest, NewClassTakesThePeriodDatesOfItsNotationKind)
{
  using namespace DispositionClasse;
  struct Cas {
    uint8_t Genre;
    // Kind 3 has one date, 46364, which is the first date 46000 plus 364 days. Kind 4 gets the
    // first date for all three periods.
    double D1, D2, D3;
  } lCas[] = {{1, 46100, 46200, 46300}, {2, 0, 46150, 46310}, {3, 0, 0, 46364}, {4, 46000, 46000, 46000}};
  for (const Cas& c : lCas) {
    GenreNotationParDefaut = c.Genre;
    // Filling with 0xFF shows that the initialisation writes the checked fields itself and does
    // not rely on a zeroed buffer.
    std::vector<uint8_t> e(Taille, 0xFF);
    InitialiserClasse(e.data());
    EXPECT_EQ(e[DrapeauV], 1);
    EXPECT_EQ(e[Marque], 1);
    EXPECT_EQ(e[GenreNotation], c.Genre);
    const double lAttendu[3] = {c.D1, c.D2, c.D3};
    for (int n = 0; n < 3; ++n) {
      double d;
      std::memcpy(&d, e.data() + DatesPeriodes + 8 * n, 8);
      EXPECT_EQ(d, lAttendu[n]) << int(c.Genre) << " " << n;
      // A period's flag is set exactly when its date is not 0.
      EXPECT_EQ(e[DrapeauxDatesPeriodes + n], lAttendu[n] != 0 ? 1 : 0);
    }
    EXPECT_EQ(e[ValeurX], 0);
  }
  // A period number outside 1 to 3 falls back to the first date.
  EXPECT_EQ(DatePeriodeParDefaut(1, 4), 46000);
}

TEST_F(TableClasseTest, TeacherFileWritesFlagVFromTheHiddenByte)
{
  auto a = Classe("A"), b = Classe("B");
  // The two classes are set up in opposition: A is hidden with V at 1, B is shown with V at 0. In
  // a teacher file V must come out as 0 and 1, in another file as stored, 1 and 0.
  a[DispositionClasse::Masquee] = 1;
  b[DispositionClasse::DrapeauV] = 0;
  InsererEnregistrement(UniteClasse, 1, a);
  InsererEnregistrement(UniteClasse, 2, b);
  TypeLongSet l;
  LongSetInitialiser(l);
  LongSetAjouterEnFin(1, l);
  LongSetAjouterEnFin(2, l);
  ModeFichierProfesseur = true;
  std::string s = SectionTable(UniteClasse, &l);
  // V sits at memory offset 8, so at 4 in each image; the second class starts at 184.
  EXPECT_EQ(s[4], 0);
  EXPECT_EQ(s[184 + 4], 1);
  ModeFichierProfesseur = false;
  s = SectionTable(UniteClasse, &l);
  EXPECT_EQ(s[4], 1);
  EXPECT_EQ(s[184 + 4], 0);
  LongSetLiberer(l);
}

TEST_F(TableClasseTest, PrincipalTeacherWalksAndTests)
{
  using namespace DispositionClasse;
  const uint32_t p = InsererEnregistrement(UniteProfesseur, 1, {});
  const uint32_t q = InsererEnregistrement(UniteProfesseur, 2, {});
  auto a = Classe("A"), b = Classe("B"), c = Classe("C");
  EcrireU32(b, ProfesseurPrincipal2, p);
  EcrireU32(a, ProfesseurPrincipal1, p);
  EcrireU32(c, ProfesseurPrincipal1, q);
  EcrireU32(c, Niveau, 3);
  // B goes in before A, so the expected order 11, 10 can't come from insertion order.
  InsererEnregistrement(UniteClasse, 10, b);
  InsererEnregistrement(UniteClasse, 11, a);
  const uint32_t lC = InsererEnregistrement(UniteClasse, 12, c);
  ASSERT_TRUE(UniteProfesseur.Trouver(1));
  ASSERT_TRUE(UniteClasse.Trouver(12));
  TypeLongSet l;
  LongSetInitialiser(l);
  std::vector<uint32_t> lOrdre;
  auto lNoter = [](void* d) {
    // Returning false lets the walk go on.
    static_cast<std::vector<uint32_t>*>(d)->push_back(UniteClasse.Ident());
    return false;
  };
  EXPECT_FALSE(PourChaqueClasseDeProfesseurPrincipal(lNoter, &lOrdre));
  EXPECT_EQ(lOrdre, std::vector<uint32_t>({11, 10}));  // as teacher 1 first
  // The walk must leave the current class where it was.
  EXPECT_EQ(UniteClasse.Ident(), 12u);
  EXPECT_FALSE(PourChaqueClasseDeProfesseurPrincipal(&AjouterIdentClasse, &l));
  EXPECT_EQ(l.Nombre, 2);
  EXPECT_TRUE(EstProfesseurPrincipalDeClasse(q, lC));
  EXPECT_FALSE(EstProfesseurPrincipalDeClasse(p, lC));
  // Class C has no second principal teacher, and that empty link must not match teacher 0.
  EXPECT_FALSE(EstProfesseurPrincipalDeClasse(0, lC));
  EXPECT_TRUE(EstProfesseurPrincipalDeClasseCourante(q));
  TypeNiveauCommun n;
  // True means the callback stopped the walk: C has level 3 and the others none, so there is no
  // common level.
  EXPECT_TRUE(UniteClasse.PourChaque(0, &NiveauCommunClasse, &n));
  EXPECT_EQ(n.Niveau, 0u);
  LongSetLiberer(l);
}

TEST_F(TableClasseTest, MarksAreStoredLocallyAndCounted)
{
  for (uint32_t i = 1; i <= 4; ++i) InsererEnregistrement(UniteClasse, i, Classe(std::string(1, char('A' + i))));
  // All marked: the search for (1, 0, "") lands before the first.
  EXPECT_EQ(NombreClassesAvantMarquees(), -1);
  ASSERT_TRUE(UniteClasse.Trouver(2));
  // DefinirMarqueClasseDe takes a record number, not an ident, and must keep class 3 current.
  const uint32_t lNumero = XiNumeroCourant(UniteClasse.Handle());
  ASSERT_TRUE(UniteClasse.Trouver(3));
  EXPECT_TRUE(DefinirMarqueClasseDe(lNumero, 0));
  EXPECT_EQ(UniteClasse.Ident(), 3u);
  EXPECT_TRUE(DefinirMarqueClasse(0));
  EXPECT_EQ(NombreClassesAvantMarquees(), 1);  // two unmarked classes, less one
  for (uint32_t i : {1u, 4u}) {
    ASSERT_TRUE(UniteClasse.Trouver(i));
    DefinirMarqueClasse(0);
  }
  EXPECT_EQ(NombreClassesAvantMarquees(), 3);  // none marked: NombreClasse - 1
  // Marks stay local, so the captured link must have seen neither a mark nor a request.
  EXPECT_EQ(lien.Marques, 0);
  EXPECT_TRUE(lien.Requetes.empty());
  EXPECT_FALSE(DefinirMarqueClasseDe(999, 0));
  UniteClasse.LibererTable();
  EXPECT_FALSE(DefinirMarqueClasse(1));
  EXPECT_FALSE(ClasseMasquee());
}

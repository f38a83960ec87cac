// Civilities, situations, establishments, report-card models, teachers,
// event-teacher links and authorisation profiles: images, sections and texts.
#include <gtest/gtest.h>

#include "tables/personnes/Bulletins.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace References_test_detail {
// A zeroed buffer stands for a record with no text, no link and no flag set, so a test writes just
// the fields it cares about.
std::vector<uint8_t> Enr(uint32_t aTaille) { return std::vector<uint8_t>(aTaille, 0); }


// Two records with idents 9 and 3 inserted in that order: the section must come
// out ascending, as many images as records.
void VerifierSection(TUniteTable& u, const std::vector<uint8_t>& aImage9)
{
  // The caller must already have inserted idents 9 and 3. The size and count are asserted first
  // because the reads below assume two whole images in the string.
  const std::string s = SectionTable(u);
  ASSERT_EQ(s.size(), u.TailleSection(u.Nombre()));
  ASSERT_EQ(u.Nombre(), 2u);
  const size_t t = u.Description().TailleImage;
  uint32_t a, b;
  // The ident sits in the first four bytes of an image, so the second one is found exactly one
  // image size further on.
  std::memcpy(&a, s.data(), 4);
  std::memcpy(&b, s.data() + t, 4);
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 9u);
  // The rest of the string is compared whole, so a wrong byte in image 9, or anything trailing
  // after it, fails. Of image 3 just the ident is checked.
  EXPECT_EQ(s.substr(t), std::string(aImage9.begin(), aImage9.end()));
}

// Written, read back through the image, written again: the same bytes.
void VerifierRelecture(TUniteTable& u, const std::vector<uint8_t>& aImage)
{
  // The comparison is made on images and not on memory records, because some memory bytes are not
  // saved and could not come back. Links make the full trip too: ident in the image, record number
  // in memory, ident again.
  std::vector<uint8_t> lRelu(u.Description().TailleMemoire);
  u.DepuisEnregistrementFichier(aImage.data(), lRelu.data());
  std::vector<uint8_t> lImage(aImage.size());
  u.VersEnregistrementFichier(lRelu.data(), lImage.data(), 0, 1);
  EXPECT_EQ(lImage, aImage);
}

class TablesReferences : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The tables are global objects, so each test starts by creating the seven it may touch. The
    // teacher tests need the civility and profile tables as well, since their links are resolved
    // through them.
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteCivilite, &UniteSituation, &UniteEtablissement,
                                                              &UniteBulletin, &UniteProfesseur,
                                                              &UniteInternetRelationEvenementProfesseur,
                                                              &UniteAutorisationProfesseur})
      u->CreerTable();
  }
  void TearDown() override
  {
    // Runs even when an ASSERT has left a test early, so neither records nor the teacher-file mode
    // leak into the next test.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    ModeFichierProfesseur = false;
  }
  TCaptureLien lien{false};
};
}  // namespace References_test_detail

using namespace References_test_detail;

TEST_F(TablesReferences, SmallReferenceImagesAtTheirOffsets)
{
  // One table with a memory record and the image expected from it under ident 9. The image is
  // built by hand from literal offsets, so a change to the table's description cannot alter the
  // expectation along with the result.
  struct Cas {
    TUniteTable* Unite;
    std::vector<uint8_t> Enregistrement;
    std::vector<uint8_t> Image;
  };
  std::vector<Cas> lCas;
  {
    auto e = Enr(DispositionCivilite::Taille);
    EcrireTexte(e, DispositionCivilite::Texte, "Madame");
    // A text is stored as a length byte followed by its characters: here 6 goes at offset 4 and
    // "Madame" at 5 to 10. The remaining bytes must be zero.
    lCas.push_back({&UniteCivilite, e, TImageEssai(28).U32(0, 9).Texte(4, "Madame").Octets});
  }
  {
    auto e = Enr(DispositionSituation::Taille);
    EcrireTexte(e, DispositionSituation::Code, "MARI");
    EcrireTexte(e, DispositionSituation::Libelle, std::string(40, 'L'));
    // Both texts fill their room, which checks the boundaries: the code takes 4 to 8, the label 9
    // to 49, and bytes 50 and 51 stay zero.
    lCas.push_back({&UniteSituation, e, TImageEssai(52).U32(0, 9).Texte(4, "MARI").Texte(9, std::string(40, 'L')).Octets});
  }
  {
    auto e = Enr(DispositionEtablissement::Taille);
    EcrireTexte(e, DispositionEtablissement::Code, "0751234A");
    EcrireTexte(e, DispositionEtablissement::Sigle, "LGT");
    EcrireTexte(e, DispositionEtablissement::Nom, "Lycee du Parc");
    EcrireTexte(e, DispositionEtablissement::Ville, "Paris");
    lCas.push_back({&UniteEtablissement, e,
                    TImageEssai(84).U32(0, 9).Texte(4, "0751234A").Texte(13, "LGT").Texte(20, "Lycee du Parc").Texte(51, "Paris").Octets});
  }
  {
    auto e = Enr(DispositionAutorisationProfesseur::Taille);
    EcrireTexte(e, DispositionAutorisationProfesseur::Nom, "Profil complet");
    // The three groups of flags get separate value ranges, 1 to 11, 0x40 to 0x6B and 0x80 to 0xAB,
    // so a swapped or shifted group cannot pass unnoticed.
    for (int i = 0; i < 11; ++i) e[DispositionAutorisationProfesseur::Generaux + i] = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < 44; ++i) e[DispositionAutorisationProfesseur::Ligne1 + i] = static_cast<uint8_t>(0x40 + i);
    for (int i = 0; i < 44; ++i) e[DispositionAutorisationProfesseur::Ligne2 + i] = static_cast<uint8_t>(0x80 + i);
    TImageEssai im(136);
    im.U32(0, 9).Texte(4, "Profil complet");
    // The eleven general flags end at offset 45. Bytes 46 and 47 stay zero, then the two lines of
    // 44 flags take 48 to 91 and 92 to 135, which completes the 136 bytes.
    for (int i = 0; i < 11; ++i) im.U8(35 + i, static_cast<uint8_t>(i + 1));
    for (int i = 0; i < 44; ++i) im.U8(48 + i, static_cast<uint8_t>(0x40 + i)).U8(92 + i, static_cast<uint8_t>(0x80 + i));
    lCas.push_back({&UniteAutorisationProfesseur, e, im.Octets});
  }
  for (Cas& c : lCas) {
    SCOPED_TRACE(c.Unite->Description().Nom);
    // Insertion leaves the new record current, and ImageCourante on the next line depends on that.
    ASSERT_NE(InsererEnregistrement(*c.Unite, 9, c.Enregistrement), 0u);
    EXPECT_EQ(ImageCourante(*c.Unite), c.Image);
    // The blank record comes second but has the lower ident, so a section written in insertion
    // order would fail VerifierSection.
    ASSERT_NE(InsererEnregistrement(*c.Unite, 3, Enr(c.Unite->Description().TailleMemoire)), 0u);
    VerifierSection(*c.Unite, c.Image);
    VerifierRelecture(*c.Unite, c.Image);
  }
}

TEST_F(TablesReferences, ReportCardModelIsItsMemoryRecordWithTextsClamped)
{
  // Every byte set (texts at full length), then the reserved bytes of the image zeroed.
  std::vector<uint8_t> e(DispositionBulletin::Taille);
  // Multiplying by 7 gives 256 different values over any 256 consecutive bytes, so a block copied
  // from slightly the wrong place shows up.
  for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<uint8_t>(i * 7 + 1);
  // Each pair is a text's offset in the image and its maximum length. The same text lies 4 bytes
  // further on in the memory record.
  const std::vector<std::pair<size_t, uint8_t>> lTextes = {{4, 20}, {32, 127}, {163, 127}, {294, 127}, {1404, 40},
                                                           {1445, 30}, {1476, 127}, {1612, 127}};
  std::vector<std::pair<size_t, uint8_t>> lTousTextes = lTextes;
  // Seven more texts of 127 characters follow one another every 131 bytes, from 436 to 1222. Each
  // takes 128 bytes with its length, which leaves 3 bytes before the next.
  for (size_t k = 0; k < 7; ++k) lTousTextes.push_back({436 + k * 131, 127});
  // The length bytes must be put right after the pattern is laid down. At image offset 1404, for
  // example, the pattern gives 129, above the bound of 40, and the image would then differ from
  // the plain copy expected here.
  for (auto [o, n] : lTousTextes) e[o + 4] = n;
  std::vector<uint8_t> lAttendu(e.begin() + 4, e.end());
  std::memcpy(lAttendu.data(), e.data() + 4, 0);
  // These are gaps between fields. The first text, for instance, runs from 4 to 24 and the next
  // field starts at 28, so 25 to 27 must come out as zero although the memory bytes are set.
  for (auto [o, n] : std::vector<std::pair<size_t, size_t>>{{25, 3}, {161, 2}, {292, 2}, {423, 2}, {425, 3}, {1398, 2}})
    std::memset(lAttendu.data() + o, 0, n);
  // The ident replaces the first four bytes, which until here held the pattern copied from memory.
  EcrireU32(lAttendu, 0, 9);
  ASSERT_NE(InsererEnregistrement(UniteBulletin, 9, e), 0u);
  EXPECT_EQ(ImageCourante(UniteBulletin), lAttendu);
  // A hostile length byte is cut to the text's bound.
  UniteBulletin.Enregistrement()[4 + 1404] = 200;
  EXPECT_EQ(ImageCourante(UniteBulletin)[1404], 40);
  ASSERT_NE(InsererEnregistrement(UniteBulletin, 3, Enr(DispositionBulletin::Taille)), 0u);
  // The same expected image still serves after the length of 200 was written: cut to 40, it gives
  // the same byte, and the 40 characters were not touched.
  VerifierSection(UniteBulletin, lAttendu);
  VerifierRelecture(UniteBulletin, lAttendu);
}

TEST_F(TablesReferences, EstablishmentLabel)
{
  // The cases fix where separators go: " - " after the code and before the town, a space between
  // Sigle and Nom, and none next to an empty part. An empty code gives the same label whether or
  // not it is asked for.
  struct Cas {
    const char *Code, *Sigle, *Nom, *Ville;
    bool AvecCode;
    const char* Attendu;
  } lCas[] = {
      {"0751234A", "LGT", "Lycee du Parc", "Paris", true, "0751234A - LGT Lycee du Parc - Paris"},
      {"0751234A", "", "Lycee du Parc", "", true, "0751234A - Lycee du Parc"},
      {"0751234A", "LGT", "Lycee du Parc", "Paris", false, "LGT Lycee du Parc - Paris"},
      {"", "", "Lycee du Parc", "", true, "Lycee du Parc"},
      {"", "", "Lycee du Parc", "", false, "Lycee du Parc"},
  };
  uint32_t lIdent = 0;
  for (const Cas& c : lCas) {
    auto e = Enr(DispositionEtablissement::Taille);
    EcrireTexte(e, DispositionEtablissement::Code, c.Code);
    EcrireTexte(e, DispositionEtablissement::Sigle, c.Sigle);
    EcrireTexte(e, DispositionEtablissement::Nom, c.Nom);
    EcrireTexte(e, DispositionEtablissement::Ville, c.Ville);
    // The label is read from the current record, which is the one just inserted. The ident goes up
    // on each pass to stay unique.
    ASSERT_NE(InsererEnregistrement(UniteEtablissement, ++lIdent, e), 0u);
    std::string s;
    LibelleEtablissement(c.AvecCode, s);
    EXPECT_EQ(s, c.Attendu);
  }
  UniteEtablissement.LibererTable();
  // The text starts non-empty to prove that the call clears it when the table has been released,
  // instead of leaving the old value.
  std::string s = "x";
  LibelleEtablissement(true, s);
  EXPECT_EQ(s, "");
}

TEST_F(TablesReferences, TeacherImageResolvesLinksAndDeletedOnesGiveZero)
{
  using namespace DispositionProfesseur;
  auto c = Enr(DispositionCivilite::Taille);
  EcrireTexte(c, DispositionCivilite::Texte, "M.");
  // InsererEnregistrement returns a record number, and that is what link fields hold in memory.
  // The idents 41 to 43 are chosen far from such small numbers, so an image that received the
  // number untranslated would be noticed.
  const uint32_t lCivilite = InsererEnregistrement(UniteCivilite, 41, c);
  const uint32_t lProfil = InsererEnregistrement(UniteAutorisationProfesseur, 42, Enr(DispositionAutorisationProfesseur::Taille));
  const uint32_t lAutreProfil = InsererEnregistrement(UniteAutorisationProfesseur, 43, Enr(DispositionAutorisationProfesseur::Taille));
  auto e = Enr(Taille);
  e[Marque] = 1;
  EcrireTexte(e, Nom, std::string(30, 'N'));
  EcrireTexte(e, Prenom, "Anne");
  EcrireU32(e, Civilite, lCivilite);
  EcrireU32(e, Valeur, 0x01020304);
  e[Libre] = 0xEE;  // not saved
  for (int i = 0; i < 16; ++i) e[Bloc + i] = static_cast<uint8_t>(0xA0 + i);
  e[Drapeau] = 5;
  e[Masque] = 1;
  EcrireU32(e, Autorisation, lProfil);
  EcrireU32(e, Famille, 7);  // family table not in this program: written as 0
  EcrireU32(e, Infos, 3);    // nor the identity table
  ASSERT_NE(InsererEnregistrement(UniteProfesseur, 9, e), 0u);
  TImageEssai im(96);
  // The profile link comes out as ident 42 at offset 8 and the civility as 41 at 64. The values
  // 0xEE, 7 and 3 set above appear nowhere, since their places are expected to be zero.
  im.U32(0, 9).U32(8, 42).U8(12, 1).Texte(13, std::string(30, 'N')).Texte(44, "Anne").U32(64, 41).U32(68, 0x01020304);
  for (int i = 0; i < 16; ++i) im.U8(72 + i, static_cast<uint8_t>(0xA0 + i));
  im.U8(88, 5).U8(89, 1);
  EXPECT_EQ(ImageCourante(UniteProfesseur), im.Octets);
  auto e3 = Enr(Taille);
  // Ident 3 is written first in the section and points to profile 43. Image 9 must still show 42,
  // so the link has to be resolved afresh for each record.
  EcrireU32(e3, Autorisation, lAutreProfil);
  ASSERT_NE(InsererEnregistrement(UniteProfesseur, 3, e3), 0u);
  VerifierSection(UniteProfesseur, im.Octets);
  VerifierRelecture(UniteProfesseur, im.Octets);

  ASSERT_TRUE(UniteAutorisationProfesseur.Trouver(42));
  // Deletes the current record of the profile table, hence the search for 42 just before. The
  // teacher still holds the old record number.
  XiSupprimer(UniteAutorisationProfesseur.Handle());
  ASSERT_TRUE(UniteProfesseur.Trouver(9));
  // Ident 42 fits in the low byte of the link, stored first, so a zero at offset 8 is enough to
  // show that the deleted profile is no longer written.
  EXPECT_EQ(ImageCourante(UniteProfesseur)[8], 0);

  // Event-teacher link: ident, event (table absent: 0), teacher ident.
  auto r = Enr(DispositionInternetRelationEvenementProfesseur::Taille);
  // Uses the teacher found by the search for ident 9 above. The record number goes into memory,
  // and the image must give back ident 9 at offset 8.
  EcrireU32(r, DispositionInternetRelationEvenementProfesseur::Professeur, XiNumeroCourant(UniteProfesseur.Handle()));
  EcrireU32(r, DispositionInternetRelationEvenementProfesseur::Evenement, 4);
  ASSERT_NE(InsererEnregistrement(UniteInternetRelationEvenementProfesseur, 9, r), 0u);
  const auto lRelation = TImageEssai(12).U32(0, 9).U32(8, 9).Octets;
  EXPECT_EQ(ImageCourante(UniteInternetRelationEvenementProfesseur), lRelation);
  ASSERT_NE(InsererEnregistrement(UniteInternetRelationEvenementProfesseur, 3, Enr(16)), 0u);
  VerifierSection(UniteInternetRelationEvenementProfesseur, lRelation);
}

// In teacher-file mode the mark written is the opposite of Masque, whatever Marque holds. Teacher
// 1 is marked but masked and gives 0; teacher 2 is neither and gives 1.
TEST_F(TablesReferences, TeacherFileMarksVisibleTeachersOnly)
{
  using namespace DispositionProfesseur;
  auto a = Enr(Taille), b = Enr(Taille);
  a[Masque] = 1;
  a[Marque] = 1;
  ASSERT_NE(InsererEnregistrement(UniteProfesseur, 1, a), 0u);
  ASSERT_NE(InsererEnregistrement(UniteProfesseur, 2, b), 0u);
  TypeLongSet lListe;
  LongSetInitialiser(lListe);
  LongSetAjouterEnFin(1, lListe);
  LongSetAjouterEnFin(2, lListe);
  ModeFichierProfesseur = true;
  std::string s = SectionTable(UniteProfesseur, &lListe);
  // Two images of 96 bytes. The mark is byte 12 of each, hence 12 and 96 + 12 below.
  ASSERT_EQ(s.size(), 192u);
  EXPECT_EQ(s[12], 0);
  EXPECT_EQ(s[96 + 12], 1);
  // Nothing stored back; outside a teacher file the marks stand as stored.
  ModeFichierProfesseur = false;
  s = SectionTable(UniteProfesseur, &lListe);
  EXPECT_EQ(s[12], 1);
  EXPECT_EQ(s[96 + 12], 0);
  LongSetLiberer(lListe);
}

TEST_F(TablesReferences, TeacherLabels)
{
  using namespace DispositionProfesseur;
  auto c = Enr(DispositionCivilite::Taille);
  EcrireTexte(c, DispositionCivilite::Texte, "Mme");
  const uint32_t lCivilite = InsererEnregistrement(UniteCivilite, 1, c);
  // Format 0 gives the name, 1 the first name, 2 both, 3 the name with a capital initial and a
  // dot, and 4 the capital initials. With one of the two parts missing, format 4 adds a dot: "MA"
  // but "M.". An unknown format such as 5 gives an empty text.
  struct Cas {
    const char *Nom, *Prenom;
    int32_t Format;
    bool AvecCivilite;
    const char* Attendu;
  } lCas[] = {
      {"Martin", "anne", 0, false, "Martin"},    {"Martin", "anne", 1, false, "anne"},
      {"Martin", "anne", 2, false, "Martin anne"}, {"Martin", "", 2, false, "Martin"},
      {"Martin", "anne", 3, false, "Martin A."}, {"Martin", "", 3, false, "Martin"},
      {"martin", "anne", 4, false, "MA"},        {"martin", "", 4, false, "M."},
      {"", "anne", 4, false, "A."},              {"Martin", "anne", 5, false, ""},
      {"Martin", "anne", 2, true, "Mme Martin anne"}, {"Martin", "anne", 4, true, "Mme MA"},
  };
  uint32_t lIdent = 0;
  for (const Cas& k : lCas) {
    auto e = Enr(Taille);
    EcrireTexte(e, Nom, k.Nom);
    EcrireTexte(e, Prenom, k.Prenom);
    EcrireU32(e, Civilite, lCivilite);
    const uint32_t n = InsererEnregistrement(UniteProfesseur, ++lIdent, e);
    ASSERT_NE(n, 0u);
    std::string s;
    LibelleProfesseurSelonFormat(k.AvecCivilite, k.Format, s);
    EXPECT_EQ(s, k.Attendu) << k.Nom << " " << k.Prenom << " " << k.Format;
    // Moves to teacher 1 so that LibelleProfesseurDe has to load record n itself and then come
    // back. The first pass proves little, as n is teacher 1 there; the later ones do.
    ASSERT_TRUE(UniteProfesseur.Trouver(1));
    LibelleProfesseurDe(n, k.AvecCivilite, k.Format, s);
    EXPECT_EQ(s, k.Attendu);
    EXPECT_EQ(UniteProfesseur.Ident(), 1u);
  }
  std::string s;
  // Depends on teacher 1, Martin anne, still being current after the loop. The first flag asks for
  // the civility and the second for the first name.
  LibelleProfesseur(true, true, s);
  EXPECT_EQ(s, "Mme Martin anne");
  LibelleProfesseur(false, false, s);
  EXPECT_EQ(s, "Martin");
  UniteProfesseur.LibererTable();
  LibelleProfesseurSelonFormat(true, 0, s);
  EXPECT_EQ(s, "");
}

TEST_F(TablesReferences, ProfileFlagsFollowTheTeachersProfileAndKeepPositions)
{
  using namespace DispositionAutorisationProfesseur;
  auto p = Enr(Taille);
  p[Generaux + 3] = 33;
  // Each flag holds its own position, plus 100 in the second line, so the value returned tells
  // which byte was read: 2 is case 2 of the first line and 102 is case 2 of the second.
  for (int i = 0; i < 44; ++i) {
    p[Ligne1 + i] = static_cast<uint8_t>(i);
    p[Ligne2 + i] = static_cast<uint8_t>(100 + i);
  }
  const uint32_t lProfil = InsererEnregistrement(UniteAutorisationProfesseur, 5, p);
  InsererEnregistrement(UniteAutorisationProfesseur, 6, Enr(Taille));
  auto t = Enr(DispositionProfesseur::Taille);
  EcrireU32(t, DispositionProfesseur::Autorisation, lProfil);
  const uint32_t lAvecProfil = InsererEnregistrement(UniteProfesseur, 1, t);
  const uint32_t lSansProfil = InsererEnregistrement(UniteProfesseur, 2, Enr(DispositionProfesseur::Taille));
  // Both tables are placed on records other than the ones asked about. A getter that read the
  // current profile would return 0 from the blank profile 6, and one that lost a position fails
  // the two ident checks further down.
  ASSERT_TRUE(UniteProfesseur.Trouver(2));
  ASSERT_TRUE(UniteAutorisationProfesseur.Trouver(6));

  EXPECT_EQ(AutorisationProfesseurCase2(lAvecProfil, false), 2);
  EXPECT_EQ(AutorisationProfesseurCase2(lAvecProfil, true), 102);
  EXPECT_EQ(AutorisationPhotosProfesseur(lAvecProfil), 6);
  EXPECT_EQ(AutorisationProfesseurCase7(lAvecProfil), 7);
  ModeFichierProfesseur = true;
  // In teacher-file mode case 7 is taken from the fourth general flag, set to 33 above, and no
  // longer from the first line.
  EXPECT_EQ(AutorisationProfesseurCase7(lAvecProfil), 33);
  ModeFichierProfesseur = false;
  EXPECT_EQ(AutorisationProfesseurCase12(lAvecProfil), 12);
  EXPECT_EQ(AutorisationProfesseurCase24(lAvecProfil), 24);
  EXPECT_EQ(AutorisationProfesseurCase29(lAvecProfil), 29);
  EXPECT_EQ(AutorisationProfesseurCase32(lAvecProfil), 32);
  EXPECT_EQ(AutorisationProfesseurCase12(lSansProfil), 0);
  // Teacher number 0 is accepted and reads as no right, the same as a teacher without a profile.
  EXPECT_EQ(AutorisationProfesseurCase12(0), 0);
  EXPECT_EQ(UniteProfesseur.Ident(), 2u);
  EXPECT_EQ(UniteAutorisationProfesseur.Ident(), 6u);

  // Unlike the flag getters, this call is meant to move the profile table, while the teacher table
  // stays on ident 2.
  EXPECT_TRUE(AllerAProfilDeProfesseur(lAvecProfil));
  EXPECT_EQ(UniteAutorisationProfesseur.Ident(), 5u);
  EXPECT_EQ(UniteProfesseur.Ident(), 2u);
  EXPECT_FALSE(AllerAProfilDeProfesseur(lSansProfil));
  UniteAutorisationProfesseur.LibererTable();
  EXPECT_EQ(AutorisationProfesseurCase12(lAvecProfil), 0);
}

TEST_F(TablesReferences, MarkedTeachersWalkSkipsTheFirstEntryOfIndex3)
{
  using namespace DispositionProfesseur;
  // The names are inserted out of order, so the result shows that the walk follows the name: B, C,
  // D among the marked ones.
  const char* lNoms[] = {"D", "B", "A", "C"};
  const uint8_t lMarques[] = {1, 1, 0, 1};
  for (uint32_t i = 0; i < 4; ++i) {
    auto e = Enr(Taille);
    EcrireTexte(e, Nom, lNoms[i]);
    e[Marque] = lMarques[i];
    ASSERT_NE(InsererEnregistrement(UniteProfesseur, i + 1, e), 0u);
  }
  std::string lVus;
  // The lambda captures nothing and receives the string through the data pointer. It reads the
  // current record, which the walk must therefore set before each call, and returns false to let
  // it go on.
  auto lRappel = [](void* d) {
    *static_cast<std::string*>(d) += UniteProfesseur.Texte(Nom, 30);
    return false;
  };
  EXPECT_FALSE(PourChaqueProfesseurMarque(lRappel, &lVus));
  EXPECT_EQ(lVus, "CD");  // B, first of index 3, is passed over; A is not marked
  UniteProfesseur.LibererTable();
  EXPECT_FALSE(PourChaqueProfesseurMarque(lRappel, &lVus));
}

TEST(ProfesseursDemarrage, StartUpValuesForgetTheConnectedTeacher)
{
  // Both globals are first given the opposite of their start values, so a reset that forgot either
  // one would fail. No table is needed, hence a plain TEST.
  ProfesseurConnecte = 4;
  AucunProfesseurConnecte = false;
  InitialiserGlobalesProfesseurs();
  EXPECT_EQ(ProfesseurConnecte, 0);
  EXPECT_TRUE(AucunProfesseurConnecte);
}

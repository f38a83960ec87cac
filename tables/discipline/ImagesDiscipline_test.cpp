// File images of the discipline tables: record -> exact bytes at their
// offsets, section sizes, ascending idents and links to deleted records as 0.
#include <gtest/gtest.h>

#include "tables/testsupport/EssaiDiscipline.h"

namespace ImagesDiscipline_test_detail {
using TImagesDisciplineTest = TEssaiDiscipline;
}  // namespace ImagesDiscipline_test_detail

using namespace ImagesDiscipline_test_detail;

// Checks the exact bytes that the discipline tables give for their records. The tests put a record
// into its table under a chosen ident and compare ImageCourante, or the whole section, with a
// TImageEssai built by hand. The record buffer and the image have separate layouts: links go in as
// record numbers and must come out as the idents of the linked records, or as 0 when they lead
// nowhere. Image bytes that no call sets are expected to be 0, so the gaps between fields are
// checked too.
TEST_F(TImagesDisciplineTest, LatenessIs56Bytes) {
  namespace R = DispositionRetard;
  std::vector<uint8_t> e(R::Taille, 0);
  EcrireU32(e, R::Place, 1234);
  EcrireU32(e, R::Eleve, Eleve2);
  EcrireU32(e, R::Motif, 5);  // no reason table in this program: 0
  e[R::Regle] = 1;
  EcrireDouble(e, R::DateEcheance, 1.0);
  e[R::Selection] = 1;
  e[R::Marque2] = 7;
  EcrireTexte(e, R::Texte, "12345678");
  EcrireU32(e, R::Duree, 12);
  ASSERT_NE(InsererEnregistrement(UniteRetard, 9, e), 0u);
  TImageEssai a(56);
  a.U32(0, 9).U32(4, 1234).U32(8, 302).U8(16, 1).Double(24, 1.0).U8(32, 1).U8(40, 7).Texte(41, "12345678").U32(52, 12);
  EXPECT_EQ(ImageCourante(UniteRetard), a.Octets);
}

// The requester and supervisor are teachers for kind 1, agents for 2 to 6, nobody for 0.
TEST_F(TImagesDisciplineTest, PunishmentIs616BytesWithPersonsByKind) {
  namespace P = DispositionPunition;
  // Lien is the record number stored in the buffer and Ident the ident expected in the image. Kind
  // 0 turns even a teacher's number into 0, and kind 2 with number 99 gives 0 because no agent is
  // found there.
  struct TCas {
    uint8_t Genre;
    uint32_t Lien;
    uint32_t Ident;
  };
  const TCas Cas[] = {{0, Prof, 0}, {1, Prof, 701}, {3, Agent, 921}, {6, AgentAutre, 922}, {2, 99, 0}};
  uint32_t lIdent = 50;
  for (const TCas& c : Cas) {
    SCOPED_TRACE(static_cast<int>(c.Genre));
    std::vector<uint8_t> e = Punition(Eleve1, NatureRetenue, ObjetImpose, 46000.5);
    e[P::GenreDemandeur] = c.Genre;
    EcrireU32(e, P::Demandeur, c.Lien);
    e[P::GenreSurveillant] = c.Genre;
    EcrireU32(e, P::Surveillant, c.Lien);
    EcrireTexte(e, P::CommentaireDemande, std::string(255, 'd'));
    EcrireDouble(e, P::DateExecution, 46001);
    EcrireTexte(e, P::Commentaire, "ok");
    EcrireDouble(e, P::DateReport, 46002);
    e[P::Reglee] = 1;
    e[P::NombreCourriers] = 2;
    e[P::EtatEnvoi] = 3;
    EcrireU32(e, P::PlaceExclusion, 0x12345);
    EcrireU32(e, P::Duree, 90);
    EcrireU32(e, P::CreneauExecution, 4);
    ASSERT_NE(InsererEnregistrement(UnitePunition, lIdent, e), 0u);
    TImageEssai a(616);
    // lIdent moves on only here, after the insertion has used it, so the five records get the
    // idents 50 to 54.
    a.U32(0, lIdent++).U32(4, 301).U32(8, 1232).Double(16, 46000.5).U8(24, c.Genre).U32(28, c.Ident).U32(32, 1191);
    // The 255 characters and their length byte fill offsets 36 to 291, the longest case, and must
    // leave the date at 296 whole.
    a.Texte(36, std::string(255, 'd')).Double(296, 46001).U8(308, c.Genre).U32(312, c.Ident).Texte(316, "ok");
    a.Double(576, 46002).U8(584, 1).U8(596, 2).U8(597, 3).U32(600, 0x12345).U32(608, 90).U32(612, 4);
    EXPECT_EQ(ImageCourante(UnitePunition), a.Octets);
  }
  // The records of all the cases stay in the table, so the section must count 5 * 616 = 3080
  // bytes.
  EXPECT_EQ(TailleSectionPunition(NombrePunition()), 5u * 616);
}

TEST_F(TImagesDisciplineTest, SanctionCarriesItsIdentAtOffset4) {
  namespace S = DispositionSanction;
  std::vector<uint8_t> s(S::Taille, 0);
  EcrireDouble(s, S::Date, 46010);
  EcrireU32(s, S::Objet, ObjetLibre);
  EcrireU32(s, S::Eleve, Eleve3);
  EcrireU32(s, S::Agent, Agent);
  EcrireDouble(s, S::DateDebut, 46011);
  EcrireDouble(s, S::DateFin, 46012);
  EcrireTexte(s, S::Commentaire, "a\r\nb");
  s[S::NombreCourriers] = 1;
  s[S::EtatEnvoi] = 2;
  // Four different bytes in the ident make a wrong byte order or a shifted offset visible; offsets
  // 0 to 3 stay 0.
  ASSERT_NE(InsererEnregistrement(UniteSanction, 0x0A0B0C0D, s), 0u);
  TImageEssai a(320);
  a.U32(4, 0x0A0B0C0D).Double(8, 46010).U32(16, 1192).U32(24, 303).U32(28, 921).Double(32, 46011).Double(40, 46012);
  a.Texte(52, "a\r\nb").U8(316, 1).U8(317, 2);
  EXPECT_EQ(ImageCourante(UniteSanction), a.Octets);
  // With a single record the section is that record's image, with nothing before or after it.
  EXPECT_EQ(SectionTable(UniteSanction), std::string(a.Octets.begin(), a.Octets.end()));
}

TEST_F(TImagesDisciplineTest, FollowUpCommunicationFileAndElement) {
  {
    namespace S = DispositionSuivis;
    // The source link needs a real record: r is its number in the table, while the image must show
    // its ident, 61.
    const uint32_t r = InsererEnregistrement(UniteRetard, 61, {});
    std::vector<uint8_t> e(S::Taille, 0);
    e[S::Genre] = GenreSuivis::Retard;
    EcrireU32(e, S::Source, r);
    EcrireTexte(e, S::Sujet, "sujet");
    EcrireTexte(e, S::Commentaire, std::string(50, 'c'));
    e[S::Drapeau1] = 1;
    e[S::Drapeau2] = 2;
    EcrireU32(e, S::Agent, Agent);
    EcrireDouble(e, S::Date, 46000.25);
    EcrireTexte(e, S::Interlocuteur, "mere");
    EcrireU32(e, S::AgentReponse, AgentAutre);
    EcrireDouble(e, S::DateReponse, 46001.75);
    EcrireTexte(e, S::InterlocuteurReponse, "pere");
    EcrireTexte(e, S::TexteCourt, "court");
    ASSERT_NE(InsererEnregistrement(UniteSuivis, 97, e), 0u);
    TImageEssai a(200);
    // The 50 characters at offset 45 and their length byte end at 95, right before the flag at 96.
    a.U32(0, 97).U32(4, 61).Texte(8, "sujet").U8(44, 1).Texte(45, std::string(50, 'c')).U8(96, 1).U8(97, 2);
    a.U32(108, 921).Double(112, 46000.25).Texte(120, "mere").U32(148, 922).Double(152, 46001.75);
    a.Texte(160, "pere").Texte(184, "court");
    EXPECT_EQ(ImageCourante(UniteSuivis), a.Octets);
  }
  {
    namespace C = DispositionCommunication;
    std::vector<uint8_t> e(C::Taille, 0);
    EcrireU32(e, C::Eleve, Eleve1);
    EcrireDouble(e, C::Date, 46003);
    EcrireU32(e, C::Agent, Agent);
    EcrireTexte(e, C::Nom, std::string(20, 'n'));
    EcrireTexte(e, C::Texte, "texte");
    e[C::Drapeau] = 1;
    ASSERT_NE(InsererEnregistrement(UniteCommunication, 121, e), 0u);
    // The name of 20 characters fills offsets 32 to 52 with its length byte, so the next text
    // follows at 53 without a gap.
    TImageEssai a(112);
    a.U32(0, 121)
        .U32(4, 301)
        .Double(8, 46003)
        .U32(20, 921)
        .Texte(32, std::string(20, 'n'))
        .Texte(53, "texte")
        .U8(104, 1);
    EXPECT_EQ(ImageCourante(UniteCommunication), a.Octets);
  }
  namespace D = DispositionDossier;
  std::vector<uint8_t> d(D::Taille, 0);
  // This must come before the assignments, which then change single fields. The 1 expected at
  // offset 296 is set by none of them, so a zeroed buffer alone would not do.
  InitialiserDossier(d.data());
  d[D::Etat] = 4;
  EcrireU32(d, D::Eleve, Eleve1);
  EcrireU32(d, D::Objet, ObjetImpose);
  EcrireU32(d, D::Agent, Agent);
  EcrireDouble(d, D::Date, 46004);
  EcrireTexte(d, D::Faits, "faits");
  d[D::Drapeau2] = 5;
  const uint32_t lDossier = InsererEnregistrement(UniteDossier, 120, d);
  TImageEssai a(304);
  a.U32(0, 120)
      .U8(4, 4)
      .U32(8, 301)
      .U32(12, 1191)
      .U32(16, 921)
      .Double(32, 46004)
      .Texte(40, "faits")
      .U8(296, 1)
      .U8(297, 5);
  EXPECT_EQ(ImageCourante(UniteDossier), a.Octets);

  // Kind 128 + 3 names a punishment like kind 3.
  const uint32_t p = InsererEnregistrement(UnitePunition, 124, Punition(Eleve1, NatureRetenue, 0, 0));
  InsererElement(127, lDossier, 128 + 3, p);
  EXPECT_EQ(ImageCourante(UniteElementDossier), TImageEssai(20).U32(0, 127).U32(4, 120).U8(8, 131).U32(12, 124).Octets);
}

TEST_F(TImagesDisciplineTest, SectionsInAscendingIdentsWithDeletedLinksAsZero) {
  const uint32_t lDossier = InsererDossier(40, ObjetLibre);
  const uint32_t lSanction = InsererSanction(30, ObjetLibre);
  InsererElement(9, lDossier, GenreElementDossier::Sanction, lSanction);
  InsererElement(3, lDossier, GenreElementDossier::Sanction, lSanction);
  // XiSupprimer takes only the handle and deletes the current record, so the table must first
  // stand on the sanction.
  ASSERT_TRUE(UniteSanction.AllerA(lSanction));
  XiSupprimer(UniteSanction.Handle());  // gone without its cascade: the link dangles
  EXPECT_EQ(TailleSectionElementDossier(NombreElementDossier()), 40u);
  // The elements went in as 9 then 3 and must come out as 3 then 9. Offset 12, where the
  // sanction's ident would stand, stays 0.
  const std::vector<uint8_t> a = TImageEssai(20).U32(0, 3).U32(4, 40).U8(8, 4).Octets;
  const std::vector<uint8_t> b = TImageEssai(20).U32(0, 9).U32(4, 40).U8(8, 4).Octets;
  std::string lAttendu(a.begin(), a.end());
  lAttendu.append(b.begin(), b.end());
  EXPECT_EQ(SectionTable(UniteElementDossier), lAttendu);
}

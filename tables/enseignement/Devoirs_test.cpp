// Assessments and pupils' marks: section and order records, averages and
// mean deviations, the running sums of the teacher's relation, mark walks
// over a period and the delete orders.
#include "tables/enseignement/Devoirs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store/Xi.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Devoirs_test_detail {
namespace DD = DispositionDevoir;
namespace DN = DispositionNoteDEleve;

// A mark is held in 256ths of a point: 11.00 is stored as the bytes 00 0B, which the section test
// of the marks relies on.
ValeurNote N(double v) { return NoteDepuisReel(v); }

class TableDevoirTest : public ::testing::Test {
 protected:
  // The relation tables are not created here, so the running sums test creates them itself. Rows
  // are linked by the record numbers InsererEnregistrement returns, while 37, 40, 41 and 500 to
  // 503 are idents, which the section records show instead.
  void SetUp() override {
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteDevoir, &UniteNoteDEleve, &UniteEleve, &UniteService})
      u->CreerTable();
    Service = InsererEnregistrement(UniteService, 37, {});
    for (uint32_t i = 0; i < 4; ++i) Eleves[i] = InsererEnregistrement(UniteEleve, 500 + i, {});
    std::vector<uint8_t> d(DD::Taille, 0);
    EcrireU32(d, DD::Service, Service);
    EcrireDouble(d, DD::Date, 46010);
    const ValeurNote c = N(2);
    std::memcpy(d.data() + DD::Coefficient, &c, 2);
    // A zero here would read as an average of 0.00, which the running sums would take for an old
    // value to remove.
    const ValeurNote lSansMoyenne = NOTE_SANS_RESULTAT;  // no mark yet
    std::memcpy(d.data() + DD::Moyenne, &lSansMoyenne, 2);
    Devoir = InsererEnregistrement(UniteDevoir, 40, d);
    EcrireDouble(d, DD::Date, 46100);
    Devoir2 = InsererEnregistrement(UniteDevoir, 41, d);
  }
  // ModeFichierProfesseur is global; left set, it would force the teacher flag in later tests.
  // Going through UnitesTables also frees the tables a test created for itself.
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    ModeFichierProfesseur = false;
  }
  // A mark has no ident, so it goes in through the unit's own buffer and XiInserer. Returns its
  // record number, or 0 when the insertion fails. No statistic is computed here.
  uint32_t Note(uint32_t aEleve, uint32_t aDevoir, ValeurNote aNote) {
    std::vector<uint8_t> e(DN::Taille, 0);
    std::memcpy(e.data() + DN::Note, &aNote, 2);
    EcrireU32(e, DN::Eleve, aEleve);
    EcrireU32(e, DN::Devoir, aDevoir);
    uint8_t* b = UniteNoteDEleve.Enregistrement();
    std::memcpy(b, e.data(), e.size());
    XiInserer(b);
    return StatutXi == XI_TROUVE ? XiNumeroCourant(b) : 0;
  }
  ValeurNote Stat(uint16_t o) {
    ValeurNote v;
    std::memcpy(&v, UniteDevoir.Enregistrement() + o, 2);
    return v;
  }
  // Starts unconnected, so deletions act on the tables. Once Connecte is true they are captured in
  // Requetes as orders and the tables stay as they are.
  TCaptureLien lien{false};
  uint32_t Service = 0, Devoir = 0, Devoir2 = 0, Eleves[4] = {};
};
}  // namespace Devoirs_test_detail

using namespace Devoirs_test_detail;

TEST_F(TableDevoirTest, SectionRecordAgainstOrderRecord) {
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  uint8_t* e = UniteDevoir.Enregistrement();
  std::vector<uint8_t> v(e, e + DD::Taille);
  EcrireTexte(v, DD::TexteCourt, "DS1");
  for (int i = 0; i < 13; ++i)
    v[DD::Moyenne + i] = static_cast<uint8_t>(0x10 + i);  // statistics, options, local bytes, flag
  EcrireTexte(v, DD::Commentaire, "Chapitre 3");
  v[DD::Mot] = 0x21, v[DD::Mot + 1] = 0x22, v[DD::OctetA] = 0x23, v[DD::OctetB] = 0x24;
  v[DD::Libre] = 0xEE;  // memory only
  EcrireU32(v, DD::ValeurA, 0x31323334);
  EcrireU32(v, DD::ValeurB, 0x41424344);
  std::memcpy(e, v.data(), v.size());
  TImageEssai s(80);
  // The first 4 bytes of the memory record and the 4 of Libre drop out, so 88 bytes become 80 and
  // Moyenne moves from 38 to 30. The service's record number becomes its ident 37, and the
  // coefficient 2.00 is 0x0200, low byte first.
  s.U32(0, 40).U32(4, 37).Double(8, 46010).U8(16, 0).U8(17, 2).Texte(18, "DS1");
  for (int i = 0; i < 13; ++i) s.U8(30 + i, static_cast<uint8_t>(0x10 + i));
  s.Texte(43, "Chapitre 3").U8(64, 0x21).U8(65, 0x22).U8(66, 0x23).U8(67, 0x24).U32(72, 0x31323334).U32(76, 0x41424344);
  std::vector<uint8_t> lSection(80), lOrdre(80);
  VersEnregistrementSectionDevoir(e, lSection.data());
  EXPECT_EQ(lSection, s.Octets);
  VersEnregistrementFichierDevoir(e, lOrdre.data(), 0, 1);
  TImageEssai o(80);
  // The records agree up to byte 40, where the section has the two local bytes. Without them the
  // flag moves from 42 to 40, the comment from 43 to 41 and the four bytes after it from 64 to 62,
  // while the last two values stay at 72 and 76.
  std::memcpy(o.Octets.data(), s.Octets.data(), 40);
  o.U8(40, 0x1C).Texte(41, "Chapitre 3").U8(62, 0x21).U8(63, 0x22).U8(64, 0x23).U8(65, 0x24);
  o.U32(72, 0x31323334).U32(76, 0x41424344);
  EXPECT_EQ(lOrdre, o.Octets);
  // In a teacher file the flag is set whatever is stored.
  e[DD::FichierProfesseur] = 0;
  XiModifier(e);
  ModeFichierProfesseur = true;
  TypeLongSet l;
  // For assessments the list holds idents: 40 is the ident given in SetUp, not a record number.
  LongSetAjouter(40, l);
  const std::string t = SectionTable(UniteDevoir, &l);
  LongSetLiberer(l);
  ASSERT_EQ(t.size(), 80u);
  EXPECT_EQ(t[42], 1);
}

TEST_F(TableDevoirTest, AverageAndMeanDeviations) {
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  EXPECT_TRUE(CalculerMoyenneEtEcartTypeDevoir());
  EXPECT_FALSE(NoteEstValeur(Stat(DD::Moyenne)));  // no mark: a special mark
  EXPECT_EQ(Stat(DD::EcartDessus), 0);
  EXPECT_EQ(Stat(DD::EcartDessous), 0);

  // 6, 12, 12, 18: the two 12s equal the average and count on neither side.
  const double lNotes[] = {6, 12, 12, 18};
  // The average is 48 / 4 = 12. Each deviation is taken over the marks of its own side: 18 - 12 =
  // 6 for one mark above, 12 - 6 = 6 for one below.
  for (int i = 0; i < 4; ++i) ASSERT_NE(Note(Eleves[i], Devoir, N(lNotes[i])), 0u);
  Note(Eleves[0], Devoir2, N(3));  // another assessment
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  EXPECT_TRUE(CalculerMoyenneEtEcartTypeDevoir());
  EXPECT_EQ(Stat(DD::Moyenne), N(12));
  EXPECT_EQ(Stat(DD::EcartDessus), N(6));
  EXPECT_EQ(Stat(DD::EcartDessous), N(6));

  // Deleting a mark without recompute leaves the statistics; with it they follow.
  ASSERT_TRUE(UniteNoteDEleve.AllerA(1));
  // Record 1 is the 6. The marks left, 12, 12 and 18, average 14, so reading 12 afterwards shows
  // that nothing was computed again.
  EXPECT_TRUE(SupprimerNoteDEleve(false));
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  EXPECT_EQ(Stat(DD::Moyenne), N(12));
  ASSERT_TRUE(UniteNoteDEleve.AllerA(4));
  // Record 4 is still the 18, as a deletion does not renumber. The average is 12 before and after,
  // so it is the deviations going from 6 to 0 that prove the recompute.
  EXPECT_TRUE(SupprimerNoteDEleve(true));
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  EXPECT_EQ(Stat(DD::Moyenne), N(12));  // 12, 12
  EXPECT_EQ(Stat(DD::EcartDessus), 0);
  EXPECT_EQ(Stat(DD::EcartDessous), 0);
}

TEST_F(TableDevoirTest, RunningSumsOfTheTeachersRelation) {
  const ValeurNote c = N(2);
  const ValeurNote lAucune[3] = {NOTE_SANS_RESULTAT, 0, 0};
  const ValeurNote a[3] = {N(10), N(2), N(1)}, b[3] = {N(12), N(3), N(4)};
  // Stands for other assessments of weight 3. Adding a gives 30 + 2 x 10 = 50 and weight 5; b in
  // its place gives 50 - 20 + 24 = 54, weight unchanged; removing b returns to 30 and 3. The calls
  // share s, so their order matters.
  TypeSommesDevoirs s{N(30), N(5), N(6), N(3)};
  MettreAJourSommesDevoirs(s, c, lAucune, a);  // first average: added
  EXPECT_EQ(s.Moyennes, NoteAdditionnerLong(N(30), NoteMultiplier(c, N(10))));
  EXPECT_EQ(s.Poids, N(5));
  MettreAJourSommesDevoirs(s, c, a, b);  // changed: old part out, new part in
  EXPECT_EQ(s.Moyennes, NoteAdditionnerLong(N(30), NoteMultiplier(c, N(12))));
  EXPECT_EQ(s.EcartsDessous, NoteAdditionnerLong(N(6), NoteMultiplier(c, N(4))));
  MettreAJourSommesDevoirs(s, c, b, lAucune);  // average gone: taken out
  EXPECT_EQ(s.Moyennes, N(30));
  EXPECT_EQ(s.Poids, N(3));
  // Exactly what a contributes: 2 x 10, 2 x 2, 2 x 1 and weight 2. Taking it out empties the sums
  // before b goes in, and the last removal must end on 0.
  TypeSommesDevoirs t{N(20), N(4), N(2), c};  // the only assessment
  MettreAJourSommesDevoirs(t, c, a, b);
  EXPECT_EQ(t.Moyennes, NoteMultiplier(c, N(12)));
  MettreAJourSommesDevoirs(t, c, b, lAucune);
  EXPECT_EQ(t.Moyennes, 0u);
  EXPECT_EQ(t.Poids, 0u);

  // Through the recompute: the sums of the teacher's relation follow the change.
  namespace RD = DispositionRelationDevoirService;
  namespace RP = DispositionRelationProfMetaMatiere;
  for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteProfesseur, &UniteRelationDevoirService,
                                                            &UniteRelationProfMetaMatiere})
    u->CreerTable();
  const uint32_t lProf = InsererEnregistrement(UniteProfesseur, 70, {});
  std::vector<uint8_t> e(DispositionService::Taille, 0);
  EcrireU32(e, DispositionService::Professeur, lProf);
  // The teacher is reached through the assessment's relation to this service; service 37, named in
  // the assessment's own field, has no teacher.
  const uint32_t lService = InsererEnregistrement(UniteService, 38, e);
  std::vector<uint8_t> r(RD::Taille, 0);
  EcrireU32(r, RD::Devoir, Devoir);
  EcrireU32(r, RD::Service, lService);
  ASSERT_NE(InsererEnregistrement(UniteRelationDevoirService, 1, r), 0u);
  std::vector<uint8_t> p(RP::Taille, 0);
  EcrireU32(p, RP::Professeur, lProf);
  const uint32_t lRelation = InsererEnregistrement(UniteRelationProfMetaMatiere, 1, p);
  ASSERT_NE(lRelation, 0u);
  Note(Eleves[0], Devoir, N(14));
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  CalculerMoyenneEtEcartTypeDevoir();
  ASSERT_TRUE(UniteRelationProfMetaMatiere.AllerA(lRelation));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Valeur32(RP::SommeMoyennes), NoteMultiplier(c, N(14)));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Valeur32(RP::SommeCoefficients), c);
}

TEST_F(TableDevoirTest, MarksOverAPeriodAndTheirSection) {
  const uint32_t a = Note(Eleves[0], Devoir2, N(10));
  const uint32_t b = Note(Eleves[0], Devoir, N(11));
  Note(Eleves[1], Devoir, N(12));
  ASSERT_TRUE(UniteEleve.AllerA(Eleves[0]));
  EXPECT_EQ(NombreNotesDEleveSurPeriode(0, 9.223372036854776E18), 2u);
  // Both bounds belong to the period: the assessment of 46010 is found from its own day, that of
  // 46100 once the end reaches it.
  EXPECT_EQ(NombreNotesDEleveSurPeriode(46010, 46099), 1u);
  EXPECT_EQ(NombreNotesDEleveSurPeriode(46010, 46100), 2u);
  EXPECT_FALSE(PourChaqueNoteDEleveSurPeriode([](void*) { return true; }, nullptr, 0, 0));
  // By assessment without a list; the listed record numbers in list order.
  const std::string s = SectionTable(UniteNoteDEleve);
  ASSERT_EQ(s.size(), 36u);
  // Mark 11, two zero bytes, then the idents 500 and 40. This mark was inserted second but comes
  // first, its assessment being 40.
  EXPECT_EQ(
      s.substr(0, 12),
      std::string(
          reinterpret_cast<const char*>(TImageEssai(12).U8(0, 0).U8(1, 11).U32(4, 500).U32(8, 40).Octets.data()), 12));
  TypeLongSet l;
  LongSetAjouter(a, l);
  LongSetAjouter(b, l);
  const std::string t = SectionTable(UniteNoteDEleve, &l);
  ASSERT_EQ(t.size(), 24u);
  EXPECT_EQ(static_cast<uint8_t>(t[8]), 41);  // list order: the mark of 41 first
  EXPECT_EQ(static_cast<uint8_t>(t[20]), 40);
  LongSetLiberer(l);
}

TEST_F(TableDevoirTest, DeletingAnAssessmentReportsItsOwnDeletion) {
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir2));  // no marks
  // The result is true although there is no mark to delete: an empty cascade is not a failure.
  EXPECT_TRUE(SupprimerDevoir());
  EXPECT_FALSE(UniteDevoir.AllerA(Devoir2));
  Note(Eleves[0], Devoir, N(10));
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  EXPECT_TRUE(SupprimerDevoir());
  EXPECT_EQ(UniteDevoir.Nombre(), 0u);
  EXPECT_EQ(UniteNoteDEleve.Nombre(), 0u);
}

TEST_F(TableDevoirTest, DeleteOrders) {
  Note(Eleves[0], Devoir, N(10));
  Note(Eleves[1], Devoir, N(12));
  Note(Eleves[0], Devoir2, N(12));
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir));
  EXPECT_TRUE(SupprimerDevoir());
  EXPECT_EQ(UniteDevoir.Nombre(), 1u);
  EXPECT_EQ(UniteNoteDEleve.Nombre(), 1u);

  lien.Connecte = true;
  ASSERT_TRUE(UniteNoteDEleve.AllerA(3));
  std::memcpy(UniteNoteDEleve.Enregistrement(), "\x07\0\0\0", 4);  // the mark's tag word names it
  EXPECT_TRUE(SupprimerNoteDEleve(true));
  ASSERT_TRUE(UniteDevoir.AllerA(Devoir2));
  // The argument is a record number; the order carries the service's ident, 37, and names the
  // assessment by its ident, 41.
  EXPECT_TRUE(ModifierNumeroServiceDevoir(Service));
  EXPECT_FALSE(ModifierNumeroServiceDevoir(99));  // no such service: nothing sent
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80380300u);
  EXPECT_EQ(lien.Requetes[0].Valeur, 7u);
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>{1});
  EXPECT_EQ(lien.Requetes[1].Code, 0x80340201u);
  EXPECT_EQ(lien.Requetes[1].Valeur, 41u);
  EXPECT_EQ(lien.Requetes[1].Donnees, TImageEssai(4).U32(0, 37).Octets);
  EXPECT_EQ(UniteNoteDEleve.Nombre(), 1u);

  // With neither tables nor connection, the calls below must answer false or 0.
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  lien.Connecte = false;
  EXPECT_FALSE(SupprimerDevoir());
  EXPECT_FALSE(SupprimerNoteDEleve(true));
  EXPECT_FALSE(CalculerMoyenneEtEcartTypeDevoir());
  EXPECT_EQ(NombreNotesDEleveSurPeriode(0, 1e9), 0u);
}

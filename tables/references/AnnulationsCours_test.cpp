// Cancellations and substitutions over week domains: signed absence links,
// the walks, the deletes of a course's records, the image of the absence link.
#include <gtest/gtest.h>

#include <cstring>

#include "store/Xi.h"
#include "tables/enseignement/Cours.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/AnnulationsCours.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace AnnulationsCours_test_detail {
namespace DA = DispositionAnnulationCours;

// The table of this program, or a bare stand-in when none is linked in.
TUniteTable& TableDe(int16_t aNumero)
{
  // An unknown number gets a bare table, registered so that the next call for it finds the same
  // one. The static list holds pointers, so a reference already returned stays valid when the list
  // grows.
  if (TUniteTable* u = UniteDeNumero(aNumero)) return *u;
  static std::vector<std::unique_ptr<TUniteTable>> lTables;
  lTables.push_back(std::make_unique<TUniteTable>(TypeDescriptionTable{"TableTest", aNumero, 0x7F, 16, 8, {}, {}}));
  EnregistrerUniteTable(*lTables.back());
  return *lTables.back();
}

// Week s is bit s % 8 of byte s / 8: week 10 sets 0x04 in byte 1, and weeks 3 and 4 together give
// 0x18 in byte 0. Weeks must stay below 56, because the index into the 7 bytes is not checked.
TypeDomaineSemaines Semaines(std::initializer_list<uint32_t> aSemaines)
{
  TypeDomaineSemaines d{};
  for (uint32_t s : aSemaines) d[s / 8] |= static_cast<uint8_t>(1u << (s % 8));
  return d;
}

class AnnulationsCours : public ::testing::Test {
protected:
  // The linked tables are created along with the two under test, because links are record numbers
  // that must lead to real records. The courses get idents 101 to 103 and the absence 700, the
  // values expected later in the images.
  void SetUp() override
  {
    TableDe(NumeroTable::Cours).CreerTable();
    TableDe(NumeroTable::AbsenceProfesseur).CreerTable();
    UniteAnnulationCours.CreerTable();
    UniteRelationCoursSubstitut.CreerTable();
    for (uint32_t i : {1u, 2u, 3u})
      Cours[i] = InsererEnregistrement(TableDe(NumeroTable::Cours), 100 + i, std::vector<uint8_t>(16, 0));
    Absence = InsererEnregistrement(TableDe(NumeroTable::AbsenceProfesseur), 700, std::vector<uint8_t>(16, 0));
  }
  void TearDown() override
  {
    // Goes through the registered tables, bare ones included, so that records of one test do not
    // reach the next.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Inserts straight into the table and returns the record number. The signed link keeps its bits
  // through the cast, so -2 is stored as 0xFFFFFFFE.
  uint32_t Annulation(uint32_t aIdent, uint32_t aCours, int32_t aAbsence, const TypeDomaineSemaines& aSemaines)
  {
    std::vector<uint8_t> e(DA::Taille, 0);
    EcrireU32(e, DA::Cours, aCours);
    EcrireU32(e, DA::AbsenceProfesseur, static_cast<uint32_t>(aAbsence));
    std::memcpy(e.data() + DA::Semaines, aSemaines.data(), 7);
    return InsererEnregistrement(UniteAnnulationCours, aIdent, e);
  }
  // Record numbers, not idents. Entry 0 stays 0, so that Cours[1] goes with ident 101.
  uint32_t Cours[4] = {};
  uint32_t Absence = 0;
};

// Returning false lets the walk go on to the next record; aDonnees is the vector that collects the
// idents in walk order.
bool NoterIdent(void* d)
{
  static_cast<std::vector<uint32_t>*>(d)->push_back(UniteAnnulationCours.Ident());
  return false;
}
}  // namespace AnnulationsCours_test_detail
using AnnulationsCours_test_detail::AnnulationsCours;
using AnnulationsCours_test_detail::Semaines;
using AnnulationsCours_test_detail::TableDe;

TEST_F(AnnulationsCours, WalksSeeEveryAbsenceLinkAndMeetWeeks)
{
  // Course 1 gets one record for each form of the absence link (-2, -1, 0 and a real record), and
  // course 2 gets one that must not show up in the walks of course 1.
  Annulation(1, Cours[1], -2, Semaines({3, 4}));
  Annulation(2, Cours[1], -1, Semaines({10}));
  Annulation(3, Cours[1], 0, Semaines({3}));
  Annulation(4, Cours[1], static_cast<int32_t>(Absence), Semaines({4}));
  Annulation(5, Cours[2], -1, Semaines({4}));
  std::vector<uint32_t> v;
  PourChaqueAnnulationCoursDeCours(Cours[1], &AnnulationsCours_test_detail::NoterIdent, &v, DomaineToutesSemaines);
  EXPECT_EQ(v, (std::vector<uint32_t>{1, 2, 3, 4}));
  v.clear();
  // One shared week is enough: record 1 (weeks 3, 4) and record 4 (week 4) meet the domain through
  // week 4, while week 9 matches nothing.
  PourChaqueAnnulationCoursDeCours(Cours[1], &AnnulationsCours_test_detail::NoterIdent, &v, Semaines({4, 9}));
  EXPECT_EQ(v, (std::vector<uint32_t>{1, 4}));
  v.clear();
  PourChaqueAnnulationCoursDeCours(Cours[1], &AnnulationsCours_test_detail::NoterIdent, &v, Semaines({5}));
  EXPECT_TRUE(v.empty());
  v.clear();
  PourChaqueAnnulationCoursAvecAbsenceDeCours(Cours[1], &AnnulationsCours_test_detail::NoterIdent, &v, DomaineToutesSemaines);
  EXPECT_EQ(v, (std::vector<uint32_t>{4}));
  // Records 1 and 4 both cover week 4, but it is the real absence of record 4 that counts. Week 10
  // has just a -1 link, as has week 4 of course 2.
  EXPECT_TRUE(ExisteAnnulationCoursAvecAbsenceEnSemaine(Cours[1], 4));
  EXPECT_FALSE(ExisteAnnulationCoursAvecAbsenceEnSemaine(Cours[1], 10));
  EXPECT_FALSE(ExisteAnnulationCoursAvecAbsenceEnSemaine(Cours[2], 4));

  // Images: -2 as it stands, a real absence as its ident.
  ASSERT_TRUE(UniteAnnulationCours.Trouver(1));
  // The image holds the ident, the course's ident 101 in place of its record number, the link,
  // then the weeks: 0x18 is bits 3 and 4.
  EXPECT_EQ(ImageCourante(UniteAnnulationCours),
            TImageEssai(20).U32(0, 1).U32(4, 101).U32(8, 0xFFFFFFFE).U8(12, 0x18).Octets);
  ASSERT_TRUE(UniteAnnulationCours.Trouver(4));
  EXPECT_EQ(ImageCourante(UniteAnnulationCours), TImageEssai(20).U32(0, 4).U32(4, 101).U32(8, 700).U8(12, 0x10).Octets);
}

TEST_F(AnnulationsCours, DeletingACoursesRecords)
{
  TCaptureLien lien(true);
  // The delete takes its course from the current record of the course table, so the position must
  // be set before the call.
  ASSERT_TRUE(TableDe(NumeroTable::Cours).AllerA(Cours[3]));
  EXPECT_TRUE(SupprimerAnnulationsCoursDuCours());  // none: nothing sent
  EXPECT_TRUE(lien.Requetes.empty());
  Annulation(1, Cours[1], -2, Semaines({3}));
  // Link 5 leads to no absence record here, yet the cancellation is still part of its course's
  // delete.
  Annulation(2, Cours[1], 5, Semaines({3}));
  Annulation(3, Cours[2], -1, Semaines({3}));
  ASSERT_TRUE(TableDe(NumeroTable::Cours).AllerA(Cours[1]));
  EXPECT_TRUE(SupprimerAnnulationsCoursDuCours());
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_SUPPRIMER_ANNULATIONCOURS_DU_TABLEAU);
  // Four bytes of count and two references of four bytes make 12, with the low byte of the count
  // first.
  EXPECT_EQ(lien.Requetes[0].Donnees.size(), 12u);  // count, then two references
  EXPECT_EQ(lien.Requetes[0].Donnees[0], 2);

  // With the link down, the delete at the end is checked by the records left in the table instead
  // of by a captured request.
  lien.Connecte = false;
  // Course 1 is replaced by course 2 in the first relation and is itself the substitute for course
  // 3 in the second, so it stands once on each side.
  std::vector<uint8_t> r(DispositionRelationCoursSubstitut::Taille, 0);
  EcrireU32(r, DispositionRelationCoursSubstitut::Cours, Cours[1]);
  EcrireU32(r, DispositionRelationCoursSubstitut::Substitut, Cours[2]);
  std::memcpy(r.data() + DispositionRelationCoursSubstitut::Semaines, DomaineToutesSemaines.data(), 7);
  InsererEnregistrement(UniteRelationCoursSubstitut, 1, r);
  EcrireU32(r, DispositionRelationCoursSubstitut::Cours, Cours[3]);
  EcrireU32(r, DispositionRelationCoursSubstitut::Substitut, Cours[1]);
  const uint32_t lAutre = InsererEnregistrement(UniteRelationCoursSubstitut, 2, r);
  EXPECT_EQ(CoursRemplaceParSubstitut(Cours[2]), Cours[1]);
  ASSERT_TRUE(UniteRelationCoursSubstitut.AllerA(lAutre));
  // Course 3 is replaced but is nobody's substitute, hence 0. The failed search must also leave
  // the current relation where it was.
  EXPECT_EQ(CoursRemplaceParSubstitut(Cours[3]), 0u);
  EXPECT_EQ(XiNumeroCourant(UniteRelationCoursSubstitut.Handle()), lAutre);  // position kept
  std::vector<uint32_t> lCoursVus;
  PourChaqueRelationCoursSubstitutDeCours(Cours[1], [](void* d) {
    static_cast<std::vector<uint32_t>*>(d)->push_back(UniteDeNumero(NumeroTable::Cours)->Ident());
    return false;
  }, &lCoursVus, DomaineToutesSemaines);
  EXPECT_EQ(lCoursVus, (std::vector<uint32_t>{102}));  // the substitute made current
  ASSERT_TRUE(TableDe(NumeroTable::Cours).AllerA(Cours[1]));
  EXPECT_TRUE(SupprimerRelationsCoursSubstitutDuCours());  // as course and as substitute
  EXPECT_EQ(UniteRelationCoursSubstitut.Nombre(), 0u);
}

// The course table asks through its procedures: a cancellation or a substitute
// relation covering the week, a cancellation by a teacher's absence, the course
// a substitute replaces.
TEST_F(AnnulationsCours, TheCourseTableSeesItsCancellationsAndSubstitutes)
{
  // SetUp does not connect the course table to these tables, so this has to run before the
  // questions asked through ProceduresCours.
  RelierCoursEtAnnulations();
  Annulation(1, Cours[1], static_cast<int32_t>(Absence), Semaines({4}));
  Annulation(2, Cours[1], -1, Semaines({7}));
  std::vector<uint8_t> r(DispositionRelationCoursSubstitut::Taille, 0);
  EcrireU32(r, DispositionRelationCoursSubstitut::Cours, Cours[2]);
  EcrireU32(r, DispositionRelationCoursSubstitut::Substitut, Cours[3]);
  const TypeDomaineSemaines lSemaine9 = Semaines({9});
  std::memcpy(r.data() + DispositionRelationCoursSubstitut::Semaines, lSemaine9.data(), 7);
  InsererEnregistrement(UniteRelationCoursSubstitut, 1, r);

  ASSERT_TRUE(UniteCours.AllerA(Cours[1]));
  // The question is about the current course. Weeks 4 and 7 come from its two cancellations; week
  // 9 belongs to the relation of course 2.
  EXPECT_TRUE(CoursAnnuleOuRemplaceEnSemaine(4));
  EXPECT_TRUE(CoursAnnuleOuRemplaceEnSemaine(7));
  EXPECT_FALSE(CoursAnnuleOuRemplaceEnSemaine(9));
  EXPECT_TRUE(ProceduresCours.AnnuleParAbsence(Cours[1], 4));
  EXPECT_FALSE(ProceduresCours.AnnuleParAbsence(Cours[1], 7)) << "a cancellation without a teacher's absence";
  ASSERT_TRUE(UniteCours.AllerA(Cours[2]));
  EXPECT_TRUE(CoursAnnuleOuRemplaceEnSemaine(9));
  EXPECT_FALSE(CoursAnnuleOuRemplaceEnSemaine(4));
  // The lookup goes from substitute to replaced course. Asked the other way round, for the
  // replaced course 2, it gives 0.
  EXPECT_EQ(ProceduresCours.CoursOrigine(Cours[3]), Cours[2]);
  EXPECT_EQ(ProceduresCours.CoursOrigine(Cours[2]), 0u);
}

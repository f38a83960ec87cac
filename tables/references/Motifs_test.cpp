// Boarding label, listed sequences, and the SMS type of an absence reason on both roads.
#include <gtest/gtest.h>

#include "store/Xi.h"
#include "tables/references/Motifs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Motifs_test_detail {
class Motifs : public ::testing::Test {
protected:
  void TearDown() override
  {
    // The units are globals shared by the tests, so each one is freed here; otherwise records and
    // positions from one test would still be there in the next.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
};
}  // namespace Motifs_test_detail
using Motifs_test_detail::Motifs;

TEST_F(Motifs, LibelleRegimeInternesSeulement)
{
  // No table has been created yet: the label is empty and the call does not fail.
  EXPECT_EQ(LibelleRegimeCourant(false), "");
  UniteRegimeEleve.CreerTable();
  // "Internat" matches only the first six letters of "INTERNE", so it is the near miss that must
  // give an empty label.
  for (const auto& [lNom, lInterne] : std::vector<std::pair<std::string, bool>>{
           {"interne externe", true}, {"INTERNE", true}, {"Internat", false}, {"Demi-pensionnaire", false}}) {
    std::vector<uint8_t> e(DispositionRegimeEleve::Taille, 0);
    EcrireTexte(e, DispositionRegimeEleve::Nom, lNom);
    // The name's length serves as the identifier, which gives four distinct values: 15, 7, 8 and
    // 17. The label then reads the record just inserted, with no move in between.
    InsererEnregistrement(UniteRegimeEleve, static_cast<uint32_t>(lNom.size()), e);
    EXPECT_EQ(LibelleRegimeCourant(true), lInterne ? lNom : "") << lNom;
    EXPECT_EQ(LibelleRegimeCourant(false), lNom);
  }
}

TEST_F(Motifs, ListedSequencesByRecordNumber)
{
  UniteSequence.CreerTable();
  std::vector<uint8_t> e(DispositionSequence::Taille, 0);
  EcrireTexte(e, DispositionSequence::Code, "S");
  const uint32_t n1 = InsererEnregistrement(UniteSequence, 40, e);
  InsererEnregistrement(UniteSequence, 30, e);
  TypeLongSet l{};
  LongSetAjouterEnFin(n1, l);
  // No sequence has record number 77. It must still take its place in the section, as 16 zero
  // bytes after the real entry.
  LongSetAjouterEnFin(77, l);
  const std::string s = SectionTable(UniteSequence, &l);
  ASSERT_EQ(s.size(), 32u);
  // The list selects by record number (n1), while the section starts with the identifier, 40.
  EXPECT_EQ(s[0], 40);
  EXPECT_EQ(s.substr(16), std::string(16, '\0'));
  EXPECT_EQ(SectionTable(UniteSequence).size(), 32u);
  LongSetLiberer(l);
}

TEST_F(Motifs, SMSTypeOfAReason)
{
  TCaptureLien lien(true);
  EXPECT_FALSE(ModifierSMSTypeMotifAbsence(0));  // no table
  UniteMotifAbsence.CreerTable();
  InsererEnregistrement(UniteMotifAbsence, 6, std::vector<uint8_t>(DispositionMotifAbsence::Taille, 0));
  EXPECT_FALSE(ModifierSMSTypeMotifAbsence(3));  // a type that cannot be found: nothing sent
  EXPECT_TRUE(lien.Requetes.empty());
  EXPECT_TRUE(ModifierSMSTypeMotifAbsence(0));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_MODIFIER_SMSTYPE_MOTIFABSENCE);
  EXPECT_EQ(lien.Requetes[0].Valeur, 6u);
  // The request carries the reason's identifier, 6, in Valeur and the new type as four bytes, all
  // zero for type 0.
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>(4, 0));
  lien.Connecte = false;
  EXPECT_TRUE(ModifierSMSTypeMotifAbsence(0));
  // Offline, the change is marked instead of sent. The total of one also shows that the connected
  // call above made no mark.
  EXPECT_EQ(lien.Marques, 1);
}

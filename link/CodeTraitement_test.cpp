/*
 * Checks the name lookup, the shape of the generated table, the growth of the command stack and
 * the edges of the two exclusive-mode filters. The table counts are fixed numbers, so regenerating
 * the table with other entries means updating them here.
 */
#include "link/CodeTraitement.h"

#include <gtest/gtest.h>

#include <set>

TEST(CodeTraitement, NomsConnusEtInconnus) {
  struct Cas {
    CodeTraitement code;
    const char* nom;
  };
  // Two codes share one name, so a name does not identify a code. 0x80080000 falls between table
  // entries and 0xFFFFFFFF after the last one, which covers both ways the search can miss.
  const Cas cas[] = {
      {0x80000000u, "CM_CREER_STRUCTURES_PAR_DEFAUT"},
      {0x80010000u, "CM_MODIFIER_PREMIEREDATE"},
      {0x801B0000u, "CST_MODULE_RELATION_PROF_METAMATIERE"},
      {0x80310201u, "CM_MODIFIER_ORDRE_REGROUPEMENT_SERVICE"},
      {0x80310202u, "CM_MODIFIER_ORDRE_REGROUPEMENT_SERVICE"},
      {0x809A0000u, "CM_ENVOYER_SAISIES_NET"},
      {0x80080000u, "Traitement inconnu (#80080000)"},
      {0x800900ABu, "Traitement inconnu (#800900AB)"},
      {0x00000001u, "Traitement inconnu (#1)"},
      {0xFFFFFFFFu, "Traitement inconnu (#FFFFFFFF)"},
  };
  for (const Cas& c : cas) EXPECT_EQ(NomCommande(c.code), c.nom) << std::hex << c.code;
}

TEST(CodeTraitement, TableComplete) {
  EXPECT_EQ(NombreNomsTraitements, 1242);
  EXPECT_EQ(NombreModulesTraitements, 154);
  std::set<uint32_t> modules;
  int module2A = 0;
  size_t plusLong = 0;
  for (const EntreeNomTraitement& e : TableNomsTraitements) {
    // Bit 31 is set and bits 24 to 30 are clear, so the module number fits in bits 16 to 23.
    EXPECT_EQ(e.code & 0x7F000000u, 0u);
    EXPECT_NE(e.code & 0x80000000u, 0u);
    modules.insert((e.code >> 16) & 0xFF);
    if (((e.code >> 16) & 0xFF) == 0x2A) ++module2A;
    plusLong = std::max(plusLong, std::string(e.nom).size());
  }
  EXPECT_EQ(modules.size(), 154u);
  EXPECT_EQ(modules.count(0x08), 0u);
  EXPECT_EQ(module2A, 53);
  // The longest name stays under the 80-character limit, so the stack cuts no name of the table.
  EXPECT_EQ(plusLong, 66u);
  EXPECT_EQ(TableNomsTraitements[0].code, 0x80000000u);
  EXPECT_EQ(TableNomsTraitements[NombreNomsTraitements - 1].code, 0x809A0000u);
  // Names kept as the peers know them, misspellings included.
  EXPECT_EQ(NomCommande(CM_CM_CREERMODIFIER_TABLEAUAPPRECIATIONS), "CM_CM_CREERMODIFIER_TABLEAUAPPRECIATIONS");
  EXPECT_EQ(CM_MODIFIER_LETTRE_TYPE_SANCTIONS_DU_TABLEAU, 0x808D020Fu);
}

TEST(CodeTraitement, PileCommandes) {
  TPileCommandes& pile = PileCommandes();
  // The stack is shared by the whole process and its capacity never shrinks, so nothing may push
  // before this test.
  ASSERT_EQ(pile.capacite, 0u);
  EmpilerCommande(0x80010000u);
  EXPECT_EQ(pile.capacite, 5u);
  for (int i = 0; i < 5; ++i) EmpilerCommande(0x80010000u);
  EXPECT_EQ(pile.nombre, 6u);
  EXPECT_EQ(pile.capacite, 10u);
  EXPECT_EQ(pile.entrees[5], "CM_MODIFIER_PREMIEREDATE");
  // Seven pops for six entries: the last one meets an empty stack and must leave the count at 0.
  for (int i = 0; i < 7; ++i) DepilerCommande();
  EXPECT_EQ(pile.nombre, 0u);
  EXPECT_EQ(EmpilerNom(std::string(100, 'x')), 1u);
  EXPECT_EQ(pile.entrees[0].size(), 80u);
  DepilerCommande();
}

TEST(CodeTraitement, FiltresModeExclusif) {
  struct Cas {
    CodeTraitement code;
    bool large;
    bool lecture;
  };
  // Ranges are probed at their ends and just outside: 0x80820304 passes the wide filter,
  // 0x80820305 does not.
  const Cas cas[] = {
      {0x80820000u, true, true},   {0x80820002u, true, true},   {0x80820003u, true, false},
      {0x80820100u, true, false},  {0x80820304u, true, false},  {0x80820305u, false, false},
      {0x80090000u, true, false},  {0x80090001u, true, true},   {0x80090006u, true, false},
      {0x80090007u, false, false}, {0x80720000u, false, false}, {0x80720001u, true, true},
      {0x80720002u, true, false},  {0x80720003u, false, false}, {0x80010000u, false, false},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(TraitementFichierAutorise(c.code), c.large) << std::hex << c.code;
    EXPECT_EQ(TraitementLectureFichierAutorise(c.code), c.lecture) << std::hex << c.code;
  }
}

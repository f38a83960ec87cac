/*
 * Checks the table registry and, at the end, the binary sections written for two of the internet
 * tables. The tests share process-wide state: BaseCourante, the counters, the teacher-file flag
 * and the table units themselves. Each test that creates tables therefore frees them before it
 * ends, and those that change the slot or the flag put it back.
 */
#include "base/RegistreTables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "store/Xi.h"
#include "tables/TablesInternet.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Questionnaires.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

TEST(RegistreTables, NumbersNamesAndCounterBlocks)
{
  EXPECT_STREQ(NomsTablesBase[0], "TableCivilite");
  EXPECT_STREQ(NomsTablesBase[51], "");
  EXPECT_STREQ(NomsTablesBase[147], "TableAnnulationCours");
  // Table 128 is one whose slot differs from its number, and table 30 is one that has no slot.
  EXPECT_EQ(SlotSousEnsembleDeTable[128], 104);
  EXPECT_EQ(SlotSousEnsembleDeTable[30], -1);
  EXPECT_EQ(UniteDeNumero(128), &UniteInternetCategorie);

  TypeBlocCompteurs lBloc{};
  // Four different bytes show the byte order, and the -1 in the last counter shows where the block
  // ends.
  lBloc[0] = 0x01020304;
  lBloc[147] = -1;
  TMemoryStream f, g;
  EcrireCompteurs(f, lBloc);
  // The flag is global, so it is raised for this single write and lowered before the checks.
  ModeFichierProfesseur = true;
  EcrireCompteurs(g, lBloc);
  ModeFichierProfesseur = false;
  EXPECT_EQ(f.Texte().size(), 592u);
  EXPECT_EQ(g.Texte().size(), 584u);
  EXPECT_EQ(f.Texte().substr(0, 4), std::string("\x04\x03\x02\x01"));
  // Counter 147 starts at byte 147 * 4 = 588, and -1 is four FF bytes.
  EXPECT_EQ(f.Texte().substr(588), std::string(4, '\xff'));
}

TEST(RegistreTables, FreeingWorksOnTablesNeverCreatedAndKeepsTheSlot)
{
  // Slot 2 has no table created by this test. The call must work on slot 0 and still leave
  // BaseCourante at 2.
  BaseCourante = 2;
  LibererTablesBasePrincipale();
  EXPECT_EQ(BaseCourante, 2);
  BaseCourante = 0;
  UniteInternetCategorie.CreerTable();
  EXPECT_TRUE(UniteInternetCategorie.Existe());
  LibererTablesBasePrincipale();
  EXPECT_FALSE(UniteInternetCategorie.Existe());
  // With the category table just freed, pushing and popping positions must still go through.
  EmpilerPositionsTables();
  DepilerPositionsTables();
}

TEST(RegistreTables, PositionsOfEveryTableComeBack)
{
  TCaptureLien lien(false);
  UniteInternetCategorie.CreerTable();
  std::vector<uint8_t> r(DispositionInternetCategorie::Taille, 0);
  ASSERT_TRUE(UniteInternetCategorie.Creer(0x80720100, r.data()));
  // Two records are needed: the position is saved on the second, then moved to the first, whose
  // ident is one lower. Coming back to lIdent proves the pop did it.
  ASSERT_TRUE(UniteInternetCategorie.Creer(0x80720100, r.data()));
  const uint32_t lIdent = UniteInternetCategorie.Ident();
  EmpilerPositionsTables();
  ASSERT_TRUE(UniteInternetCategorie.Trouver(lIdent - 1));
  DepilerPositionsTables();
  EXPECT_EQ(UniteInternetCategorie.Ident(), lIdent);
  LibererTablesBasePrincipale();
}

TEST(RegistreTables, SomeTablesAreNotAmongThePositionsOfEveryTable) {
  for (int16_t lNumero : {NumeroTable::Cours, NumeroTable::Retard, NumeroTable::AbsenceRepas,
                          NumeroTable::RelationPeriodeClasse}) {
    TUniteTable* u = UniteDeNumero(lNumero);
    ASSERT_NE(u, nullptr) << lNumero;
    u->CreerTable();
    // Records told apart by the first field after the ident (the tables' unique keys).
    std::vector<uint8_t> r(u->Description().TailleMemoire, 0);
    r[8] = 1;
    // Records a and b must both exist, so that ending on b can be told from being put back on a.
    const uint32_t a = InsererEnregistrement(*u, 1, r);
    r[8] = 2;
    const uint32_t b = InsererEnregistrement(*u, 2, r);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(u->AllerA(a));
    EmpilerPositionsTables();
    ASSERT_TRUE(u->AllerA(b));
    DepilerPositionsTables();
    // The position was saved on a and then moved to b. Ending on b shows that these tables are
    // left out of the push and pop, where an ordinary table would be back on a.
    EXPECT_EQ(XiNumeroCourant(u->Handle()), b) << u->Description().Nom;
    LibererTablesBasePrincipale();
  }
}

TEST(RegistreTables, SubsetSetsAndFourSets)
{
  TypeEnsemblesParTable* e = nullptr;
  CreerEnsemblesParTable(e);
  ASSERT_NE(e, nullptr);
  // Slots 0 and 116 are among those left without storage, so their capacity is 0, while an
  // initialised set such as slot 1 starts with room for 5.
  EXPECT_EQ(e->Ensembles[0].Capacite, 0);
  EXPECT_EQ(e->Ensembles[1].Capacite, 5);
  EXPECT_EQ(e->Ensembles[116].Capacite, 0);
  LongSetAjouter(7, e->Ensembles[0]);
  CreerEnsemblesParTable(e);  // releases the previous record first
  EXPECT_EQ(e->Ensembles[0].Nombre, 0);
  LibererEnsemblesParTable(e);
  EXPECT_EQ(e, nullptr);
  // These values come from the registry unit's start-up, so that must have run before the test.
  EXPECT_EQ(QuatreEnsembles.Options[0], 1);
  EXPECT_EQ(QuatreEnsembles.Options[2], 1);
}

TEST(TablesInternet, ItemImageAndFamilyHandler)
{
  TCaptureLien lien(false);
  // With both counters at 0, the first category and the first item each get ident 1, which the
  // first eight bytes of the section check.
  CompteursArticles[0][128] = 0;
  CompteursArticles[0][106] = 0;
  UniteInternetCategorie.CreerTable();
  UniteInternetInformationsDiverses.CreerTable();
  std::vector<uint8_t> c(DispositionInternetCategorie::Taille, 0);
  ShortString<50>("Vie scolaire").Ecrire(c.data() + DispositionInternetCategorie::Nom1);
  c[DispositionInternetCategorie::DrapeauB] = 1;
  ASSERT_TRUE(UniteInternetCategorie.Creer(0x80720100, c.data()));
  const uint32_t lCategorie = XiNumeroCourant(UniteInternetCategorie.Handle());

  using namespace DispositionInternetInformationsDiverses;
  std::vector<uint8_t> i(Taille, 0);
  std::memcpy(i.data() + Categorie, &lCategorie, 4);
  ShortString<150>("trois").Ecrire(i.data() + Texte3);
  i[DrapeauE] = 5;
  const int32_t F = -2;
  std::memcpy(i.data() + ValeurF, &F, 4);
  ASSERT_TRUE(UniteInternetInformationsDiverses.Creer(0x80760100, i.data()));
  TUniteTable& Enumere = UniteInternetEnumere;
  // Starting at 30, the two records created below get idents 31 and 32; the second is the 0x20
  // expected in the section.
  CompteursArticles[0][NumeroTable::InternetEnumere] = 30;
  Enumere.CreerTable();
  std::vector<uint8_t> en(DispositionInternetEnumere::Taille, 0);
  ASSERT_TRUE(Enumere.Creer(0x80730100, en.data()));
  ASSERT_TRUE(Enumere.Creer(0x80730100, en.data()));
  const uint32_t lEnumere = XiNumeroCourant(Enumere.Handle());
  // Moves the list table off the linked record, so that finding it on ident 32 at the end shows
  // that the writer loaded the link.
  XiAllerA(Enumere.Handle(), lEnumere - 1);
  // Clears the low byte alone, which is enough for a record number below 256. The second item then
  // has no category but does have a list link.
  i[Categorie] = 0;
  std::memcpy(i.data() + DispositionInternetInformationsDiverses::Enumere, &lEnumere, 4);
  ASSERT_TRUE(UniteInternetInformationsDiverses.Creer(0x80760100, i.data()));

  TMemoryStream f;
  EcrireTableInternetInformationsDiverses(f, nullptr);
  const std::string s = f.Texte();
  ASSERT_EQ(s.size(), TailleSectionInternetInformationsDiverses(NombreInternetInformationsDiverses()));
  // Two records of 720 bytes, so the second item's fields are read from 720 onwards.
  ASSERT_EQ(s.size(), 1440u);
  EXPECT_EQ(s.substr(0, 8), std::string("\x01\0\0\0\x01\0\0\0", 8));
  // A short string is stored as its length byte followed by its text, here 5 and then "trois".
  EXPECT_EQ(s.substr(522, 6), std::string("\x05trois"));
  EXPECT_EQ(s[704], 5);
  EXPECT_EQ(s.substr(712, 4), std::string("\xfe\xff\xff\xff"));
  EXPECT_EQ(s.substr(720 + 4, 4), std::string(4, '\0'));  // no category
  EXPECT_EQ(s.substr(720 + 8, 4), std::string("\x20\0\0\0", 4));
  EXPECT_EQ(Enumere.Ident(), 32u);  // the list's table was loaded on the linked record

  TMemoryStream g;
  EcrireTableInternetCategorie(g, nullptr);
  ASSERT_EQ(g.Texte().size(), 108u);
  EXPECT_EQ(g.Texte().substr(4, 13), std::string("\x0cVie scolaire"));
  EXPECT_EQ(g.Texte()[107], 1);

  // Of these two codes of the same family the handler accepts the first and refuses the second;
  // the single category is still there afterwards.
  EXPECT_TRUE(ExecuterOrdreInternetCategorie(0x80720003));
  EXPECT_FALSE(ExecuterOrdreInternetCategorie(0x80720002));
  EXPECT_EQ(NombreInternetCategorie(), 1u);
  LibererTablesBasePrincipale();
}

/*
 * Checks the rights encoding and the queries built on it, first as plain conversions between the
 * flags record and the bit set, then against small in-memory tables. The conversion tests need no
 * tables. The fixture rebuilds groups, users and assignments before each of its tests, then a test
 * picks a user by writing CodeUtilisateurCourant and reads the resulting rights. That code and the
 * registered readers are globals, so they are put back afterwards.
 */
#include "users/Droits.h"

#include <gtest/gtest.h>

#include <set>

#include "link/ProfilServeur.h"

namespace Droits_test_detail {

// Tests all 256 positions through DroitDans, so a stray bit outside the expected ones shows up in
// the comparison too.
std::set<int> Bits(const TypeDroits& d) {
  std::set<int> s;
  for (int b = 0; b < 256; ++b)
    if (DroitDans(d, b)) s.insert(b);
  return s;
}

// One field is set at a time and the whole set is compared, so a second bit set by mistake fails
// as well. Field 37 is bit 27: byte 27 / 8 = 3, place 27 % 8 = 3, so byte 3 must hold 8 and the
// others 0.
TEST(Droits, EachBooleanFieldIsItsBitAtItsByteAndPlace) {
  // A sample of the table, including the out-of-order fields and the reserved bits.
  const std::vector<std::pair<int, int>> cas{{11, 1},  {6, 2},    {15, 8},   {37, 27},  {34, 31}, {38, 34},
                                             {48, 41}, {3, 43},   {1, 45},   {9, 48},   {10, 50}, {55, 51},
                                             {75, 71}, {50, 100}, {52, 102}, {76, 120}, {79, 123}};
  for (auto [champ, bit] : cas) {
    TypeDroitsUtilisateur f;
    f.DefinirChamp(champ, true);
    TypeDroits d = CoderDroits(f);
    TypeDroits attendu{};
    attendu[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_EQ(d, attendu) << "field " << champ;
    EXPECT_EQ(DecoderDroits(d), f) << "field " << champ;
    EXPECT_EQ(BitDuChamp(champ), bit);
  }
  // 77 booleans, bits 0 and 49 never used.
  std::set<int> bits;
  for (int c = 1; c <= 79; ++c)
    if (BitDuChamp(c) >= 0) bits.insert(BitDuChamp(c));
  // Fields 1 to 79 without 53 and 54 leave 77. Since a std::set drops duplicates, reaching 77 also
  // proves that no two fields share a bit.
  EXPECT_EQ(bits.size(), 77u);
  EXPECT_FALSE(bits.count(0));
  EXPECT_FALSE(bits.count(49));
}

TEST(Droits, WeekCountsUseSixBitsAndOutOfRangeValuesFallBack) {
  // 52 is 110100 in binary, so places 2, 4 and 5 are set. Counted from bit 103, the lowest bit of
  // this count, that gives 105, 107 and 108. The other count starts at bit 109.
  EXPECT_EQ(Bits(CoderNombreSemainesAvant(52)), (std::set<int>{105, 107, 108}));
  EXPECT_EQ(Bits(CoderNombreSemainesApres(0)), std::set<int>{});
  EXPECT_EQ(Bits(CoderNombreSemainesApres(1)), std::set<int>{109});
  // 53 would fit in six bits but is above the highest count, 52, so nothing is encoded.
  EXPECT_EQ(Bits(CoderNombreSemainesAvant(53)), std::set<int>{});
  TypeDroits tous{};
  // With its six bits set each count reads 63, which is out of range. The fallbacks differ: 0
  // weeks before, 1 week after.
  for (int b = 103; b <= 114; ++b) AjouterDroit(tous, b);
  EXPECT_EQ(DecoderNombreSemainesAvant(tous), 0);
  EXPECT_EQ(DecoderNombreSemainesApres(tous), 1);
  // Every record with booleans 0/1 and counts 0..52 comes back unchanged.
  for (int32_t n = 0; n <= 52; ++n) {
    TypeDroitsUtilisateur f;
    // 7 leaves remainder 1 when divided by 3, so a field is set when c + n is a multiple of 3 and
    // the pattern shifts with each n. The loop also passes 53 and 54, which hold no boolean; the
    // comparison needs them to leave no trace in the record.
    for (int c = 1; c <= 79; ++c) f.DefinirChamp(c, (c * 7 + n) % 3 == 0);
    f.SemainesAvant = n;
    // The two counts run in opposite directions, so exchanging them would be noticed except at n =
    // 26.
    f.SemainesApres = 52 - n;
    EXPECT_EQ(DecoderDroits(CoderDroits(f)), f) << n;
  }
}

// Four groups, one of each kind 0 to 3, and five users. MOD, ABS and CON are assigned to groups 2,
// 3 and 4; SPR and SAN get no assignment, which lets the tests cover the users resolved without
// one.
class DroitsTables : public ::testing::Test {
 protected:
  void SetUp() override {
    CreerTableGroupesUtilisateurs();
    CreerTableUtilisateurs();
    CreerTableAffectations();
    LibererTableProfilsServeurs();
    NomGroupeAdministration() = "Administration";
    auto groupe = [](int32_t id, const char* nom, uint8_t genre, std::initializer_list<int> bits) {
      TypeEnregistrementGroupeUtilisateurs g;
      g.Ident = id;
      g.Nom = nom;
      g.Genre = genre;
      for (int b : bits) g.DefinirDroit(b, true);
      ASSERT_TRUE(InsererGroupe(g));
    };
    // Each group also holds bits that its kind may not hold.
    groupe(1, "Administration", 0, {1, 8, 100, 120});
    groupe(2, "Modif", 1, {8, 24, 100, 103, 104, 120});
    groupe(3, "Absences", 2, {8, 24, 25, 26, 27, 34, 51, 120, 121});
    groupe(4, "Consult", 3, {8, 50, 59, 102, 103, 110});
    int32_t id = 10;
    for (const char* code : {"SPR", "MOD", "ABS", "CON", "SAN"}) {
      TypeEnregistrementUtilisateur u;
      u.Ident = id;
      u.Code = code;
      u.Login = code;
      u.MotDePasse = std::make_shared<TMotDePasse>(SansMotDePasse());
      ASSERT_TRUE(InsererUtilisateur(u));
      // Users 11, 12 and 13 go to groups 2, 3 and 4 through id - 9. SPR is 10 and SAN is 14, so
      // both are skipped.
      if (id >= 11 && id <= 13) ASSERT_TRUE(InsererAffectation({100 + id, 0, id - 9, id}));
      ++id;
    }
  }
  void TearDown() override {
    CodeUtilisateurCourant = "";
    // Without this the readers installed by one test would still answer in the next one.
    DefinirSourcesDroits({});
  }
  TypeDroitsUtilisateur Pour(const char* code) {
    CodeUtilisateurCourant = code;
    return DroitsUtilisateurCourant();
  }
};

TEST_F(DroitsTables, EachKindReadsOnlyTheBitsOfItsMask) {
  TypeDroitsUtilisateur modif = Pour("MOD");
  EXPECT_TRUE(modif.Champ(15));
  EXPECT_TRUE(modif.Champ(31));
  EXPECT_FALSE(modif.Champ(50)) << "bit 100 ignored";
  EXPECT_FALSE(modif.Champ(76)) << "bit 120 ignored";
  // Bits 103 and 104 are stored in this group and would read as 3 weeks; the mask of kind 1
  // removes them before decoding.
  EXPECT_EQ(modif.SemainesAvant, 0);
  EXPECT_EQ(modif.SemainesApres, 0);

  TypeDroitsUtilisateur abs = Pour("ABS");
  std::set<int> lus;
  for (int c = 1; c <= 79; ++c)
    if (abs.Champ(c)) lus.insert(c);
  // Bits 24 to 27, 34, 120 and 121 come through as these seven fields. Bits 8 and 51 are stored
  // too but lie outside the mask of kind 2.
  EXPECT_EQ(lus, (std::set<int>{31, 32, 33, 37, 38, 76, 77}));

  TypeDroitsUtilisateur spr = Pour("SPR");
  // SPR has no assignment, yet reads bits 1 and 8 of the Administration group. Bit 100 of that
  // group is dropped, as for kind 1.
  EXPECT_TRUE(spr.Champ(11));
  EXPECT_TRUE(spr.Champ(15));
  EXPECT_FALSE(spr.Champ(50));
}

TEST_F(DroitsTables, UnknownUsersGetConsultationAndNobodyGetsModification) {
  TypeDroitsUtilisateur personne = Pour("");
  for (int c : {1, 15, 31, 75}) EXPECT_TRUE(personne.Champ(c)) << c;
  for (int c : {50, 51, 52, 76}) EXPECT_FALSE(personne.Champ(c)) << c;

  TypeDroitsUtilisateur inconnu = Pour("XYZ");
  for (int c : {10, 50, 51, 52, 75}) EXPECT_TRUE(inconnu.Champ(c)) << c;
  EXPECT_FALSE(inconnu.Champ(15));
  // The consultation mask includes bits 103 to 114, so both counts read 63 and take their
  // fallbacks, 0 and 1.
  EXPECT_EQ(inconnu.SemainesAvant, 0);
  EXPECT_EQ(inconnu.SemainesApres, 1);

  TypeDroitsUtilisateur sansGroupe = Pour("SAN");
  EXPECT_EQ(sansGroupe, inconnu);

  // The lookups leave the callers' current records where they were.
  ChercherUtilisateurParCode("ABS");
  ChercherGroupeParIdent(2);
  Pour("MOD");
  EXPECT_EQ(TableUtilisateurs->Courant().Code.Vue(), "ABS");
  EXPECT_EQ(TableGroupesUtilisateurs->Courant().Ident, 2);
}

TEST_F(DroitsTables, QueriesFollowAccessModeTeacherAndSmsSetting) {
  CodeUtilisateurCourant = "MOD";
  // Index 1 must be group 2, the one MOD belongs to. The bits are written straight into the local
  // record, without any request.
  TableGroupesUtilisateurs->enregistrements[1].DefinirDroit(27, true);  // mail-merge about absences (field 37)
  TableGroupesUtilisateurs->enregistrements[1].DefinirDroit(34, true);  // SMS about absences (field 38)
  TableGroupesUtilisateurs->enregistrements[1].DefinirDroit(2, true);   // enter punishments (field 6)
  EXPECT_TRUE(DroitModificationFichesEleves());
  EXPECT_TRUE(DroitPublipostageAbsences());
  EXPECT_TRUE(DroitSaisiePunitions());
  EXPECT_FALSE(DroitEnvoiSMSAbsences()) << "SMS setting off";

  // The readers are plain function pointers, so their lambdas cannot capture. Static locals can be
  // used without capture, and changing them later changes what the readers return.
  static uint8_t mode = 2, sms = 1;
  static bool professeur = false, permission = false;
  TSourcesDroits s;
  s.ModeAcces = [] { return mode; };
  s.ParametreSMSBase = [] { return sms; };
  s.ConnexionProfesseur = [] { return professeur; };
  s.PermissionProfesseur = [](TPermissionProfesseur) { return permission; };
  DefinirSourcesDroits(s);
  EXPECT_FALSE(DroitPublipostageAbsences()) << "access mode 2";
  EXPECT_FALSE(DroitModificationFichesEleves());
  EXPECT_FALSE(DroitEnvoiSMSAbsences());
  mode = 1;
  EXPECT_TRUE(DroitEnvoiSMSAbsences());
  EXPECT_TRUE(DroitEnvoiSMS());
  professeur = true;
  // The group still holds bit 2, but for a teacher login the answer comes from
  // PermissionProfesseur, which returns false here.
  EXPECT_FALSE(DroitSaisiePunitions()) << "a teacher follows the teacher's profile";
  permission = true;
  EXPECT_TRUE(DroitSaisiePunitions());
  // The teacher permission is now true, and sending SMS is refused all the same.
  EXPECT_FALSE(DroitEnvoiSMS());
}

TEST_F(DroitsTables, AdministratorTestAndStoreRefusals) {
  CodeUtilisateurCourant = "SPR";
  EXPECT_TRUE(UtilisateurCourantEstAdministrateur());
  CodeUtilisateurCourant = "MOD";
  EXPECT_FALSE(UtilisateurCourantEstAdministrateur());
  // Administration group: never written back; unchanged rights: nothing sent.
  ChercherGroupeParIdent(1);
  TypeDroitsUtilisateur f = DroitsGroupeCourant();
  // Makes the rights differ from the stored ones, so the refusal can come from kind 0 and not from
  // the unchanged test.
  f.DefinirChamp(20, true);
  EXPECT_FALSE(EnregistrerDroitsGroupeCourant(f));
  ChercherGroupeParIdent(2);
  EXPECT_FALSE(EnregistrerDroitsGroupeCourant(DecoderDroits(TableGroupesUtilisateurs->Courant().Droits)));
}

TEST(DroitsSansTable, NoGroupsTableMeansEveryModificationRight) {
  LibererTableGroupesUtilisateurs();
  TypeDroitsUtilisateur f = DroitsGroupeCourant();
  EXPECT_EQ(f, DecoderDroits(MasqueDroitsModification()));
  // Puts an empty table back for whatever runs next in the same process.
  CreerTableGroupesUtilisateurs();
}

}  // namespace Droits_test_detail

/*
 * Exercises the user, group and assignment tables, the coded and plain serialised forms, the
 * administrator and password checks, and the change requests. The fixture rebuilds the three
 * process-wide tables before each test and frees them afterwards, so records and current positions
 * do not carry over. Expected blocks are assembled by hand with small byte helpers, which pins
 * field order and framing independently of the serialisers. Many of the checked functions take no
 * record argument and work on the current one, so a lookup has to come first. Requests end in a
 * counting double instead of a server.
 */
#include "link/Utilisateurs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Utilisateurs_test_detail {

// Little-endian, low byte first: 302 (0x012E) gives 2E 01 00 00. The shifts work on an unsigned
// copy so that negative values split into bytes predictably.
std::vector<uint8_t> Entier(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
}

void Ajouter(std::vector<uint8_t>& s, const std::vector<uint8_t>& b) { s.insert(s.end(), b.begin(), b.end()); }
// The length is a byte count in four bytes and no terminator follows the text, so an empty text
// still takes four bytes.
void AjouterTexte(std::vector<uint8_t>& s, const std::string& t) {
  Ajouter(s, Entier(static_cast<int32_t>(t.size())));
  s.insert(s.end(), t.begin(), t.end());
}

// Each call allocates its own password object. Copies of the returned record share it through the
// shared_ptr.
TypeEnregistrementUtilisateur Utilisateur(int32_t aIdent, const char* aCode, const char* aLogin, const char* aMotDePasse = "") {
  TypeEnregistrementUtilisateur u;
  u.Ident = aIdent;
  u.Nom = std::string("Nom ") + aCode;
  u.Code = aCode;
  u.Login = aLogin;
  u.MotDePasse = std::make_shared<TMotDePasse>();
  u.MotDePasse->SetTexte(aMotDePasse);
  return u;
}

class UtilisateursTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreerTableUtilisateurs();
    CreerTableGroupesUtilisateurs();
    CreerTableAffectations();
    TypeEnregistrementGroupeUtilisateurs admin;
    admin.Ident = 1;
    admin.Nom = NomGroupeAdministration();
    admin.Genre = 0;
    ASSERT_TRUE(InsererGroupe(admin));
    TypeEnregistrementGroupeUtilisateurs consult;
    consult.Ident = 2;
    consult.Nom = "Consultation";
    consult.Genre = 3;
    ASSERT_TRUE(InsererGroupe(consult));
    ASSERT_TRUE(InsererUtilisateur(Utilisateur(10, "SPR", "admin", "secret12")));
    ASSERT_TRUE(InsererUtilisateur(Utilisateur(11, "INV", "invite")));
    ASSERT_TRUE(InsererUtilisateur(Utilisateur(12, "DUP", "dupont", "abcdefg")));
    // Field order is Ident, Profil, Groupe, Utilisateur: for profile 7, user 12 is in group 2. The
    // next line puts INV in the administration group on purpose, and SPR gets no assignment at
    // all; the administrator test relies on both.
    ASSERT_TRUE(InsererAffectation({100, 7, 2, 12}));
    ASSERT_TRUE(InsererAffectation({101, 7, 1, 11}));
  }
  void TearDown() override {
    LibererTableUtilisateurs();
    LibererTableGroupesUtilisateurs();
    LibererTableAffectations();
  }
};

}  // namespace Utilisateurs_test_detail

using namespace Utilisateurs_test_detail;

TEST_F(UtilisateursTest, CodedUserSerialisesFieldByField) {
  TypeEnregistrementUtilisateur u = Utilisateur(42, "ABC", "alogin", "pw");
  u.ModifMotDePasseAutorisee = 1;
  u.Complement = "cplt";
  u.Indicateur = 9;
  TypeEnregistrementUtilisateurCrypte c;
  VersUtilisateurCrypte(u, c);
  std::vector<uint8_t> attendu;
  Ajouter(attendu, Entier(42));
  AjouterTexte(attendu, c.Nom->GetCode());
  AjouterTexte(attendu, c.Code->GetCode());
  AjouterTexte(attendu, c.Login->GetCode());
  // The password code comes from the plain record, not from c, so the comparison also requires the
  // conversion to carry that code over unchanged.
  AjouterTexte(attendu, u.MotDePasse->GetCode());
  attendu.push_back(1);
  AjouterTexte(attendu, "cplt");
  attendu.push_back(9);
  EXPECT_EQ(TSerializationTypeUtilisateurCrypte().Serialiser(c), attendu);
  EXPECT_EQ(c.Code->GetCode().size(), 36u);
  EXPECT_EQ(u.MotDePasse->GetCode().size(), 16u);

  TypeEnregistrementUtilisateur relu;
  ASSERT_TRUE(DeserialiserUtilisateurCrypte(attendu.data(), attendu.size(), relu));
  EXPECT_EQ(relu.Ident, 42);
  EXPECT_EQ(relu.Code.Texte(), "ABC");
  EXPECT_EQ(relu.Login.Texte(), "alogin");
  EXPECT_EQ(relu.Nom.Texte(), "Nom ABC");
  EXPECT_EQ(relu.MotDePasse->GetTexte(), "pw");
  EXPECT_EQ(relu.Complement.Texte(), "cplt");
  EXPECT_EQ(relu.Indicateur, 9);
  // A truncated block is refused at every cut, never read past.
  for (size_t n = 0; n < attendu.size(); ++n) EXPECT_FALSE(DeserialiserUtilisateurCrypte(attendu.data(), n, relu)) << n;
}

// Nom, Code, Login and Complement all exceed their limits (40 for 32, 5 for 3, 35 for 30, 25 for
// 20). The reader must still consume each full length: stopping at the limit would shift what
// follows, and the password after the three cut texts would no longer decode to "x". Even in this
// plain form the password travels coded.
TEST_F(UtilisateursTest, PlainUserIsCutToItsFields) {
  TMotDePasse m;
  m.SetTexte("x");
  std::vector<uint8_t> s;
  Ajouter(s, Entier(5));
  AjouterTexte(s, std::string(40, 'N'));
  AjouterTexte(s, "ABCDE");
  AjouterTexte(s, std::string(35, 'L'));
  AjouterTexte(s, m.GetCode());
  s.push_back(0);
  AjouterTexte(s, std::string(25, 'C'));
  s.push_back(1);
  TSerializationTypeUtilisateur lecteur;
  lecteur.Deserialiser(s.data(), s.size());
  TypeEnregistrementUtilisateur u;
  lecteur.CopierVers(u);
  EXPECT_EQ(u.Nom.Texte(), std::string(32, 'N'));
  EXPECT_EQ(u.Code.Texte(), "ABC");
  EXPECT_EQ(u.Login.Texte(), std::string(30, 'L'));
  EXPECT_EQ(u.Complement.Texte(), std::string(20, 'C'));
  EXPECT_EQ(u.MotDePasse->GetTexte(), "x");
}

TEST_F(UtilisateursTest, CodedGroupLayoutAndRights) {
  TypeEnregistrementGroupeUtilisateurs g;
  g.Ident = 3;
  g.Nom = "Profs";
  g.Genre = 2;
  g.DefinirDroit(0, true);
  g.DefinirDroit(1, true);
  g.DefinirDroit(255, true);
  std::vector<uint8_t> s = SerialiserGroupeCrypte(g);
  // int32 ident, int32 length + 36-byte code, int16 genre, 256 right bytes
  ASSERT_EQ(s.size(), 4u + 4u + 36u + 2u + 256u);
  // The code fills bytes 8 to 43, so the genre sits at 44 and 45, low byte first, and right i has
  // a whole byte at 46 + i.
  EXPECT_EQ(s[44], 2);
  EXPECT_EQ(s[45], 0);
  EXPECT_EQ(s[46 + 0], 0);  // right 0 never travels
  EXPECT_EQ(s[46 + 1], 1);
  EXPECT_EQ(s[46 + 255], 1);
  s[46 + 2] = 2;  // a byte other than 1 grants nothing
  TypeEnregistrementGroupeUtilisateurs relu;
  ASSERT_TRUE(DeserialiserGroupeCrypte(s.data(), s.size(), relu));
  EXPECT_EQ(relu.Nom.Texte(), "Profs");
  EXPECT_FALSE(relu.Droit(0));
  EXPECT_TRUE(relu.Droit(1));
  EXPECT_FALSE(relu.Droit(2));
  EXPECT_TRUE(relu.Droit(255));

  uint8_t image[72];
  g.Ecrire(image);
  // The 72-byte image packs rights as bits, unlike the coded form, and keeps right 0. Byte 4 is
  // the length of "Profs", the genre follows the 32 name bytes at 37, and rights start at 38:
  // rights 0 and 1 give 0x03 there, and right 255 is bit 7 of byte 38 + 31 = 69.
  EXPECT_EQ(image[4], 5);
  EXPECT_EQ(image[37], 2);
  EXPECT_EQ(image[38], 0x03);
  EXPECT_EQ(image[69], 0x80);
  EXPECT_EQ(TypeEnregistrementGroupeUtilisateurs::Lire(image).Droits, g.Droits);
}

TEST_F(UtilisateursTest, AdministratorsAndGroups) {
  ASSERT_TRUE(ChercherUtilisateurParCode("spr"));
  EXPECT_TRUE(EstUtilisateurSPR());
  // No assignment exists for profile 99, so this result can only come from the SPR code itself.
  EXPECT_TRUE(EstAdministrateurPourProfil(99));
  EXPECT_EQ(GenreGroupeUtilisateurCourant(99), 0);
  ASSERT_TRUE(ChercherUtilisateurParCode("INV"));
  EXPECT_FALSE(EstAdministrateurPourProfil(7));  // even with the admin group assigned
  ASSERT_TRUE(ChercherUtilisateurParCode("DUP"));
  EXPECT_FALSE(EstAdministrateurPourProfil(7));
  EXPECT_EQ(GenreGroupeUtilisateurCourant(7), 3);
  EXPECT_EQ(GenreGroupeUtilisateurCourant(8), 3);  // no assignment for that profile
  // Success also moves the group table's current record, which the next line reads.
  EXPECT_TRUE(TrouverGroupeUtilisateur(12, 7));
  EXPECT_EQ(TableGroupesUtilisateurs->Courant().Ident, 2);
  // Unique keys compare without regard to case.
  EXPECT_FALSE(InsererUtilisateur(Utilisateur(13, "dup", "autre")));
  // Code XYZ is free and only the login collides, so the login is a unique key in its own right.
  EXPECT_FALSE(InsererUtilisateur(Utilisateur(14, "XYZ", "DUPONT")));
}

TEST_F(UtilisateursTest, PasswordStrength) {
  TMotDePasse sans;
  sans.SetTexte(SansMotDePasse());
  EXPECT_TRUE(CodeSansMotDePasse(sans.GetCode()));
  // The no-password marker is refused even with a minimum length of 0; for ordinary passwords the
  // minimum is inclusive, so seven characters pass at 7 and fail at 8.
  EXPECT_FALSE(MotDePasseSuffisant(sans.GetCode(), 0));
  TMotDePasse sept;
  sept.SetTexte("abcdefg");
  EXPECT_FALSE(MotDePasseSuffisant(sept.GetCode(), 8));
  EXPECT_TRUE(MotDePasseSuffisant(sept.GetCode(), 7));
}

namespace Utilisateurs_test_detail {
// Accepts every request and counts them all in one counter, so a test sees how many were sent, not
// which kind.
struct TDemandesEnregistrees : TDemandesUtilisateurs {
  int envois = 0;
  bool CreerUtilisateur(const std::string&, int32_t& aIdent) override { ++envois; aIdent = 0; return true; }
  bool ModifierUtilisateur(const TypeEnregistrementUtilisateur&) override { ++envois; return true; }
  bool SupprimerUtilisateur(int32_t) override { ++envois; return true; }
  bool CreerGroupe(const uint8_t*, int32_t&) override { ++envois; return true; }
  bool ModifierGroupe(const TypeEnregistrementGroupeUtilisateurs&) override { ++envois; return true; }
  bool SupprimerGroupe(int32_t) override { ++envois; return true; }
  bool CreerAffectation(const TypeEnregistrementAffectation&, int32_t&) override { ++envois; return true; }
  bool ModifierAffectation(const TypeEnregistrementAffectation&) override { ++envois; return true; }
};
}  // namespace Utilisateurs_test_detail

TEST_F(UtilisateursTest, RequestsSendOnlyRealChanges) {
  TDemandesEnregistrees d;
  DefinirDemandesUtilisateurs(&d);
  // Arguments run user, group, profile, unlike the record's field order. An unchanged assignment
  // answers true, whereas an unchanged genre below answers false.
  EXPECT_TRUE(AffecterUtilisateur(12, 2, 7));  // same group: nothing sent
  EXPECT_EQ(d.envois, 0);
  EXPECT_TRUE(AffecterUtilisateur(12, 1, 7));
  EXPECT_EQ(d.envois, 1);
  ASSERT_TRUE(ChercherGroupeParIdent(1));
  EXPECT_FALSE(ModifierGenreGroupe(3));  // the administration group is fixed
  ASSERT_TRUE(ChercherGroupeParIdent(2));
  EXPECT_FALSE(ModifierGenreGroupe(3));  // unchanged
  EXPECT_TRUE(ModifierGenreGroupe(1));
  // One assignment plus one genre change: the two refused genre calls sent nothing.
  EXPECT_EQ(d.envois, 2);
  ASSERT_TRUE(ChercherUtilisateurParCode("DUP"));
  EXPECT_FALSE(ModifierMotDePasseUtilisateur("xxxx", false));
  EXPECT_EQ(d.envois, 2);
  // The double is a local registered by address, so it is withdrawn before it goes out of scope.
  DefinirDemandesUtilisateurs(nullptr);
}

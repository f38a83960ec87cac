/*
 * Checks the administration model against a real server process, started afresh by the fixture,
 * which connects as "SPR" and builds the three lists. The tests call the model, then read the
 * local tables and the lists, so a passing expectation also shows that the server's order came
 * back. The long test is one sequence: the user and groups made early on are renamed, moved and
 * deleted later, so its steps cannot be reordered. It ends with a second connection that downloads
 * the accounts again.
 */
#include "users/EcnAdmin.h"

#include <gtest/gtest.h>

#include "link/Utilisateurs.h"
#include "link/VclClient.h"
#include "link/testsupport/PairesTest.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"

namespace EcnAdmin_test_detail {

const char* const kSpr = "Admin2026";

// Keeps one server and one administrator session for a test. The client is registered with the
// link before the lists are built and unregistered before it is disconnected, so the model never
// holds a closed session.
class AdministrationEnLigne : public ::testing::Test {
 protected:
  void SetUp() override {
    serveur = std::make_unique<TProcessusServeurTest>(
        VESTRAL_SERVEUR_TEST,
        std::vector<std::string>{"--spr", kSpr, "--user", "DUP:dupont:secret1", "--user", "MAR:martin:secret2"});
    // A fatal failure here leaves SetUp at once, before the port of a server that is not ready is
    // used.
    ASSERT_TRUE(serveur->Pret());
    ASSERT_TRUE(client.Connecter(serveur->portTcp, "SPR", "SPR", kSpr));
    ASSERT_EQ(client.resultatLogin, LoginOk);
    DefinirClientLien(&client);
    ConstruireListesAdministration();
  }
  void TearDown() override {
    DefinirClientLien(nullptr);
    client.Desactiver(MDA_Aucun, 0, true);
    LibererListesAdministration();
  }
  // Answers a 1-based record number, so index 0 gives 1 and 0 means not found. Case is ignored:
  // "ber" would find "BER".
  static int32_t NumeroUtilisateur(const char* aCode) {
    for (size_t i = 0; i < TableUtilisateurs->Nombre(); ++i)
      if (AnsiSameText(TableUtilisateurs->enregistrements[i].Code.Vue(), aCode)) return static_cast<int32_t>(i + 1);
    return 0;
  }
  // Unlike the user search, this one compares the exact case.
  static int32_t NumeroGroupe(const char* aNom) {
    for (size_t i = 0; i < TableGroupesUtilisateurs->Nombre(); ++i)
      if (TableGroupesUtilisateurs->enregistrements[i].Nom.Vue() == aNom) return static_cast<int32_t>(i + 1);
    return 0;
  }
  // "group:G" / "user:CODE" rows of a list, in display order.
  static std::vector<std::string> Lignes(int aListe) {
    // Tags start at 1 and the array at 0, so tag 2 reads index 1.
    std::vector<std::string> v;
    for (const auto& l : ListesAdministration()[static_cast<size_t>(aListe - 1)])
      v.push_back(l.TypeLigne == 0 ? "group:" + NomGroupeAdmin(l.Enregistrement)
                                   : "user:" + CodeUtilisateurAdmin(l.Enregistrement));
    return v;
  }
  // Declared before the client so that it is destroyed after it: members go in reverse order.
  std::unique_ptr<TProcessusServeurTest> serveur;
  TClientTest client;
};

TEST_F(AdministrationEnLigne, ListsGroupsByKindWithTheirUsersSortedByCode) {
  const std::string admin = NomGroupeAdministration();
  EXPECT_EQ(Lignes(ListeModification),
            (std::vector<std::string>{"group:" + admin, "user:SPR", "group:Modification", "user:DUP", "user:MAR"}));
  EXPECT_TRUE(Lignes(ListeConsultation).empty());
  EXPECT_TRUE(Lignes(ListeAutreAcces).empty());
  // The administrator's password has nine characters, hence nine stars.
  EXPECT_EQ(EtoilesMotDePasse(NumeroUtilisateur("SPR")), std::string(9, '*'));
}

TEST_F(AdministrationEnLigne, CreateModifyMoveAndDeleteGoThroughTheServer) {
  // A new user from the "Modification" group row: created, assigned, listed under it.
  const int32_t nouveau = CreerUtilisateurDansGroupe(NumeroGroupe("Modification"));
  ASSERT_GT(nouveau, 0);
  const std::string admin = NomGroupeAdministration();
  // The new user still has an empty code, which sorts before "DUP" and puts it first in its group.
  EXPECT_EQ(Lignes(ListeModification), (std::vector<std::string>{"group:" + admin, "user:SPR", "group:Modification",
                                                                 "user:", "user:DUP", "user:MAR"}));

  // Code rules: two characters once spaces are removed; the server refuses a duplicate.
  TResultatAdmin r = ModifierCodeUtilisateurAdmin(nouveau, " a");
  // Once the space is removed, " a" is a single character, one short of the minimum, and the entry
  // stays open for correction.
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.garderSaisie);
  EXPECT_EQ(r.message, TraduireCle("EcnAdminLoginDeuxCaracteresObligatoires"));
  r = ModifierCodeUtilisateurAdmin(nouveau, "dup");
  EXPECT_FALSE(r.ok);
  // "dup" clashes with "DUP", so the comparison of codes ignores case.
  EXPECT_EQ(r.message, TraduireCle("EcnAdminLoginDejaExistant"));
  ASSERT_TRUE(ModifierCodeUtilisateurAdmin(nouveau, "ber").ok);
  const int32_t ber = NumeroUtilisateur("BER");
  ASSERT_GT(ber, 0);
  // The login follows the code and is upper-cased with it: "ber" gives "BER" in both.
  EXPECT_EQ(std::string(TableUtilisateurs->enregistrements[ber - 1].Login.Vue()), "BER");
  // Index 3 is the first user of the second group, after the administration group, "SPR" and
  // "Modification"; "BER" sorts before "DUP".
  EXPECT_EQ(Lignes(ListeModification)[3], "user:BER");
  EXPECT_FALSE(RefusEditionCode(NumeroUtilisateur("SPR")).empty());

  ASSERT_TRUE(ModifierNomUtilisateurAdmin(ber, "  Bernard  ").ok);
  EXPECT_EQ(NomUtilisateurAdmin(NumeroUtilisateur("BER")), "Bernard");

  // Password: at least 8 characters, stored upper-cased and coded.
  r = ModifierMotDePasseAdmin(ber, "court77");
  // Seven characters, one below the minimum; the message is two translated halves around the
  // number.
  EXPECT_EQ(r.message, TraduireCle("EcnAdminModifMotDePassePasAssezDeCaracteres1") + " 8 " +
                           TraduireCle("EcnAdminModifMotDePassePasAssezDeCaracteres2"));
  // An empty password gets its own message, not the one about length.
  EXPECT_EQ(ModifierMotDePasseAdmin(ber, "").message, TraduireCle("EcnAdminSaisieMotDePasseObligatoire"));
  ASSERT_TRUE(ModifierMotDePasseAdmin(NumeroUtilisateur("BER"), "motdepasse1").ok);
  EXPECT_EQ(TableUtilisateurs->enregistrements[NumeroUtilisateur("BER") - 1].MotDePasse->GetTexte(), "MOTDEPASSE1");
  EXPECT_EQ(EtoilesMotDePasse(NumeroUtilisateur("BER")), std::string(11, '*'));

  // Groups from the Consultation and absence-entry buttons, then named.
  const int32_t consult = CreerGroupeAdmin(ListeConsultation);
  ASSERT_GT(consult, 0);
  // Spaces alone count as an empty name.
  EXPECT_EQ(ModifierNomGroupeAdmin(consult, "   ").message, TraduireCle("EcnAdminGroupeNonVide"));
  // Differs from the existing "Modification" only by case and is still a duplicate.
  EXPECT_EQ(ModifierNomGroupeAdmin(consult, "modification").message, TraduireCle("EcnAdminGroupeDejaExistant"));
  ASSERT_TRUE(ModifierNomGroupeAdmin(consult, " Parents ").ok);
  EXPECT_EQ(Lignes(ListeConsultation), std::vector<std::string>{"group:Parents"});
  EXPECT_FALSE(TableGroupesUtilisateurs->enregistrements[NumeroGroupe("Parents") - 1].Droit(102));
  const int32_t absences = CreerGroupeAdmin(ListeAutreAcces);
  ASSERT_TRUE(ModifierNomGroupeAdmin(absences, "Absences").ok);
  const auto& gAbs = TableGroupesUtilisateurs->enregistrements[NumeroGroupe("Absences") - 1];
  // List tags and kinds do not match: the list of tag 3 creates kind 2, and the list of tag 2
  // holds kind 3.
  EXPECT_EQ(gAbs.Genre, 2);
  EXPECT_TRUE(gAbs.Droit(24));
  EXPECT_TRUE(gAbs.Droit(120));
  EXPECT_FALSE(RefusEditionNomGroupe(1).empty()) << "the first group keeps its name";

  // Moves: onto its own group nothing; "SPR" refused; onto another group, a question and the assignment.
  auto ligneDe = [&](const char* aCode) {
    for (const auto& l : ListesAdministration()[0])
      if (l.TypeLigne == 1 && CodeUtilisateurAdmin(l.Enregistrement) == aCode) return l;
    // A code that is not found gives a default row, whose record number is 0.
    return TypeLigneAdministration{};
  };
  EXPECT_EQ(DeposerLigne(ligneDe("BER"), ListeModification, NumeroGroupe("Modification")).genre, TDepot::Rien);
  EXPECT_EQ(DeposerLigne(ligneDe("SPR"), ListeModification, NumeroGroupe("Modification")).genre, TDepot::Refus);
  // The drop only describes the change; nothing moves until ExecuterDepot runs it, as the Yes of
  // the question would.
  TDepot d = DeposerLigne(ligneDe("BER"), ListeConsultation, NumeroGroupe("Parents"));
  ASSERT_EQ(d.genre, TDepot::Question);
  // The question quotes the user's name, not the code.
  EXPECT_NE(d.message.find("'Bernard'"), std::string::npos);
  ASSERT_TRUE(ExecuterDepot(d));
  EXPECT_EQ(Lignes(ListeConsultation), (std::vector<std::string>{"group:Parents", "user:BER"}));
  // A modification group dropped on the absence-entry list: nothing.
  TypeLigneAdministration groupeModif;
  for (const auto& l : ListesAdministration()[0])
    if (l.TypeLigne == 0 && NomGroupeAdmin(l.Enregistrement) == "Modification") groupeModif = l;
  EXPECT_EQ(DeposerLigne(groupeModif, ListeAutreAcces, 0).genre, TDepot::Rien);
  // Target group 0 means the drop is on the list itself and not over a row, which is enough to
  // change a group's kind.
  d = DeposerLigne(groupeModif, ListeConsultation, 0);
  ASSERT_EQ(d.genre, TDepot::Question);
  ASSERT_TRUE(ExecuterDepot(d));
  EXPECT_EQ(GenreGroupeAdmin(NumeroGroupe("Modification")), 3);

  // Deletion by a drop outside the lists.
  TypeLigneAdministration ligneBer;
  // There is no break, so the last user row wins. The list now holds "Modification" with DUP and
  // MAR, then "Parents" with BER, so the row kept is BER's.
  for (const auto& l : ListesAdministration()[1])
    if (l.TypeLigne == 1) ligneBer = l;
  d = DeposerLigne(ligneBer, 0, 0);
  ASSERT_EQ(d.genre, TDepot::Question);
  ASSERT_TRUE(ExecuterDepot(d));
  EXPECT_EQ(NumeroUtilisateur("BER"), 0);

  // The server applied every order: a fresh download shows its accounts.
  DefinirClientLien(nullptr);
  // The session is closed and both tables are freed first, so the values checked below can come
  // only from the new download.
  client.Desactiver(MDA_Aucun, 0, true);
  LibererTableUtilisateurs();
  LibererTableGroupesUtilisateurs();
  TClientTest autre;
  ASSERT_TRUE(autre.Connecter(serveur->portTcp, "SPR", "SPR", kSpr));
  EXPECT_EQ(NumeroUtilisateur("BER"), 0);
  ASSERT_GT(NumeroGroupe("Parents"), 0);
  EXPECT_EQ(TableGroupesUtilisateurs->enregistrements[NumeroGroupe("Parents") - 1].Genre, 3);
  EXPECT_EQ(TableGroupesUtilisateurs->enregistrements[NumeroGroupe("Modification") - 1].Genre, 3);
  EXPECT_EQ(TableGroupesUtilisateurs->enregistrements[NumeroGroupe("Absences") - 1].Genre, 2);
  autre.Desactiver(MDA_Aucun, 0, true);
}

TEST_F(AdministrationEnLigne, AGuestCannotChangeTheAccounts) {
  // Replaces the administrator's session of the fixture with that of an ordinary user, on the same
  // server.
  DefinirClientLien(nullptr);
  client.Desactiver(MDA_Aucun, 0, true);
  TClientTest dup;
  ASSERT_TRUE(dup.Connecter(serveur->portTcp, "DUP", "dupont", "secret1"));
  DefinirClientLien(&dup);
  ConstruireListesAdministration();
  EXPECT_EQ(CreerGroupeAdmin(ListeModification), 0) << "the server refuses a non-administrator";
  // The local client dies at the end of the test, so the link must let go of it first.
  DefinirClientLien(nullptr);
  dup.Desactiver(MDA_Aucun, 0, true);
}

}  // namespace EcnAdmin_test_detail

#include "relay/ControleurRelais.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/MotDePasse.h"
#include "link/Utilisateurs.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "relay/FichesRelais.h"
#include "relay/testsupport/PortsEssai.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"
#include "users/NetUser.h"

TEST(ControleurRelais, VersionDuServeurPrincipal) {
  TControleurRelais c;
  std::string journal;
  c.Journal = [&](const std::string& l) { journal += l + "\n"; };
  struct Cas {
    TVersionHost v;
    bool accepte;
  };
  const Cas cas[] = {{{8, 0, 1, 4}, true},  {{8, 0, 1, 9}, true},  {{8, 0, 1, 0}, true}, {{8, 0, 2, 0}, false},
                     {{8, 1, 1, 4}, false}, {{7, 0, 1, 4}, false}, {{0, 0, 0, 0}, false}};
  for (const Cas& k : cas)
    EXPECT_EQ(c.ClientRelais.OnVerifierVersionServeur(k.v), k.accepte) << k.v.majeure << "." << k.v.mineure << "."
                                                                         << k.v.release;
  EXPECT_NE(journal.find("Vous devez installer la version 8.0.2 de l'application cliente pour acc\xE9" "der \xE0 ce serveur !"),
            std::string::npos);
}

TEST(ControleurRelais, MotDePasseDuService) {
  for (const std::string& mdp : {std::string("MOTDEPASSE8"), std::string("\xE9t\xE9\x01"), std::string()}) {
    std::string lu = "x";
    ASSERT_TRUE(DecoderMotDePasseService(CoderMotDePasseService(mdp) + "\n", lu));
    EXPECT_EQ(lu, mdp);
  }
  std::string lu;
  EXPECT_FALSE(DecoderMotDePasseService("ABC", lu));
  EXPECT_FALSE(DecoderMotDePasseService("ZZ", lu));
}

TEST(ControleurRelais, FiltreModeExclusif) {
  struct Cas {
    uint32_t code;
    bool privilegiee, autorisee;
  };
  const Cas cas[] = {
      {0x80820000, false, true},  {0x80820002, false, true},  {0x80820003, false, false}, {0x80820304, true, true},
      {0x80820305, true, false},  {0x80090001, false, true},  {0x80090000, false, false}, {0x80090006, true, true},
      {0x80090007, true, false},  {0x80720001, false, true},  {0x80720002, false, false}, {0x80720002, true, true},
      {0x80010000, true, false},
  };
  for (const Cas& c : cas) EXPECT_EQ(RequeteAutoriseeEnModeExclusif(c.code, c.privilegiee), c.autorisee) << std::hex << c.code;
}

// Logged-in connections of a live server, counted by kind, access and user code
// (one login per server: the process's user tables are shared with the client).
TEST(ControleurRelais, CompterConnexionsDUnServeur) {
  struct Cas {
    const char *code, *login, *motDePasse;
    int32_t statut;
    int32_t TCompteConnexions::*compteur;
  };
  const Cas cas[] = {{"DUP", "dupont", "secret1", DemandeModif, &TCompteConnexions::ModifUtilisateurs},
                     {"DUP", "dupont", "secret1", DemandeConsult, &TCompteConnexions::ConsultUtilisateurs},
                     {"SPR", "SPR", "MOTDEPASSE8", DemandeModif, &TCompteConnexions::ModifSpr}};
  for (const Cas& k : cas) {
    SCOPED_TRACE(std::string(k.code) + " " + std::to_string(k.statut));
    TServeurTest serveur({{"DUP", "dupont", "secret1", ""}}, "MOTDEPASSE8");
    serveur.SetPortTcpLocal("0");
    serveur.SetPortUdpLocal("0");
    ASSERT_TRUE(serveur.Activer(CommunicationTcp));
    const uint16_t port = serveur.GetCommunicationTcp()->PortEcoute();
    TCompteConnexions compte;
    compte.Relais = 7;  // every counter starts from 0
    serveur.CompterConnexions(compte);
    EXPECT_EQ(compte.Clients() + compte.Relais + compte.ServeursWeb + compte.Serveurs, 0);

    TClientTest client;
    ASSERT_TRUE(client.Connecter(port, k.code, k.login, k.motDePasse, k.statut));
    ASSERT_EQ(client.resultatLogin, LoginOk);
    // A bare TCP connection that never logs in is not counted.
    const int anonyme = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(anonyme, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::size_t avant = serveur.GetCommunicationTcp()->Connexions().size();
    EXPECT_TRUE(AttendreCondition([&] { return serveur.GetCommunicationTcp()->Connexions().size() > avant; }, 3000));

    serveur.CompterConnexions(compte);
    EXPECT_EQ(compte.*k.compteur, 1);
    EXPECT_EQ(compte.Clients(), 1);
    EXPECT_EQ(compte.Relais + compte.ServeursWeb + compte.Serveurs, 0);
    ::close(anonyme);
    client.Desactiver(MDA_Aucun, 0, true);
    serveur.Desactiver(MDA_ArretFonctionServeur, 0, true);
  }
}

TEST(ControleurRelais, QuestionAvantArretDuServeur) {
  struct Cas {
    int32_t utilisateurs, web;
    std::string texte;
  };
  const std::string question = "Voulez-vous vraiment arr\xEAter le service ? Ces connexions seront interrompues.";
  const Cas cas[] = {
      {0, 0, ""},
      {1, 0, "Un utilisateur est connect\xE9.\r\n" + question},
      {3, 0, "3 utilisateurs sont connect\xE9s.\r\n" + question},
      {0, 1, "Un serveur web est connect\xE9.\r\n" + question},
      {2, 4, "2 utilisateurs sont connect\xE9s.\r\n4 serveurs web sont connect\xE9s.\r\n" + question},
  };
  for (const Cas& k : cas) {
    TCompteConnexions compte;
    // Users of every access and code add up; relays and main servers never count.
    compte.ModifUtilisateurs = k.utilisateurs > 0 ? 1 : 0;
    compte.ConsultInvite = k.utilisateurs > 1 ? 1 : 0;
    compte.ModifSpr = k.utilisateurs - compte.ModifUtilisateurs - compte.ConsultInvite;
    compte.ServeursWeb = k.web;
    compte.Relais = 2;
    compte.Serveurs = 1;
    EXPECT_EQ(TexteDesactivationServeur(compte), k.texte) << k.utilisateurs << " " << k.web;
  }
  // Nobody connected: the server half stops without a question.
  TControleurRelais c;
  static int questions;
  questions = 0;
  TProcMessageKal ancien = CrochetMessageKal;
  CrochetMessageKal = [](bool, const std::string&, const std::string&, uint8_t, uint8_t, TControl*, int, int, int, bool) {
    ++questions;
    return static_cast<int>(mrNo);
  };
  EXPECT_TRUE(c.ServeurDesactivationQuery());
  EXPECT_EQ(questions, 0);
  CrochetMessageKal = ancien;
}

// A request of the main server begins and ends through the relay's request
// hooks: the set of idents changed during it is emptied at both ends.
TEST(ControleurRelais, CrochetsDeRequete) {
  TControleurRelais c;
  ASSERT_TRUE(c.ClientRelais.TraiterDebutRequete);
  ASSERT_TRUE(c.ClientRelais.TraiterFinRequete);
  LongSetAjouter(42, ModifiesPendantRequete);
  c.ClientRelais.TraiterDebutRequete(&c.ClientRelais);
  EXPECT_EQ(ModifiesPendantRequete.Nombre, 0);
  LongSetAjouter(43, ModifiesPendantRequete);
  c.ClientRelais.TraiterFinRequete(&c.ClientRelais);
  EXPECT_EQ(ModifiesPendantRequete.Nombre, 0);
}

// The relay serves only when the super-user of the main server's users has a
// password of at least 8 characters: that record decides, not the password
// the relay logged in with.
// A main server keeps the password codes from a relay outside its relay ranges: the
// super-user's record then says "no password", and the relay's own prompts must not take
// any entry for it. They check the password the main server accepted at the relay's login.
TEST(ControleurRelais, InvitesDuSuperUtilisateurSansCodeRecu) {
  std::unique_ptr<TTableUtilisateurs> ancienne = std::move(TableUtilisateurs);
  CreerTableUtilisateurs();
  TypeEnregistrementUtilisateur u;
  u.Ident = 1;
  u.Code = "SPR";
  u.Login = "SPR";
  u.MotDePasse = std::make_shared<TMotDePasse>(SansMotDePasse());
  ASSERT_TRUE(InsererUtilisateur(u));
  TypeResultatReponseLogin r = LoginOk;
  {
    TControleurRelais c;
    c.MotDePasseAccepte = "MotDePasse8";
    EXPECT_FALSE(VerifierLogin("SPR", "autre chose", r));
    EXPECT_EQ(r, MotDePasseIncorrect);
    EXPECT_FALSE(VerifierLogin("SPR", "", r));
    EXPECT_TRUE(VerifierLogin("SPR", "motdepasse8", r));
    EXPECT_EQ(r, LoginOk);
  }
  // A record that carries its code is checked against it, whatever the login used.
  TableUtilisateurs->Courant().MotDePasse = std::make_shared<TMotDePasse>("CODEFICHE");
  {
    TControleurRelais c;
    c.MotDePasseAccepte = "MotDePasse8";
    EXPECT_FALSE(VerifierLogin("SPR", "MotDePasse8", r));
    EXPECT_TRUE(VerifierLogin("SPR", "codefiche", r));
  }
  LibererTableUtilisateurs();
  TableUtilisateurs = std::move(ancienne);
}

TEST(ControleurRelais, RegleDesHuitCaracteresSurLeSuperUtilisateur) {
  std::unique_ptr<TTableUtilisateurs> ancienne = std::move(TableUtilisateurs);
  struct Cas {
    const char* enregistre;  // nullptr: no "SPR" record
    const char* saisi;
    bool sert;
  };
  // "": the record came without its password (kept from this relay): the one the login used stands for it.
  const Cas cas[] = {{"COURT", "MOTDEPASSE8", false}, {"MOTDEPASSE8", "court", true}, {"", "MOTDEPASSE8", true},
                     {"", "court", false},           {"", "", false},             {nullptr, "court", true}};
  for (const Cas& k : cas) {
    CreerTableUtilisateurs();
    if (k.enregistre) {
      TypeEnregistrementUtilisateur u;
      u.Ident = 1;
      u.Code = "SPR";
      u.Login = "SPR";
      u.MotDePasse = std::make_shared<TMotDePasse>(*k.enregistre ? std::string(k.enregistre) : SansMotDePasse());
      ASSERT_TRUE(InsererUtilisateur(u));
    }
    TControleurRelais c;
    std::string journal;
    c.Journal = [&](const std::string& l) { journal += l + "\n"; };
    c.FServeur.SetPortTcpLocal(std::to_string(PortEcouteEssai()));
    c.FServeur.SetPortUdpLocal(std::to_string(PortEcouteEssai()));
    c.MotDePasseAccepte = k.saisi;
    c.BasculerServeur();
    EXPECT_EQ(c.FServeur.GetActif(), k.sert) << (k.enregistre ? k.enregistre : "aucun") << "\n" << journal;
    EXPECT_EQ(journal.find(TraduireCle("EcnPrincipalRelaisPasDeMotDePasseSPR")) != std::string::npos, !k.sert)
        << journal;
    c.ArreterTout();
  }
  TableUtilisateurs = std::move(ancienne);
}

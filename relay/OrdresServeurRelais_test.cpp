// Orders the main server pushes to the relay, through the registry the
// relay's units fill (the program's own list of table and base units).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/UnitesBase.h"
#include "core/RepertoireApplication.h"
#include "documents/UnitesDocuments.h"
#include "link/CodeTraitement.h"
#include "link/OrdresServeur.h"
#include "link/TypesMessages.h"
#include "link/VclCommIp.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/Unites.h"
#include "relay/BaseRelais.h"
#include "relay/ControleurRelais.h"
#include "tables/BaseModifiee.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/UnitesTables.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/AbsencesProfesseurs.h"
#include "tables/enseignement/Cours.h"

namespace OrdresServeurRelais_test_detail {
class OrdresServeurRelais : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    EnregistrerUnitesDocuments();
    InitialiserUnites();
  }
  // Has the stand-in push a request to the client (its connection lIdent as
  // the stand-in sees it) and waits until the client has executed it.
  static void PousserRequete(TClientTest& aClient, int32_t aIdent, const std::vector<uint8_t>& aCorps,
                             const int& aRecus) {
    std::vector<uint8_t> m(9);
    EcrireUInt32LE(m.data(), CM_ENVOYER_REQUETE);
    EcrireUInt32LE(m.data() + 4, static_cast<uint32_t>(aIdent));
    m[8] = 2;
    m.insert(m.end(), aCorps.begin(), aCorps.end());
    const int lAvant = aRecus;
    uint8_t r = 0;
    ASSERT_EQ(
        aClient.RequeteAuServeur(TServeurTest::CodeMessage, 0, static_cast<uint32_t>(m.size()), m.data(), false, &r, 1),
        1);
    ASSERT_TRUE(AttendreCondition([&] { return aRecus > lAvant; }, 10000));
  }
};
}  // namespace OrdresServeurRelais_test_detail
using OrdresServeurRelais_test_detail::OrdresServeurRelais;

TEST_F(OrdresServeurRelais, FamillesEtCodes) {
  struct Cas {
    uint32_t code;
    bool attendu;
  };
  const Cas cas[] = {
      {0x80500000, true},   // family nobody registered
      {0x80720003, true},   // internet category image: acknowledged
      {0x80720004, false},
      {0x80990500, true},   // publication on another site
      {0x80990400, false},
      {0x80460203, false},  // courses: only the open order
      {0x80070100, false},
      {0x80070001, false},  // appreciation file without its teacher ident
      {0x80070000, false},  // teacher file: not an order of this system
      {0x80070003, true},   // end of a teacher-base integration
      {0x80090100, false},
      {0x80940100, false},
      {0x80960100, false},  // teachers' absences: only the open order
      {0x80010000, false},  // base parameter without its image
      {0x80010099, false},  // base parameter family, unknown code
  };
  for (const Cas& c : cas) EXPECT_EQ(ExecuterOrdreServeur(c.code, 0, 0, nullptr), c.attendu) << std::hex << c.code;
}

TEST_F(OrdresServeurRelais, OuvertureDesCoursEtDesAbsencesDeProfesseurs) {
  LibererTableCours();
  LibererTableAbsenceProfesseur();
  std::vector<uint8_t> e(DispositionCours::Taille, 0);
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCours), &UniteAbsenceProfesseur}) {
    EXPECT_FALSE(u->Existe());
    EXPECT_TRUE(ExecuterOrdreServeur(u == &UniteCours ? 0x80460202 : 0x80960202, 0, 0, nullptr));
    ASSERT_TRUE(u->Existe());
    // A record put in, then the open order again: empty.
    std::memcpy(u->Enregistrement() + 4, "\x05\0\0\0", 4);
    XiInserer(u->Enregistrement());
    EXPECT_EQ(u->Nombre(), 1u);
    EXPECT_TRUE(ExecuterOrdreServeur(u == &UniteCours ? 0x80460202 : 0x80960202, 0, 0, nullptr));
    EXPECT_EQ(u->Nombre(), 0u);
  }
  LibererTableCours();
  LibererTableAbsenceProfesseur();
}

TEST_F(OrdresServeurRelais, ParametreDeBaseAppliqueSiLImageEstComplete) {
  PremierJourDeLaSemaine = 2;
  const int32_t lJour = 1;
  uint8_t p[4];
  std::memcpy(p, &lJour, 4);
  EXPECT_FALSE(ExecuterOrdreServeur(CM_MODIFIER_PREMIERJOURDELASEMAINE, 0, 3, p));
  EXPECT_EQ(PremierJourDeLaSemaine, 2);
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_PREMIERJOURDELASEMAINE, 0, 4, p));
  EXPECT_EQ(PremierJourDeLaSemaine, 1);
  PremierJourDeLaSemaine = 2;
}

TEST_F(OrdresServeurRelais, CompteursDeLaBaseOuverte) {
  BaseCourante = 1;
  CompteursArticles[1].fill(3);
  const TypeBlocCompteurs lAvant = CompteursArticles[1];
  const TypeBlocCompteurs lSlot0 = CompteursArticles[0];
  std::vector<uint8_t> p(592);
  p[0] = 7;
  p[588] = 0x01;
  p[591] = 0x80;
  // A short parameter, a missing one or another code changes nothing.
  EXPECT_FALSE(ExecuterOrdreServeur(0x800B0000, 0, 591, p.data()));
  EXPECT_FALSE(ExecuterOrdreServeur(0x800B0000, 0, 592, nullptr));
  EXPECT_FALSE(ExecuterOrdreServeur(0x800B0001, 0, 592, p.data()));
  EXPECT_EQ(CompteursArticles[1], lAvant);
  EXPECT_TRUE(ExecuterOrdreServeur(0x800B0000, 0, 592, p.data()));
  EXPECT_EQ(CompteursArticles[1][0], 7);
  EXPECT_EQ(CompteursArticles[1][1], 0);
  EXPECT_EQ(CompteursArticles[1][147], int32_t(0x80000001u));
  EXPECT_EQ(CompteursArticles[0], lSlot0);  // the other slots keep theirs
  CompteursArticles[1].fill(0);
  BaseCourante = 0;
}

// Attached-document pieces: refused with their reason while the relay holds no
// document table (nothing keeps them); with one, the pieces give the file under
// the program's folder.
TEST_F(OrdresServeurRelais, MorceauxDeDocumentJoint) {
  auto Morceau = [](int64_t aPosition, int32_t aLongueur, char aOctet) {
    std::vector<uint8_t> p(16 + static_cast<size_t>(aLongueur), static_cast<uint8_t>(aOctet));
    std::memcpy(p.data(), &aPosition, 8);
    std::memcpy(p.data() + 8, &aLongueur, 4);
    return p;
  };
  UniteDocumentJoint.LibererTable();  // a relay holding no document table
  auto p = Morceau(0, 3, 'a');
  std::string lRefus;
  EXPECT_FALSE(ExecuterOrdreServeur(CodeMorceauDocumentJoint, 4, static_cast<uint32_t>(p.size()), p.data(), &lRefus));
  EXPECT_EQ(lRefus, "document 4 inconnu");
  // The next piece, and an empty one: refused alike.
  const auto lSuite = Morceau(3, 2, 'b');
  EXPECT_FALSE(
      ExecuterOrdreServeur(CodeMorceauDocumentJoint, 4, static_cast<uint32_t>(lSuite.size()), lSuite.data(), &lRefus));
  EXPECT_EQ(lRefus, "document 4 inconnu");
  EXPECT_FALSE(ExecuterOrdreServeur(CodeMorceauDocumentJoint, 7, 0, nullptr, &lRefus));
  EXPECT_EQ(lRefus, "document 7 inconnu");
  EXPECT_FALSE(UniteDocumentJoint.Existe());

  NumerosBase[0] = static_cast<uint16_t>(50000 + getpid() % 10000);
  UniteDocumentJoint.CreerTable();
  std::vector<uint8_t> e(DispositionDocumentJoint::TailleEnregistrement, 0);
  const uint32_t lIdent = 4;
  const int64_t lTaille = 5;
  std::memcpy(e.data() + 4, &lIdent, 4);
  e[DispositionDocumentJoint::Genre] = 1;
  e[DispositionDocumentJoint::NomStocke] = 1;
  e[DispositionDocumentJoint::NomStocke + 1] = 'x';
  std::memcpy(e.data() + DispositionDocumentJoint::Taille, &lTaille, 8);
  std::memcpy(UniteDocumentJoint.Enregistrement(), e.data(), e.size());
  XiInserer(UniteDocumentJoint.Enregistrement());
  EXPECT_TRUE(ExecuterOrdreServeur(CodeMorceauDocumentJoint, 4, static_cast<uint32_t>(p.size()), p.data()));
  ASSERT_TRUE(TrouverDocumentJoint(4));
  EXPECT_EQ(UniteDocumentJoint.Octet(DispositionDocumentJoint::Etat), EtatDocumentEnReception);
  p = Morceau(3, 2, 'b');
  EXPECT_TRUE(ExecuterOrdreServeur(CodeMorceauDocumentJoint, 4, static_cast<uint32_t>(p.size()), p.data()));
  ASSERT_TRUE(TrouverDocumentJoint(4));
  EXPECT_EQ(UniteDocumentJoint.Octet(DispositionDocumentJoint::Etat), EtatDocumentComplet);
  const std::string lDossier = RepertoireApplication() + "DocJoint/" + std::to_string(NumerosBase[0]) + "/";
  EXPECT_EQ(std::filesystem::file_size(lDossier + "0/x"), 5u);
  std::filesystem::remove_all(lDossier);
  UniteDocumentJoint.LibererTable();
  NumerosBase[0] = 0;
}

// Letters' orders: the relay only brackets them, except the pupil-letter
// change, forwarded upstream when it holds the two records it forwards.
TEST_F(OrdresServeurRelais, OrdresDesCourriers)
{
  TCaptureLien lien(true);
  for (uint32_t c : {0x80090001u, 0x80090004u, 0x80090005u}) EXPECT_TRUE(ExecuterOrdreServeur(c, 0, 0, nullptr));
  std::vector<uint8_t> p(700, 0x5A);
  EXPECT_FALSE(ExecuterOrdreServeur(CM_MODIFIER_ELEVE_COURRIER, 0, 600, p.data()));
  EXPECT_TRUE(lien.Requetes.empty());
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_ELEVE_COURRIER, 0, 700, p.data()));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Donnees.size(), 1024u);
  EXPECT_EQ(lien.Requetes[0].Donnees[623], 0x5A);
  EXPECT_EQ(lien.Requetes[0].Donnees[624], 0);
}

// The same pieces pushed by the stand-in main server over the loopback: it
// sends each piece as a request to the client, whose request handler is the
// program's dispatcher.
TEST_F(OrdresServeurRelais, MorceauxDeDocumentJointPoussesParLeServeur) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  NumerosBase[0] = static_cast<uint16_t>(30000 + getpid() % 10000);
  const std::string lDossier = RepertoireApplication() + "DocJoint/" + std::to_string(NumerosBase[0]) + "/";
  UniteDocumentJoint.CreerTable();
  auto Document = [](uint32_t aIdent, const std::string& aNom, int64_t aTaille) {
    std::vector<uint8_t> e(DispositionDocumentJoint::TailleEnregistrement, 0);
    std::memcpy(e.data() + 4, &aIdent, 4);
    e[DispositionDocumentJoint::Genre] = 1;
    e[DispositionDocumentJoint::NomStocke] = static_cast<uint8_t>(aNom.size());
    std::memcpy(e.data() + DispositionDocumentJoint::NomStocke + 1, aNom.data(), aNom.size());
    const double lDate = 45000.5;
    std::memcpy(e.data() + DispositionDocumentJoint::DateModification, &lDate, 8);
    std::memcpy(e.data() + DispositionDocumentJoint::Taille, &aTaille, 8);
    std::memcpy(UniteDocumentJoint.Enregistrement(), e.data(), e.size());
    XiInserer(UniteDocumentJoint.Enregistrement());
  };
  Document(4, "plan", 5);
  Document(5, "chevauche", 5);
  Document(6, "..", 5);
  auto Etat = [](uint32_t aIdent) {
    return TrouverDocumentJoint(aIdent) ? UniteDocumentJoint.Octet(DispositionDocumentJoint::Etat) : 0xFF;
  };

  TClientTest client;
  int lRecus = 0;
  client.ExecuterRequete = [&lRecus](TCommunicationIp*, int32_t, uint32_t aCode, uint32_t aValeur,
                                     const uint8_t* aParametre, uint32_t aTaille) {
    ++lRecus;
    ExecuterOrdreServeur(aCode, aValeur, aTaille, aParametre);
  };
  ASSERT_TRUE(client.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  const int32_t lIdent = IdentVuParServeur(client);
  ASSERT_GT(lIdent, 0);
  auto Pousser = [&](uint32_t aDocument, int64_t aPosition, int32_t aLongueur, char aOctet) {
    std::vector<uint8_t> lMorceau(16 + static_cast<size_t>(aLongueur > 0 ? aLongueur : 0),
                                  static_cast<uint8_t>(aOctet));
    std::memcpy(lMorceau.data(), &aPosition, 8);
    std::memcpy(lMorceau.data() + 8, &aLongueur, 4);
    std::memset(lMorceau.data() + 12, 0, 4);
    const std::vector<uint8_t> lCorps = ConstruireRequeteServeur(
        CodeMorceauDocumentJoint, {lIdent, 2}, aDocument, lMorceau.data(), static_cast<uint32_t>(lMorceau.size()));
    PousserRequete(client, lIdent, lCorps, lRecus);
  };

  Pousser(4, 0, 3, 'a');
  EXPECT_EQ(Etat(4), EtatDocumentEnReception);
  Pousser(4, 3, 2, 'b');
  EXPECT_EQ(Etat(4), EtatDocumentComplet);
  std::ifstream lFichier(lDossier + "0/plan", std::ios::binary);
  const std::string lContenu((std::istreambuf_iterator<char>(lFichier)), std::istreambuf_iterator<char>());
  EXPECT_EQ(lContenu, "aaabb");
  // Unknown document: ignored, nothing written; an overlap and a negative
  // position fail the transfer; a traversal name writes nothing anywhere.
  Pousser(9, 0, 5, 'z');
  EXPECT_FALSE(TrouverDocumentJoint(9));
  Pousser(5, 0, 3, 'c');
  Pousser(5, 2, 3, 'd');
  EXPECT_EQ(Etat(5), EtatDocumentEchec);
  Pousser(6, -1, 5, 'e');
  EXPECT_EQ(Etat(6), EtatDocumentEchec);
  Pousser(6, 0, 5, 'e');
  EXPECT_EQ(Etat(6), EtatDocumentEchec);
  size_t lFichiers = 0;
  for (const auto& f : std::filesystem::recursive_directory_iterator(lDossier))
    if (f.is_regular_file()) ++lFichiers;
  EXPECT_EQ(lFichiers, 1u);
  EXPECT_FALSE(std::filesystem::exists(lDossier + "0/chevauche"));

  client.Desactiver(MDA_Aucun, 0, true);
  std::filesystem::remove_all(lDossier);
  UniteDocumentJoint.LibererTable();
  LibererReceptionDocumentJoint();
  NumerosBase[0] = 0;
}

// The open orders of the courses and of the teachers' absences pushed by the
// stand-in main server over the loopback, into the relay client's handler.
TEST_F(OrdresServeurRelais, OuverturesPousseesParLeServeur) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  LibererTableCours();
  LibererTableAbsenceProfesseur();
  TClientTest client;
  int lRecus = 0;
  std::vector<bool> lReponses;
  client.ExecuterRequete = [&](TCommunicationIp*, int32_t, uint32_t aCode, uint32_t aValeur,
                               const uint8_t* aParametre, uint32_t aTaille) {
    ++lRecus;
    lReponses.push_back(ExecuterOrdreServeur(aCode, aValeur, aTaille, aParametre));
  };
  ASSERT_TRUE(client.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  const int32_t lIdent = IdentVuParServeur(client);
  ASSERT_GT(lIdent, 0);
  auto Pousser = [&](uint32_t aCode) {
    const std::vector<uint8_t> lCorps = ConstruireRequeteServeur(aCode, {lIdent, 2}, 0, nullptr, 0);
    PousserRequete(client, lIdent, lCorps, lRecus);
  };
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCours), &UniteAbsenceProfesseur}) {
    const uint32_t lFamille = u == &UniteCours ? 0x80460000 : 0x80960000;
    Pousser(lFamille | 0x0300);  // not an order of the family: nothing made
    EXPECT_FALSE(u->Existe());
    Pousser(lFamille | 0x0202);
    ASSERT_TRUE(u->Existe());
    std::memcpy(u->Enregistrement() + 4, "\x05\0\0\0", 4);
    XiInserer(u->Enregistrement());
    ASSERT_EQ(u->Nombre(), 1u);
    Pousser(lFamille | 0x0202);  // again: re-created empty
    EXPECT_EQ(u->Nombre(), 0u);
  }
  EXPECT_EQ(lReponses, (std::vector<bool>{false, true, true, false, true, true}));
  client.Desactiver(MDA_Aucun, 0, true);
  LibererTableCours();
  LibererTableAbsenceProfesseur();
}

TEST_F(OrdresServeurRelais, AttenteDIntegrationFinitSansLienAmont)
{
  // No upstream link: the wait of a teacher-base integration ends at once.
  EXPECT_TRUE(ExecuterOrdreServeur(0x80070002, 0, 0, nullptr));
}

// The controller's upstream client answers the main server's stream requests,
// and a lost link closes the base it holds: tables freed, pushed orders stopped
// until the next login opens it again.
TEST_F(OrdresServeurRelais, FluxDemandesEtFermetureSurPerteDuLien) {
  TControleurRelais c;
  ASSERT_TRUE(c.ClientRelais.SurPreparerStream);
  std::vector<uint8_t> s;
  ASSERT_TRUE(c.ClientRelais.SurPreparerStream(&c.ClientRelais, s, "", StreamInfosUtilisateur));
  ASSERT_GT(s.size(), 128u);
  EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 8), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(c.ClientRelais.SurPreparerStream(&c.ClientRelais, s, "", StreamBase));
  size_t lBlocs = 0;
  for (size_t i = 0; i + 4 <= s.size(); ++lBlocs) i += 4 + LireUInt32LE(s.data() + i);
  EXPECT_EQ(lBlocs, 140u);
  EXPECT_FALSE(c.ClientRelais.SurPreparerStream(&c.ClientRelais, s, "", static_cast<TypeGenreStream>(2)));

  OuvrirBaseRelais("Serveur de test");
  EXPECT_TRUE(BaseRelaisOuverte());
  EXPECT_EQ(DistributionMessagesActive, 1);
  UniteCours.CreerTable();
  ASSERT_TRUE(UniteCours.Existe());
  c.ClientRelais.SurDesactivationTcp(&c.ClientRelais);
  EXPECT_FALSE(UniteCours.Existe());
  EXPECT_FALSE(BaseRelaisOuverte());
  EXPECT_EQ(DistributionMessagesActive, 0);
  // An order pushed while the base is closed creates nothing.
  EXPECT_TRUE(ExecuterOrdreServeur(0x80460202, 0, 0, nullptr));
  EXPECT_FALSE(UniteCours.Existe());
  OuvrirBaseRelais("Serveur de test");
  EXPECT_TRUE(ExecuterOrdreServeur(0x80460202, 0, 0, nullptr));
  EXPECT_TRUE(UniteCours.Existe());
  FermerBaseRelais();
  GestionnaireBases = nullptr;
  DistributionMessagesActive = 1;
}

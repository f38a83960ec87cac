#include "link/testsupport/PairesTest.h"

#include <QStringList>

#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"

// The loop's wait can end for other reasons than the condition, such as the delay; those count as
// false.
bool AttendreCondition(const std::function<bool()>& aCondition, int aDelaiMs) {
  return TBoucleEvenements::Instance().AttendreQue(aCondition, aDelaiMs) == TBoucleEvenements::TResultatAttente::Condition;
}

uint8_t Echo(TKoClient& aClient, const std::string& aTexte, std::string& aReponse) {
  char tampon[256] = {};
  uint32_t taille = 0;
  uint8_t r = aClient.RequeteAuServeur(TServeurTest::CodeEcho, 0, static_cast<uint32_t>(aTexte.size()), aTexte.data(), false, tampon,
                                       sizeof tampon, &taille);
  // Built from the length received, so zero bytes in the echo are kept; a request that writes no
  // length gives an empty answer.
  aReponse.assign(tampon, taille);
  return r;
}

int32_t IdentVuParServeur(TKoClient& aClient) {
  uint8_t r[4] = {};
  if (aClient.RequeteAuServeur(TServeurTest::CodeIdent, 0, 0, nullptr, false, r, 4) != 1) return -1;
  return static_cast<int32_t>(LireUInt32LE(r));
}

TProcessusServeurTest::TProcessusServeurTest(const std::string& aExecutable, const std::vector<std::string>& aArguments) {
  TBoucleEvenements::Instance();
  QStringList args;
  for (const auto& a : aArguments) args << QString::fromStdString(a);
  // The child's "CONNEXION" and "FIN" lines go straight to our stderr, so only its stdout is
  // searched for the "PRET" line.
  processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  processus.start(QString::fromStdString(aExecutable), args);
  if (!processus.waitForStarted(10000)) return;
  QByteArray ligne;
  AttendreCondition(
      [&] {
        if (processus.canReadLine()) ligne = processus.readLine();
        return ligne.startsWith("PRET") || processus.state() == QProcess::NotRunning;
      },
      15000);
  QList<QByteArray> parties = ligne.trimmed().split(' ');
  // "PRET 40001 40002" gives three parts. A child run as a relay prints 0 as its second port:
  // portUdp stays 0 and Pret() still holds.
  if (parties.size() == 3 && parties[0] == "PRET") {
    portTcp = static_cast<uint16_t>(parties[1].toUInt());
    portUdp = static_cast<uint16_t>(parties[2].toUInt());
  }
}

TProcessusServeurTest::~TProcessusServeurTest() {
  if (processus.state() != QProcess::NotRunning) {
    processus.terminate();
    if (!processus.waitForFinished(5000)) {
      processus.kill();
      processus.waitForFinished(2000);
    }
  }
}

TClientTest::TClientTest() {
  SetNomApplication("VESTRAL");
  TraiterOrdreModif = [this](TKoClientServeur*, const uint8_t* d, uint32_t n) {
    ++ordresRecus;
    dernierOrdre.assign(d, d + n);
  };
  DeconnexionApplicatif = [this](TKoClientServeur*, int32_t, TypeModeDeconnexionApplicatif c, TDateTime) {
    ++deconnexions;
    derniereCause = c;
  };
  SurReponseLogin = [this](int32_t, uint32_t, TypeStatutConnection s, uint8_t r) {
    loginRecu = true;
    statutLogin = s;
    resultatLogin = r;
  };
}

bool TClientTest::TraiterReponseAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (aTaille >= 49) std::memcpy(cleVue.data(), aDonnees + 33, 16);
  return TKoClientDonnees::TraiterReponseAuthentification(aIdent, aDonnees, aTaille);
}

bool TClientTest::TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  avis.push_back({'M', aDonnees[0], aDonnees[1] != 0});
  return TKoClientDonnees::TraiterModeExclusifModifie(aIdent, aDonnees, aTaille);
}

bool TClientTest::TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  avis.push_back({'V', aDonnees[0], aDonnees[1] != 0});
  return TKoClientDonnees::TraiterVerrouModeExclusifModifie(aIdent, aDonnees, aTaille);
}

bool TClientTest::Connecter(uint16_t aPort, const std::string& aCode, const std::string& aLogin, const std::string& aMotDePasse,
                            int32_t aStatut) {
  StatutDemande = aStatut;
  // Cleared so that an answer from an earlier call cannot satisfy this wait.
  loginRecu = false;
  DefinirServeur("127.0.0.1", std::to_string(aPort));
  SurCommunicationPrete = [this, aCode, aLogin, aMotDePasse](TKoClientServeur*, int32_t) {
    Identifier(0, {aCode, aLogin, aMotDePasse, ""});
  };
  if (!Activer(CommunicationTcp)) return false;
  // A connection the server closes ends the wait: no answer can come on it.
  return AttendreCondition([this] { return loginRecu || !GetTcpActif(); }, 15000) && loginRecu;
}

bool TRelaisTest::Demarrer(uint16_t aPortServeur, const std::string& aMotDePasseSpr, const std::string& aPortLocal) {
  client.Partenaire = &serveur;
  serveur.Partenaire = &client;
  client.SetNomApplication("VESTRAL");
  serveur.SetNomApplication("VESTRAL");
  AppliquerNiveauSecurite(serveur.ListeNoire, 1, true, false, false);
  client.StatutDemande = DemandeInvite;
  client.DefinirServeur("127.0.0.1", std::to_string(aPortServeur));
  client.SurCommunicationPrete = [this, aMotDePasseSpr](TKoClientServeur*, int32_t aIdent) {
    // The event carries an ident: only the relay's own connection logs in here.
    if (aIdent == client.GetIdentConnexion()) client.Identifier(0, TIdentiteLien::Relais(aMotDePasseSpr));
  };
  client.SurReponseLogin = [this](int32_t, uint32_t, TypeStatutConnection s, uint8_t r) { loginOk = r == LoginOk && s <= AutoriseConsult; };
  if (!client.Activer(CommunicationTcp)) return false;
  // The server half listens only once the upstream login is accepted. A refusal leaves loginOk
  // false, so the wait runs out its delay.
  if (!AttendreCondition([this] { return loginOk; }, 15000)) return false;
  serveur.SetPortTcpLocal(aPortLocal);
  return serveur.Activer(CommunicationTcp);
}

TRelaisTest::~TRelaisTest() {
  serveur.Desactiver(MDA_Aucun, 0, true);
  client.Desactiver(MDA_Aucun, 0, true);
  // serveur is destroyed before client, being declared after it, so the pointers are cleared while
  // both still exist.
  client.Partenaire = nullptr;
  serveur.Partenaire = nullptr;
}

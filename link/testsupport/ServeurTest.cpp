#include "link/testsupport/ServeurTest.h"

#include <QTimer>
#include <chrono>
#include <thread>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "link/TypesMessages.h"
#include "link/Utilisateurs.h"
#include "platform/BoucleEvenements.h"

namespace ServeurTest_detail {

struct TEtatPoignee {
  int identite = -1;
  std::array<uint8_t, 16> positions{};
  std::array<uint8_t, 16> defi{};
};

std::mt19937& Alea() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

void Aleatoire(uint8_t* aDestination, size_t aTaille) {
  for (size_t i = 0; i < aTaille; ++i) aDestination[i] = static_cast<uint8_t>(Alea()() & 0xFF);
}

TEtatPoignee* Etat(TypeConnexion& aConnexion) {
  if (!aConnexion.extension) aConnexion.extension = std::make_shared<TEtatPoignee>();
  return static_cast<TEtatPoignee*>(aConnexion.extension.get());
}

}  // namespace ServeurTest_detail

using namespace ServeurTest_detail;

std::vector<uint8_t> ContenuStreamTest(int32_t aTaille) {
  std::vector<uint8_t> v(static_cast<size_t>(std::max(aTaille, 0)));
  uint32_t x = 0x12345678;
  for (auto& o : v) {
    x = x * 1664525u + 1013904223u;
    o = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

uint32_t SommeOctets(const std::vector<uint8_t>& aDonnees) {
  uint32_t s = 0;
  for (uint8_t o : aDonnees) s = s * 31 + o;
  return s;
}

void RemplirBaseUtilisateursTest(const std::vector<TIdentiteTest>& aIdentites, const std::string& aMotDePasseSpr) {
  CreerTableGroupesUtilisateurs();
  CreerTableUtilisateurs();
  CreerTableAffectations();
  TypeEnregistrementGroupeUtilisateurs admin;
  admin.Ident = 1;
  admin.Nom = NomGroupeAdministration();
  admin.Genre = 0;
  InsererGroupe(admin);
  TypeEnregistrementGroupeUtilisateurs modif;
  modif.Ident = 2;
  modif.Nom = "Modification";
  modif.Genre = 1;
  modif.DefinirDroit(5, true);
  InsererGroupe(modif);
  int32_t ident = 100;
  auto ajouter = [&](const std::string& code, const std::string& login, const std::string& mdp, uint8_t indicateur) {
    TypeEnregistrementUtilisateur u;
    u.Ident = ident++;
    u.Nom = "Utilisateur " + code;
    u.Code = code;
    u.Login = login;
    u.MotDePasse = std::make_shared<TMotDePasse>(mdp.empty() ? SansMotDePasse() : mdp);
    u.Indicateur = indicateur;
    int32_t id = u.Ident;
    if (InsererUtilisateur(std::move(u)) && code != "SPR") InsererAffectation({1000 + id, 0, 2, id});
  };
  ajouter("SPR", "SPR", aMotDePasseSpr, 1);
  for (const auto& i : aIdentites)
    if (i.code != "INV" && i.code != "SPR") ajouter(i.code, i.login, i.motDePasse, 0);
}

TServeurTest::TServeurTest(const std::vector<TIdentiteTest>& aIdentites, const std::string& aMotDePasseSpr, int aNiveauSecurite)
    : identites(aIdentites) {
  identites.push_back({"INV", "SPR", aMotDePasseSpr, ""});
  identites.push_back({"SPR", "SPR", aMotDePasseSpr, ""});
  RemplirBaseUtilisateursTest(aIdentites, aMotDePasseSpr);
  AppliquerNiveauSecurite(ListeNoire, aNiveauSecurite, true, false, false);
  SetNomApplication("VESTRAL");
  SurVerifierAccesRelais = [](uint32_t, uint8_t&) { return true; };
  SurVerifierAccesEtendu = [](uint32_t, uint8_t&) { return true; };
  RemplirHost = [this](TKoClientServeur*, int32_t, TypeEnvoiHostServeur& h) {
    h.nomServeur = "Serveur de test";
    h.version = versionHost;
  };
  ExecuterRequete = [this](TCommunicationIp*, int32_t i, uint32_t r, uint32_t v, const uint8_t* p, uint32_t t) { Executer(i, r, v, p, t); };
  SurPreparerStream = [this](TKoClientServeur*, std::vector<uint8_t>& aStream, const std::string&, TypeGenreStream) {
    aStream = ContenuStreamTest(tailleStream);
    return true;
  };
  SurLireStream = [this](TKoClientServeur*, const std::vector<uint8_t>& aStream, TypeGenreStream) { dernierStreamRecu = aStream; };
  GetCommunicationTcp()->SurChangementClientsConnectes = [this, t = GetCommunicationTcp()](int32_t p) {
    for (auto& [i, c] : t->Connexions())
      if (c->identConnexion != c->identParent && std::find(sousConnexions.begin(), sousConnexions.end(), i) == sousConnexions.end())
        sousConnexions.push_back(i);
    ClientsConnectesChanges(p);
  };
}

void TServeurTest::Executer(int32_t aIdent, uint32_t aRequete, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille) {
  ++requetesExecutees;
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  AdresseMessage adresse{aIdent, 2};
  std::vector<uint8_t> reponse{1};
  switch (aRequete) {
    case CodeOrdre:
      t->EnvoyerOrdreModification(aParametre, aTaille);
      break;
    case CodeMessage:
      if (aTaille >= 9)
        t->EnvoyerMessage({static_cast<int32_t>(LireUInt32LE(aParametre + 4)), aParametre[8]}, LireUInt32LE(aParametre), aParametre + 9,
                          aTaille - 9);
      break;
    case CodeDeconnecter: {
      t->RepondreRequete(adresse, reponse.data(), 1);
      int32_t ident = aIdent;
      TBoucleEvenements::Instance().Poster([this, ident] {
        TCommunicationTcpServeur* tc = GetCommunicationTcp();
        if (tc->ConnexionRacine(ident)) {
          int32_t racine = tc->ConnexionCourante()->identConnexion;
          DeconnecterClient(racine, MDA_ArretFonctionServeur);
        }
      });
      return;
    }
    case CodeLent:
      // A slow server: it works on this request before reading the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(aValeur, 10000)));
      reponse.insert(reponse.end(), aParametre, aParametre + aTaille);
      break;
    case CodeStreamRecu: {
      reponse.resize(9);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(dernierStreamRecu.size()));
      EcrireUInt32LE(reponse.data() + 5, SommeOctets(dernierStreamRecu));
      break;
    }
    case CodeIdent:
      reponse.resize(5);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(aIdent));
      break;
    case CodeConnexions:
      reponse.resize(5);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(t->Connexions().size()));
      break;
    case CodeTraitementLong: {
      t->etatTraitementLong = static_cast<uint8_t>(aValeur);
      t->SignalerTraitementLong({0, 4}, "Traitement de test");
      break;
    }
    default:
      reponse.insert(reponse.end(), aParametre, aParametre + aTaille);
      break;
  }
  t->RepondreRequete(adresse, reponse.data(), static_cast<uint32_t>(reponse.size()));
}

bool TServeurTest::TraiterDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c) return true;
  TEtatPoignee* e = Etat(*c);
  std::vector<uint8_t> corps(95, 0);
  e->identite = -1;
  for (size_t i = 0; i < identites.size(); ++i) {
    std::vector<uint8_t> clair;
    const auto& id = identites[i];
    if (GetCommunicationTcp()->Cryptage().Dechiffrer(ConstruireCleIdentification(id), aDonnees, aTaille, clair) && clair.size() == 16) {
      e->identite = static_cast<int>(i);
      std::memcpy(e->positions.data(), clair.data(), 16);
      break;
    }
  }
  if (e->identite < 0) {
    corps[36] = 4;
  } else {
    const auto& id = identites[static_cast<size_t>(e->identite)];
    ShortString<3>(id.code).Ecrire(corps.data());
    EcrireUInt32LE(corps.data() + 32, 5000u + static_cast<uint32_t>(aIdent));
    corps[36] = 0;
    Aleatoire(e->defi.data(), 16);
    std::vector<uint8_t> trame;
    GetCommunicationTcp()->Cryptage().Chiffrer(ConstruireCleAuthentification(id), e->defi.data(), 16, trame);
    std::memcpy(corps.data() + 37, trame.data(), trame.size());
    c->codeUtilisateur = id.code;
    c->nomLogin = id.login;
  }
  t->RepondreIdentification(aIdent, true, corps.data(), static_cast<uint32_t>(corps.size()));
  return true;
}

bool TServeurTest::TraiterDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c) return true;
  TEtatPoignee* e = Etat(*c);
  std::vector<uint8_t> corps(112, 0);
  Aleatoire(corps.data() + 1, 111);
  corps[0] = 3;
  std::array<uint8_t, 16> cle{};
  bool admis = false;
  if (e->identite >= 0) {
    const auto& id = identites[static_cast<size_t>(e->identite)];
    std::string cleAuth = ConstruireCleAuthentification(id);
    std::vector<uint8_t> clair;
    if (GetCommunicationTcp()->Cryptage().Dechiffrer(cleAuth, aDonnees, aTaille, clair) && clair.size() == 48) {
      admis = true;
      for (int i = 0; i < 16; ++i)
        if (clair[e->positions[i] & 0x1F] != e->defi[i]) admis = false;
    }
    if (admis) {
      Aleatoire(cle.data(), 16);
      corps[0] = 0;
      bool sousConnexion = c->identConnexion != c->identParent;
      // The key travels in clear only to a relay, for its sub-connections.
      if (sousConnexion) std::memcpy(corps.data() + 33, cle.data(), 16);
      std::vector<uint8_t> trame;
      GetCommunicationTcp()->Cryptage().Chiffrer(cleAuth, cle.data(), 16, trame);
      EcrireUInt32LE(corps.data() + 52, static_cast<uint32_t>(trame.size()));
      std::memcpy(corps.data() + 56, trame.data(), trame.size());
    }
  }
  t->RepondreAuthentification(aIdent, corps.data(), true, static_cast<uint32_t>(corps.size()));
  if (admis) {
    TypeChiffrementConnexion d;
    d.mode = 2;
    d.cle.assign(reinterpret_cast<const char*>(cle.data()), 16);
    t->EcrireChiffrements(aIdent, d, d);
  }
  return true;
}

bool TServeurTest::TraiterDemandeExclusive(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (!t->Connexion(aIdent)) return true;
  bool entrer = aCode == CM_DEMANDER_MODE_EXCLUSIF;
  if (entrer) {
    t->identDemandeur = aIdent;
    t->infosDemandeur = TypeInfosDemandeur::DepuisImage(aDonnees + 1);
    t->actionDemandeur = AE_ChangementManuelMode;
    t->validationDemandeur = 1;
    t->RepondreDemandeModeExclusif({aIdent, 2}, 1);
  } else {
    t->RepondreLiberationModeExclusif({aIdent, 2}, 1);
  }
  t->ChangerModeExclusif(entrer, 1, aIdent);
  t->NotifierChangementConnexions(0);
  return true;
}

bool TServeurTest::TraiterAdministration(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  if (aCode != CM_CREER_UTILISATEUR || aTaille < 4) return true;
  if (ChercherUtilisateurParCode(ShortString<3>::DepuisImage(aDonnees).Vue()))
    GetCommunicationTcp()->RepondreOrdreUtilisateur(aIdent, 0, 0);
  else
    GetCommunicationTcp()->RepondreOrdreUtilisateur(aIdent, 1, prochainUtilisateur++);
  return true;
}

void TServeurTest::DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) {
  if (SurDeconnexionAnnoncee) SurDeconnexionAnnoncee(aIdentConnexion, aCause);
  // A relayed client that left: its sub-connection goes.
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (PConnexion c = t->Connexion(aIdentConnexion); c && c->identConnexion != c->identParent) t->SupprimerSousConnexion(aIdentConnexion);
  TKoServeur::DeconnexionApplicatifRecue(aIdentConnexion, aCause, aParam);
}

// Everything the relay's two link ends read behind the frame layer: frames from
// a relayed client (server half) and from the main server (client half), over
// TCP and UDP, through the relay's own controller. Each frame goes through the
// receive loop: frame decoding, the registry's size check, the request header,
// the handlers (logins, identification and authentication answers, user and
// group records, user orders, exclusive mode, stream transfer and inflating,
// the user-information stream behind it).
//
// Input: records, each
//   voie: bits 0-1 the end (0 server TCP, 1 client TCP, 2 server UDP, 3 client UDP),
//         bit 2 raw bytes onto that end's queue, bit 3 body padded with zeros to
//         the code's least size;
//   raw:   length (LE16), bytes;
//   else:  code (index into the message table; 0xFF: a 4-byte code follows),
//          ident (1 byte), address mode (1 byte), body length (LE16), body.
// Frames follow the key the connection holds, so an enciphered login goes on.
// There are no sockets: what the ends send goes nowhere, and the server half's
// frames are not read from a connection's socket, so its per-connection gate
// (pre-login limits, sub-connection ownership) is not asked; every handler is
// reached instead. Both ends are put back to "logged in, server open" per input.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SemisFuzz.h"
#include "link/CodesLien.h"
#include "link/PaquetTransport.h"
#include "link/ProceduresInfosUtilisateur.h"
#include "link/ProfilServeur.h"
#include "link/TypesMessages.h"
#include "link/Utilisateurs.h"
#include "link/VclClient.h"
#include "link/VclServeur.h"
#include "platform/BoucleEvenements.h"
#include "platform/Forms.h"
#include "platform/Streams.h"
#include "relay/ControleurRelais.h"
#include "relay/ProgrammeRelais.h"

namespace relay_lien_fuzz_detail {

using namespace SemisFuzz;

constexpr int32_t IdentRelais = 7;  // the relay's connection as the main server numbers it

sockaddr_in Adresse(const char* aIp, uint16_t aPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(aPort);
  inet_pton(AF_INET, aIp, &a.sin_addr);
  return a;
}

struct TBanc {
  TControleurRelais* Controleur = nullptr;
  TCodecPaquets Codec;
  TBufferDynamique Files[4];
  const sockaddr_in Client = Adresse("127.0.0.2", 40001);
  const sockaddr_in Principal = Adresse("127.0.0.1", 49300);

  TKoServeurRelais& Serveur() { return Controleur->FServeur; }
  TKoClientRelais& Amont() { return Controleur->ClientRelais; }

  // Both ends as the relay has them once logged in upstream with its server
  // half open, with no socket: what they send goes nowhere.
  void Remettre() {
    TCommunicationTcpServeur* s = Serveur().GetCommunicationTcp();
    s->Fermer(MDA_Aucun);
    s->actif = true;
    s->prochainIdent = 1;
    s->modeExclusifAmont = s->verrouAmont = false;
    s->verrouModeExclusif = false;
    TCommunicationTcpClient* t = Amont().GetCommunicationTcp();
    t->Fermer(MDA_Aucun);
    t->actif = true;
    t->identConnexion = IdentRelais;
    t->fluxReception.reset();
    t->fluxEnvoi.reset();
    t->transfertEnCours = t->finTransfertEnCours = false;
    t->modeExclusifConnexion = t->verrouConnexion = t->verrouModeExclusif = false;
    Serveur().GetCommunicationUdp()->actif = true;
    Amont().GetCommunicationUdp()->actif = true;
    LibererTableAffectations();
    LibererTableGroupesUtilisateurs();
    LibererTableUtilisateurs();
    for (auto& f : Files) f.Vider();
  }

  TCommunicationIp* Fin(int aVoie) {
    switch (aVoie) {
      case 0:
        return Serveur().GetCommunicationTcp();
      case 1:
        return Amont().GetCommunicationTcp();
      case 2:
        return Serveur().GetCommunicationUdp();
      default:
        return Amont().GetCommunicationUdp();
    }
  }

  // The key frames from that peer are read with (the connection's own for a relayed client).
  TypeChiffrementConnexion Reception(int aVoie, int32_t aIdent) {
    if (aVoie == 1) return Amont().GetCommunicationTcp()->chiffrementReception;
    if (aVoie == 0)
      if (PConnexion c = Serveur().GetCommunicationTcp()->Connexion(aIdent)) return c->chiffrementReception;
    return {};
  }

  void Distribuer(int aVoie, int32_t aIdent) {
    const TypeChiffrementConnexion lReception = Reception(aVoie, aIdent);
    TCommunicationIp* c = Fin(aVoie);
    for (int i = 0; i < 8 && c->TraiterReception(Files[aVoie], aVoie % 2 ? Principal : Client, lReception, 64); ++i) {
    }
  }

  void Executer(const uint8_t* aDonnees, size_t aTaille) {
    Remettre();
    const auto lTable = DescriptionsMessages();
    TLecteur l(aDonnees, aTaille);
    while (!l.Fini()) {
      const uint8_t lVoieOctet = l.Octet();
      const int lVoie = lVoieOctet & 3;
      if (lVoieOctet & 4) {
        const TOctets lBrut = l.Bloc(l.LE16());
        Files[lVoie].Ajouter(lBrut.data(), static_cast<uint32_t>(lBrut.size()));
        Distribuer(lVoie, 1);
        continue;
      }
      const uint8_t lIndex = l.Octet();
      uint32_t lCode = 0, lMinimum = 0;
      if (lIndex == 0xFF) {
        lCode = l.LE32();
      } else {
        lCode = lTable[lIndex % lTable.size()].code;
        lMinimum = lTable[lIndex % lTable.size()].tailleMin;
      }
      const int32_t lIdent = l.Octet();
      const uint8_t lMode = l.Octet();
      TOctets lCorps = l.Bloc(l.LE16());
      if ((lVoieOctet & 8) && lCorps.size() < lMinimum) lCorps.resize(lMinimum, 0);
      std::vector<uint8_t> lPaquet;
      if (!Codec.ConstruireMessage(lCode, {lIdent, lMode}, lCorps.data(), static_cast<uint32_t>(lCorps.size()), 0,
                                   lPaquet))
        continue;
      const uint8_t* lEnvoye = nullptr;
      uint32_t lTailleEnvoyee = 0;
      if (!Codec.ChiffrerPaquet(lPaquet.data(), static_cast<uint32_t>(lPaquet.size()), lEnvoye, lTailleEnvoyee,
                                Reception(lVoie, lIdent)))
        continue;
      Files[lVoie].Ajouter(lEnvoye, lTailleEnvoyee);
      Distribuer(lVoie, lIdent);
    }
    // What the handlers left to the loop (a refused version closes the link).
    TBoucleEvenements::Instance().ProcessMessages();
  }
};

TBanc* Banc() {
  static TBanc* b = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static const std::string lDossier = std::filesystem::temp_directory_path() / "vestral-fuzz-relay-lien";
    std::filesystem::create_directories(lDossier);
    ::setenv("VESTRAL_DATA_DIR", lDossier.c_str(), 1);
    ::setenv("VESTRAL_CONFIG_DIR", lDossier.c_str(), 1);
    AssurerApplicationGraphique();
    // No one is there to answer a box (the lost link's question): each takes its default, unlogged.
    DefinirModeSansOperateur(true);
    DefinirJournalSansOperateur([](const std::string&) {});
    DemarrerUnitesRelais();
    auto* lBanc = new TBanc();
    lBanc->Controleur = new TControleurRelais();
    return lBanc;
  }();
  return b;
}

// One message record of the input format.
TOctets Message(int aVoie, uint32_t aCode, int32_t aIdent, uint8_t aMode, const TOctets& aCorps) {
  TOctets r{static_cast<uint8_t>(aVoie)};
  const auto lTable = DescriptionsMessages();
  size_t i = 0;
  while (i < lTable.size() && lTable[i].code != aCode) ++i;
  if (i < lTable.size() && i < 0xFF) {
    r.push_back(static_cast<uint8_t>(i));
  } else {
    r.push_back(0xFF);
    AjouterLE32(r, aCode);
  }
  r.push_back(static_cast<uint8_t>(aIdent));
  r.push_back(aMode);
  AjouterLE16(r, static_cast<uint32_t>(aCorps.size()));
  Ajouter(r, aCorps);
  return r;
}

TOctets Entier(int32_t aValeur) {
  TOctets r;
  AjouterLE32(r, static_cast<uint32_t>(aValeur));
  return r;
}

// A whole stream as the main server sends it: ready, then its chunks.
TOctets Stream(int aVoie, int32_t aIdent, TypeGenreStream aGenre, const std::vector<uint8_t>& aClair) {
  std::vector<uint8_t> lCompresse;
  CompresserStream(aClair, lCompresse);
  TOctets lPret{aGenre, 0, 0, 0};
  AjouterLE32(lPret, static_cast<uint32_t>(lCompresse.size()));
  TOctets r = Message(aVoie, CM_STREAM_PRET, aIdent, 2, lPret);
  for (size_t p = 0; p < lCompresse.size(); p += TailleMorceauStream) {
    const size_t n = std::min<size_t>(TailleMorceauStream, lCompresse.size() - p);
    TOctets lMorceau(TailleEnvoyerStream, 0);
    lMorceau[0] = aGenre;
    EcrireUInt32LE(lMorceau.data() + 4, static_cast<uint32_t>(n));
    std::copy(lCompresse.begin() + static_cast<std::ptrdiff_t>(p),
              lCompresse.begin() + static_cast<std::ptrdiff_t>(p + n), lMorceau.begin() + 8);
    Ajouter(r, Message(aVoie, CM_ENVOYER_STREAM, aIdent, 2, lMorceau));
  }
  return r;
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  Banc();
  TypeEnregistrementUtilisateur u;
  u.Ident = 12;
  u.Nom = "Dupont";
  u.Code = "DUP";
  u.Login = "dupont";
  u.MotDePasse = std::make_shared<TMotDePasse>();
  u.MotDePasse->SetTexte("secret1");
  const std::vector<uint8_t> lUtilisateur = SerialiserUtilisateurCrypte(u);
  TypeEnregistrementGroupeUtilisateurs g;
  g.Ident = 3;
  g.Nom = "Vie scolaire";
  g.Genre = 1;
  g.DefinirDroit(5, true);
  const std::vector<uint8_t> lGroupe = SerialiserGroupeCrypte(g);
  TypeEnregistrementAffectation a{4, 1, 3, 12};
  TOctets lAffectation(16);
  a.Ecrire(lAffectation.data());
  TypeProfilServeur p;
  p.DefinirIdent(1);
  p.DefinirNom("Serveur principal");
  TypeEnvoiHostServeur hs;
  hs.nomServeur = "Base 2026";
  hs.version = VersionHostProduit();
  hs.identProfil = 1;
  TOctets lHostServeur(TypeEnvoiHostServeur::Taille);
  hs.Ecrire(lHostServeur.data());
  TypeEnvoiHostClient hc;
  hc.genre = GP_Client;
  hc.nom = "poste-12";
  hc.version = VersionHostProduit();
  TOctets lHostClient(TypeEnvoiHostClient::Taille);
  hc.Ecrire(lHostClient.data());

  // The main server: its description, the user base, a login answer and a relayed client's ident.
  TOctets lAmont = Message(1, CM_ENVOYER_HOST, IdentRelais, 2, lHostServeur);
  Ajouter(lAmont, Message(1, CM_ENVOYER_PROFIL_SRV, IdentRelais, 2, TOctets(p.octets.begin(), p.octets.end())));
  Ajouter(lAmont, Message(1, CM_ENVOYER_PROFIL_UTIL, IdentRelais, 2, lGroupe));
  Ajouter(lAmont, Message(1, CM_ENVOYER_UTILISATEUR, IdentRelais, 2, lUtilisateur));
  Ajouter(lAmont, Message(1, CM_ENVOYER_AFFECTATION_UTIL, IdentRelais, 2, lAffectation));
  Ajouter(lAmont, Message(1, CM_FIN_ENVOI_INFOS_UTILISATEURS, IdentRelais, 2, {}));
  Ajouter(lAmont, Message(1, CM_REPONDRE_LOGIN, IdentRelais, 2, {AutoriseModif, LoginOk}));
  aEcrire("amont_base_utilisateurs", lAmont);

  // User orders pushed by the main server (insert a user, modify a group, delete an assignment).
  TOctets lOrdres;
  for (auto [lAction, lTable, lIdent, lImage] :
       {std::tuple<uint8_t, uint32_t, int32_t, const std::vector<uint8_t>*>{0, 2, 12, &lUtilisateur},
        {1, 3, 3, nullptr},
        {2, 4, 4, nullptr}}) {
    TOctets o{lAction};
    AjouterLE32(o, lTable);
    AjouterLE32(o, static_cast<uint32_t>(lIdent));
    if (lImage) Ajouter(o, *lImage);
    if (lTable == 3) {
      TOctets lImageGroupe(TypeEnregistrementGroupeUtilisateurs::Taille);
      g.Ecrire(lImageGroupe.data());
      Ajouter(o, lImageGroupe);
    }
    Ajouter(lOrdres, Message(1, CM_ENVOYER_ORDRE_MODIF_UTIL, IdentRelais, 2, o));
  }
  TOctets lOrdreDonnees{0};
  AjouterLE32(lOrdreDonnees, 0x00460000);
  AjouterLE32(lOrdreDonnees, 5);
  Ajouter(lOrdreDonnees, TOctets(40, 1));
  Ajouter(lOrdres, Message(1, CM_ENVOYER_ORDRE_MODIF, IdentRelais, 2, lOrdreDonnees));
  TOctets lPlusieurs = Entier(static_cast<int32_t>(lOrdreDonnees.size()));
  Ajouter(lPlusieurs, lOrdreDonnees);
  Ajouter(lOrdres, Message(1, CM_ENVOYER_ORDRES_MODIFS, IdentRelais, 2, lPlusieurs));
  aEcrire("amont_ordres_utilisateurs", lOrdres);

  // Exclusive mode and lock of the main server, a long task, a disconnection.
  TOctets lExclusif(212, 0);
  lExclusif[1] = 1;
  lExclusif[2] = 1;
  EcrireUInt32LE(lExclusif.data() + 4, IdentRelais);
  TOctets lEtat = Message(1, CM_MODE_EXCLUSIF_MODIFIE, IdentRelais, 2, lExclusif);
  Ajouter(lEtat, Message(1, CM_VERROU_MODE_EXCLUSIF_MODIFIE, 0, 2, {0, 1}));
  Ajouter(lEtat, Message(1, CM_TRAITEMENT_LONG_MODIFIE, IdentRelais, 2, TOctets(202, 0)));
  Ajouter(lEtat, Message(1, CM_DEBUT_REQUETE, IdentRelais, 2, {}));
  Ajouter(lEtat, Message(1, CM_FIN_REQUETE, IdentRelais, 2, {}));
  TOctets lDeconnexion(16, 0);
  lDeconnexion[0] = MDA_AdresseIpBlacklistee;
  Ajouter(lEtat, Message(1, CM_DECONNEXION, 0, 2, lDeconnexion));
  aEcrire("amont_mode_exclusif", lEtat);

  // The user-information stream of the relay's own connection, as its writer makes it.
  TMemoryStream f;
  if (ProceduresInfosUtilisateur.EcrireInfosUtilisateur) ProceduresInfosUtilisateur.EcrireInfosUtilisateur(&f);
  aEcrire("amont_stream_infos",
          Stream(1, IdentRelais, StreamInfosUtilisateur, std::vector<uint8_t>(f.Memory(), f.Memory() + f.Size())));

  // The main server fetches the relay's own user-information stream.
  TOctets lDemande = Message(1, CM_DEMANDER_STREAM, IdentRelais, 2, {StreamInfosUtilisateur});
  TOctets lMorceauSuivant{StreamInfosUtilisateur, 0, 0, 0};
  AjouterLE32(lMorceauSuivant, 0);
  AjouterLE32(lMorceauSuivant, TailleMorceauStream);
  Ajouter(lDemande, Message(1, CM_DEMANDER_STREAM_SUIVANT, IdentRelais, 2, lMorceauSuivant));
  Ajouter(lDemande, Message(1, CM_STREAM_BIEN_RECU, IdentRelais, 2, {StreamInfosUtilisateur}));
  aEcrire("amont_demande_stream", lDemande);

  // A relayed client: it takes a sub-connection, describes itself, logs in and sends orders and a request.
  TOctets lAval = Message(0, CM_DEMANDER_IDENT_CONNEXION, 1, 2, Entier(1));
  Ajouter(lAval, Message(0, CM_ENVOYER_HOST, 1, 2, lHostClient));
  Ajouter(lAval, Message(0, CM_DEMANDER_INFOS_VERSION, 1, 2, {}));
  TOctets lInfo(101, 0);
  lInfo[0] = 5;
  std::copy_n("poste", 5, lInfo.begin() + 1);
  Ajouter(lAval, Message(0, CM_ENVOYER_INFO_CLIENT_CONNECTE, 1, 2, lInfo));
  Ajouter(lAval, Message(0, CM_DEMANDER_IDENTIFICATION, 1, 2, TOctets(64, 0x41)));
  TOctets lLogin = Entier(1);
  Ajouter(lLogin, {DemandeModif, 0, 0, 0});
  Ajouter(lAval, Message(0, CM_DEMANDER_LOGIN, 1, 2, lLogin));
  Ajouter(lAval, Message(0, CM_MODIFIER_UTILISATEUR, 1, 2, lUtilisateur));
  Ajouter(lAval, Message(0, CM_MODIFIER_PROFIL_UTIL, 1, 2, lGroupe));
  Ajouter(lAval, Message(0, CM_CREER_AFFECTATION_UTIL, 1, 2, lAffectation));
  Ajouter(lAval, Message(0, CM_SUPPRIMER_UTILISATEUR, 1, 2, Entier(12)));
  const TOctets lParametre{1, 2, 3, 4};
  Ajouter(lAval,
          Message(0, CM_ENVOYER_REQUETE, 1, 2, ConstruireRequeteServeur(0x80820001, {1, 2}, 5, lParametre.data(), 4)));
  Ajouter(lAval, Message(0, CM_DEMANDER_STREAM, 1, 2, {StreamInfosUtilisateur}));
  TOctets lSuivant{StreamInfosUtilisateur, 0, 0, 0};
  AjouterLE32(lSuivant, 0);
  AjouterLE32(lSuivant, TailleMorceauStream);
  Ajouter(lAval, Message(0, CM_DEMANDER_STREAM_SUIVANT, 1, 2, lSuivant));
  Ajouter(lAval, Message(0, CM_STREAM_BIEN_RECU, 1, 2, {StreamInfosUtilisateur}));
  TOctets lDemandeExclusif(202, 0);
  Ajouter(lAval, Message(0, CM_DEMANDER_MODE_EXCLUSIF, 1, 2, lDemandeExclusif));
  Ajouter(lAval, Message(0, CM_QUITTER_MODE_EXCLUSIF, 1, 2, {1, 0}));
  Ajouter(lAval, Message(0, CM_ANNULER_LOGIN, 1, 2, {}));
  aEcrire("aval_client_relaye", lAval);

  // The main server answers for that client (ident 9 upstream): identification, authentication, login.
  TOctets lRelaye = Message(0, CM_DEMANDER_IDENT_CONNEXION, 1, 2, Entier(1));
  TOctets lIdentConnexion = Entier(1);
  Ajouter(lIdentConnexion, Entier(9));
  Ajouter(lRelaye, Message(1, CM_ENVOYER_IDENT_CONNEXION, IdentRelais, 2, lIdentConnexion));
  TOctets lIdentification(60, 0);
  std::copy_n(
      "\x03"
      "DUP",
      4, lIdentification.begin());
  Ajouter(lRelaye, Message(1, CM_REPONDRE_IDENTIFICATION, 9, 2, lIdentification));
  Ajouter(lRelaye, Message(1, CM_REPONDRE_AUTHENTIFICATION, 9, 2, TOctets(80, 0)));
  Ajouter(lRelaye, Message(1, CM_REPONDRE_LOGIN, 9, 2, {AutoriseModif, LoginOk}));
  Ajouter(lRelaye, Message(1, CM_REPONDRE_REQUETE, 9, 2, {1, 42}));
  Ajouter(lRelaye, Message(1, CM_REPONDRE_ORDRE_UTIL, 9, 2, {1, 12, 0, 0, 0}));
  Ajouter(lRelaye, Message(1, CM_DECONNEXION, 9, 2, TOctets(16, 0)));
  aEcrire("amont_client_relaye", lRelaye);

  // Discovery over UDP: a client asks for servers, a main server answers.
  TOctets lUdp = Message(2, CM_DEMANDER_PRESENCE, 0, 0, TOctets(12, 0));
  Ajouter(lUdp, Message(2, CM_ENVOYER_HOST, 0, 0, lHostClient));
  Ajouter(lUdp, Message(3, CM_SIGNALER_PRESENCE, 0, 0, {}));
  Ajouter(lUdp, Message(3, CM_ENVOYER_HOST, 0, 0, lHostServeur));
  aEcrire("udp_presence", lUdp);

  // A frame cut in two on the wire.
  std::vector<uint8_t> lTrame;
  TCodecPaquets c;
  c.ConstruireMessage(CM_ENVOYER_UTILISATEUR, {IdentRelais, 2}, lUtilisateur.data(),
                      static_cast<uint32_t>(lUtilisateur.size()), 0, lTrame);
  const size_t lMoitie = lTrame.size() / 2;
  TOctets lCoupe{1 | 4};
  AjouterLE16(lCoupe, static_cast<uint32_t>(lMoitie));
  lCoupe.insert(lCoupe.end(), lTrame.begin(), lTrame.begin() + static_cast<std::ptrdiff_t>(lMoitie));
  lCoupe.push_back(1 | 4);
  AjouterLE16(lCoupe, static_cast<uint32_t>(lTrame.size() - lMoitie));
  lCoupe.insert(lCoupe.end(), lTrame.begin() + static_cast<std::ptrdiff_t>(lMoitie), lTrame.end());
  aEcrire("amont_trame_coupee", lCoupe);
}

}  // namespace relay_lien_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(relay_lien_fuzz_detail::Semer);
  relay_lien_fuzz_detail::Banc();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  relay_lien_fuzz_detail::Banc()->Executer(aDonnees, aTaille);
  return 0;
}

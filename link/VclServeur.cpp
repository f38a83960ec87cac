/*
 * Runs the server end of the UDP and TCP links: it ties both to one black list, registers the
 * message handlers, decides logins and counts connections. The relay subclass decides no login
 * itself: it translates the local ident into the one given by the main server, sends the request
 * up through its partner, then applies the reply to the local connection and passes it down.
 * Several communication calls act on a current connection chosen by TrouverIdent or
 * TrouverIdentServeur, so that lookup must come before a change or a close.
 */
#include "link/VclServeur.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "link/PartenaireRelais.h"
#include "link/ProfilServeur.h"
#include "link/TypesMessages.h"
#include "link/Utilisateurs.h"

namespace VclServeur_detail {
// Reads four little-endian bytes as a signed value, so FF FF FF FF gives -1. The caller must have
// checked that four bytes are there.
int32_t LireEntierS(const uint8_t* p) { return static_cast<int32_t>(LireUInt32LE(p)); }
}  // namespace VclServeur_detail

using namespace VclServeur_detail;

TKoServeur::TKoServeur() {
  genreApplication = GP_Serveur;
  ListeNoire.DefinirEvenement(EvenementConnexion, 0, 0, 25, 1);
  ListeNoire.DefinirEvenement(EvenementIdentification, 0, 0, 100, 1);
  ListeNoire.DefinirEvenement(EvenementAuthentification, 0, 25, 330, 1);
  ListeNoire.DefinirEvenement(EvenementEchangeDonnees, 0, 0, 500, 1);
  SetCommunicationUdp(std::make_unique<TCommunicationUdpServeur>());
  SetCommunicationTcp(std::make_unique<TCommunicationTcpServeur>());
  // Both communications point to the same ListeNoire and so share its state; it must stay alive as
  // long as they use it.
  GetCommunicationUdp()->listeNoire = &ListeNoire;
  GetCommunicationTcp()->listeNoire = &ListeNoire;
  // A black-listing's line tells the other connections from the address still logging in.
  ListeNoire.LoginsEnCours = [this](uint32_t aAdresse) {
    // The address comes in host order and is compared in network order, hence htonl. If
    // CompterAvantLogin gives 3 and the current connection is direct, not set aside, not logged in
    // and from the same address, the answer is 2. The final max keeps it from going below zero.
    TCommunicationTcpServeur* tcp = GetCommunicationTcp();
    if (!tcp) return 0;
    sockaddr_in a{};
    a.sin_addr.s_addr = htonl(aAdresse);
    int n = tcp->CompterAvantLogin(&a);
    const TypeConnexion* c = tcp->ConnexionCourante();
    if (c && c->directe && !c->ecartee && c->statut > AutoriseConsult &&
        c->adresseDistante.sin_addr.s_addr == a.sin_addr.s_addr)
      --n;
    return std::max(n, 0);
  };
  InitialiserPorts();
}

TKoServeur::~TKoServeur() {
  PortUdpCharge.clear();
  PortTcpCharge.clear();
}

// Remembers the ports as they stand after loading, so that InitialiserPorts can return to them.
// Until then the saved texts are empty, which is why the constructor's call sets both ports to
// "0".
void TKoServeur::Loaded() {
  PortUdpCharge = GetPortUdpLocal();
  PortTcpCharge = GetPortTcpLocal();
}

void TKoServeur::InitialiserPorts() {
  Options = 0;
  SetPortUdpLocal(PortUdpCharge.empty() ? "0" : PortUdpCharge);
  SetPortTcpLocal(PortTcpCharge.empty() ? "0" : PortTcpCharge);
}

void TKoServeur::SetNomBase(const std::string& aNom) {
  NomBase = aNom;
  if (OnNomBaseChange) OnNomBaseChange(this);
}

// The base class attaches first, then the server adds its own hooks. Each hook looks up the
// server's callback when the event arrives, so a callback can be assigned or removed after
// attachment.
void TKoServeur::AttacherCommunicationUdp() {
  TKoClientServeur::AttacherCommunicationUdp();
  TCommunicationUdpServeur* u = GetCommunicationUdp();
  u->RemplirHostServeur = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostServeur& h) {
    RemplirHostServeur(s, i, h);
  };
  u->SurChangementClientsPresents = [this] {
    if (SurChangementClientsPresents) SurChangementClientsPresents(this);
  };
}

void TKoServeur::AttacherCommunicationTcp() {
  TKoClientServeur::AttacherCommunicationTcp();
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  t->RemplirHostServeur = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostServeur& h) {
    RemplirHostServeur(s, i, h);
  };
  t->SurReceptionHostClient = [this](TCommunicationIp*, int32_t i, const TypeEnvoiHostClient& h) {
    return ReceptionHostClient(i, h);
  };
  // With no callback assigned each request is allowed; a callback is needed only to refuse some.
  t->SurTraitementRequeteAutorise = [this](int32_t i, uint32_t r) {
    return !SurTraitementRequeteAutorise || SurTraitementRequeteAutorise(i, r);
  };
  t->SurInfoClientConnecte = [this](int32_t i, const std::string& s) { InfoClientRecue(i, s); };
  t->SurChangementClientsConnectes = [this](int32_t p) { ClientsConnectesChanges(p); };
  // Turns a member function taking ident, body and size into the form the registry expects. The
  // call goes through this, so a virtual member still reaches the override of a derived class.
  auto h = [this](auto f) {
    return [this, f](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t n) {
      return (this->*f)(m.identConnexion, d, n);
    };
  };
  Enregistrer(ER_SRV, CM_DEMANDER_IDENTIFICATION, h(&TKoServeur::TraiterDemandeIdentification));
  Enregistrer(ER_SRV, CM_DEMANDER_AUTHENTIFICATION, h(&TKoServeur::TraiterDemandeAuthentification));
  Enregistrer(ER_SRV, CM_DEMANDER_LOGIN, h(&TKoServeur::TraiterDemandeLogin));
  Enregistrer(ER_SRV, CM_ANNULER_LOGIN,
              [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
                return TraiterAnnulerLogin(m.identConnexion);
              });
  Enregistrer(ER_SRV, CM_DEMANDER_PROFILS_SRV,
              [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
                // A connection that is gone or of a higher client kind gets no answer, yet the
                // handler returns true as for a served request.
                PConnexion c = GetCommunicationTcp()->Connexion(m.identConnexion);
                if (c && c->genreClient <= GP_ServiceWeb) EnvoyerProfilsServeurs({m.identConnexion, 2});
                return true;
              });
  Enregistrer(ER_SRV, CM_DEMANDER_INFOS_UTILISATEURS,
              [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
                PConnexion c = GetCommunicationTcp()->Connexion(m.identConnexion);
                // Unlike the profile list, this needs a finished login: a status above
                // AutoriseConsult means not logged in. The second argument sent is true when the
                // client may not receive password codes.
                if (!c || c->statut > AutoriseConsult || c->genreClient > GP_ServiceWeb) return true;
                EnvoyerInfosUtilisateurs({m.identConnexion, 2}, !AvecMotsDePasse(*c));
                return true;
              });
  // These codes share one handler, which is given the code as well so that it can tell them apart.
  for (uint32_t code : {CM_CREER_UTILISATEUR, CM_MODIFIER_UTILISATEUR, CM_SUPPRIMER_UTILISATEUR, CM_CREER_PROFIL_UTIL,
                        CM_MODIFIER_PROFIL_UTIL, CM_SUPPRIMER_PROFIL_UTIL, CM_CREER_PROFIL_SRV, CM_MODIFIER_PROFIL_SRV,
                        CM_SUPPRIMER_PROFIL_SRV, CM_CREER_AFFECTATION_UTIL, CM_MODIFIER_AFFECTATION_UTIL,
                        CM_SUPPRIMER_AFFECTATION_UTIL})
    Enregistrer(ER_SRV, code,
                [this](const sockaddr_in&, const AdresseMessage& m, uint32_t c, const uint8_t* d, uint32_t n) {
                  return TraiterAdministration(m.identConnexion, c, d, n);
                });
  for (uint32_t code : {CM_DEMANDER_MODE_EXCLUSIF, CM_QUITTER_MODE_EXCLUSIF})
    Enregistrer(ER_SRV, code,
                [this](const sockaddr_in&, const AdresseMessage& m, uint32_t c, const uint8_t* d, uint32_t n) {
                  return TraiterDemandeExclusive(m.identConnexion, c, d, n);
                });
}

// Decides whether password codes go out with the user list. A client qualifies by being
// administrator for its own profile, a relay or web server by its address alone, whichever user it
// logged in with. Other kinds, and clients while there is no user table, get false.
bool TKoServeur::AvecMotsDePasse(const TypeConnexion& aConnexion) {
  std::string adresse = TexteAdresse(aConnexion.adresseDistante);
  switch (aConnexion.genreClient) {
    case GP_Client: {
      if (!TableUtilisateurs) return false;
      // The administrator check can move the table's current record, so the position is saved and
      // put back for whoever was using the table.
      int pos = TableUtilisateurs->Position();
      bool admin = EstCodeAdministrateurPourProfil(aConnexion.codeUtilisateur.Vue(), aConnexion.identProfil);
      TableUtilisateurs->Restaurer(pos);
      return admin;
    }
    // Password codes are reversible: they go only to relays and web servers
    // whose address lies in a range configured for their kind.
    case GP_Relais:
      return ListeNoire.DansPlage(adresse, LA_Relais);
    case GP_ServeurHttp:
    case GP_ServiceWeb:
      return ListeNoire.DansPlage(adresse, LA_EditionWeb);
    default:
      return false;
  }
}

// A plain server tells the client its ident at once. A relay does not do so here: it sends the
// ident from ConnexionServeur when the upstream side is deferred, otherwise from
// RelayerIdentConnexion.
void TKoServeur::CommunicationPrete(int32_t aIdent) {
  if (ModeRelais == 0) GetCommunicationTcp()->EnvoyerIdentConnexion(aIdent, 0, aIdent);
  TKoClientServeur::CommunicationPrete(aIdent);
}

// More than a test: a successful lookup also makes the connection current, which DeconnecterClient
// relies on to close the right one.
bool TKoServeur::ConnexionExiste(int32_t aIdent) { return GetCommunicationTcp()->TrouverIdent(aIdent); }

bool TKoServeur::ConnexionParIdentServeur(int32_t aIdentServeur) {
  return GetCommunicationTcp()->TrouverIdentServeur(aIdentServeur);
}

void TKoServeur::ConnexionModifiee() { GetCommunicationTcp()->ModifierConnexionCourante(); }

// The body is two bytes, status then result, the same layout that RelayerReponseLogin passes down
// from the main server.
void TKoServeur::EnvoyerReponseLogin(int32_t aIdent, uint8_t aStatut, uint8_t aResultat) {
  uint8_t corps[2] = {aStatut, aResultat};
  GetCommunicationTcp()->EnvoyerMessage({aIdent, 2}, CM_REPONDRE_LOGIN, corps, 2);
}

void TKoServeur::EnvoyerDebutRequete() { GetCommunicationTcp()->SignalerDebutRequete(); }
void TKoServeur::EnvoyerFinRequete() { GetCommunicationTcp()->SignalerFinRequete(); }

// Stops what is running, then starts only the links that are wanted, UDP before TCP. If TCP fails
// to start, UDP is stopped again so that the server is not left with half its links. An exception
// becomes false after a stop; when neither link is wanted, the result is true with nothing
// started.
bool TKoServeur::Redemarrer() {
  if (GetTcpActif()) Desactiver(MDA_Aucun, CommunicationTcp, true);
  if (GetUdpActif()) Desactiver(MDA_Aucun, CommunicationUdp, true);
  try {
    if (UdpVoulu && !Activer(CommunicationUdp)) return false;
    if (TcpVoulu && !Activer(CommunicationTcp)) {
      Desactiver(MDA_Aucun, CommunicationUdp, true);
      return false;
    }
  } catch (const std::exception&) {
    Desactiver(MDA_Aucun, 0, true);
    return false;
  }
  return true;
}

// Counts logged-in connections only, after resetting the result, so without a TCP side the
// counters keep their initial values. Clients count when they are on this server's own profile,
// servers when their profile is found in the table, web servers and relays in each case.
void TKoServeur::CompterConnexions(TCompteConnexions& aCompte) const {
  aCompte = {};
  const TCommunicationTcpServeur* lTcp = GetCommunicationTcp();
  if (!lTcp) return;
  TTableProfilsServeurs* lProfils = TableProfilsServeurs();
  for (const auto& [lIdent, c] : lTcp->Connexions()) {
    if (!c || c->statut > AutoriseConsult) continue;
    switch (c->genreClient) {
      case GP_Client: {
        if (c->identProfil != IdentProfilServeur) break;
        const std::string lCode(c->codeUtilisateur.Vue());
        // A status below AutoriseConsult counts as modification. The conditional expressions that
        // follow yield the counter itself, so the increment lands in the chosen field: an INV
        // client that consults raises ConsultInvite.
        const bool lConsult = c->statut == AutoriseConsult;
        if (lCode == "SPR")
          ++(lConsult ? aCompte.ConsultSpr : aCompte.ModifSpr);
        else if (lCode == "INV")
          ++(lConsult ? aCompte.ConsultInvite : aCompte.ModifInvite);
        else
          ++(lConsult ? aCompte.ConsultUtilisateurs : aCompte.ModifUtilisateurs);
        break;
      }
      case GP_ServeurHttp:
      case GP_ServiceWeb:
        ++aCompte.ServeursWeb;
        break;
      case GP_Relais:
        ++aCompte.Relais;
        break;
      case GP_Serveur:
        if (lProfils) {
          // The lookup moves the table's current record: put it back.
          const int32_t lPosition = lProfils->PositionCourante();
          if (lProfils->ChercherParIdent(c->identProfil)) ++aCompte.Serveurs;
          lProfils->DefinirPositionCourante(lPosition);
        }
        break;
      default:
        break;
    }
  }
}

void TKoServeur::DeconnecterClient(int32_t aIdent, TypeModeDeconnexionApplicatif aCause) {
  if (ConnexionExiste(aIdent)) GetCommunicationTcp()->FermerConnexionCourante(aCause, 0);
}

// A connection with restricted streams may receive only StreamInfosUtilisateur. An unknown
// connection receives none. Deciding or cancelling a login lifts the restriction.
bool TKoServeur::PeutEnvoyerStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) {
  PConnexion c = GetCommunicationTcp()->Connexion(aAdresse.identConnexion);
  return c && (aGenre == StreamInfosUtilisateur || !c->streamsRestreints);
}

void TKoServeur::TraiterRequete(int32_t aIdentConnexion, uint32_t aRequete, uint32_t aValeur, const uint8_t* aParametre,
                                uint32_t aTaille) {
  // While the request runs, the current user is the one of the asking connection; the former user
  // is put back afterwards, so a nested request does not change its caller's user. With an unknown
  // ident the user already set stays in place.
  TypeCodeUtilisateur sauve = CodeUtilisateurCourant;
  if (PConnexion c = GetCommunicationTcp()->Connexion(aIdentConnexion))
    CodeUtilisateurCourant = c->codeUtilisateur.Texte();
  // A relay's answer comes later from upstream: its notices wait to leave with it.
  const bool retenir = ModeRelais == 2 && PartenaireTcpActif();
  GetCommunicationTcp()->SignalerDebutRequete(retenir);
  TKoClientServeur::TraiterRequete(aIdentConnexion, aRequete, aValeur, aParametre, aTaille);
  // The flag was computed once, before the request, so that start and end agree even if the
  // partner's state changes in between.
  GetCommunicationTcp()->SignalerFinRequete(retenir);
  CodeUtilisateurCourant = sauve;
}

// Zero stands for no upstream ident, either because the connection is unknown or because the main
// server has not given one yet. The relay handlers send nothing up for zero.
int32_t TKoServeur::TraduireIdentConnexion(int32_t aIdent) {
  PConnexion c = GetCommunicationTcp()->Connexion(aIdent);
  return c ? c->identConnexionServeur : 0;
}

// The callback may replace the listening port, but the profile is written after it and so is
// always the server's own.
void TKoServeur::RemplirHostServeur(TCommunicationIp*, int32_t aIdent, TypeEnvoiHostServeur& aHost) {
  aHost.port = GetCommunicationTcp()->PortEcoute();
  if (RemplirHost) RemplirHost(this, aIdent, aHost);
  aHost.identProfil = IdentProfilServeur;
}

void TKoServeur::ClientsConnectesChanges(int32_t aIdentProfilServeur) {
  if (SurChangementClientsConnectes) SurChangementClientsConnectes(this, aIdentProfilServeur);
}

bool TKoServeur::ReceptionHostClient(int32_t aIdent, const TypeEnvoiHostClient& aHost) {
  return !SurReceptionHostClient || SurReceptionHostClient(this, aIdent, aHost);
}

// The plain server accepts this request and the next without acting on them; the relay overrides
// both to send them up.
bool TKoServeur::TraiterDemandeIdentification(int32_t, const uint8_t*, uint32_t) { return true; }
bool TKoServeur::TraiterDemandeAuthentification(int32_t, const uint8_t*, uint32_t) { return true; }

// The body must be exactly 8 bytes: the profile in bytes 0 to 3 and the request in byte 4. Another
// size, or an unknown connection, is dropped without a reply; the rest is answered with a status
// and a result.
bool TKoServeur::TraiterDemandeLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c || aTaille != 8) return true;
  int32_t profil = LireEntierS(aDonnees);
  uint8_t s = aDonnees[4];
  // Start values for both outcomes: a refusal only sets the result and leaves NonAutorise, a grant
  // only sets the status and leaves LoginOk.
  uint8_t etat = NonAutorise;
  uint8_t resultat = LoginOk;
  auto decider = [&]() {
    if (s < DemandeModif) {
      resultat = UtilisateurDejaLogue;
      return;
    }
    bool invite = c->codeUtilisateur == std::string_view("INV");
    // The INV user may only make a guest request. Anything else is reported as a wrong password,
    // and it is notified to the black list only for a direct connection, one that is its own
    // parent.
    if (invite && s != DemandeInvite) {
      resultat = MotDePasseIncorrect;
      if (c->identConnexion == c->identParent)
        ListeNoire.SignalerSuspect(EvenementIdentification, TexteAdresse(c->adresseDistante), true, "");
      return;
    }
    // These requests are returned as the status without consulting a table. A guest request
    // continues below only when the user is INV.
    if (s == NonAutorise || s == DemandeAdmin || (s == DemandeInvite && !invite)) {
      etat = s;
      return;
    }
    // At this point a guest request means the user code is INV, which does not tell one server or
    // relay from another. For those the login name is looked up instead; the others use their user
    // code.
    std::string cle =
        (s == DemandeInvite && c->genreClient != GP_Client) ? c->nomLogin.Texte() : c->codeUtilisateur.Texte();
    if (!ChercherUtilisateurParCode(cle)) {
      resultat = LoginInconnu;
      return;
    }
    const TypeEnregistrementUtilisateur& u = TableUtilisateurs->Courant();
    uint8_t genreGroupe = 3;
    if (s == DemandeInvite && c->genreClient != GP_Client) {
      // A server, relay or web server asking as guest has no group to find; its user record must
      // carry Indicateur instead. Other requests need a group of the user for the asked profile,
      // and that group's kind decides the rights below.
      if (!u.Indicateur) {
        resultat = GroupeInconnu;
        return;
      }
    } else {
      if (!TrouverGroupeUtilisateur(u.Ident, profil)) {
        resultat = GroupeInconnu;
        return;
      }
      genreGroupe = TableGroupesUtilisateurs->Courant().Genre;
    }
    uint8_t demande = s;
    // A modification request is lowered to what the group allows. For a user other than SPR, kind
    // 0 or 1 gives AutoriseModif, kind 2 becomes a restricted request and gives
    // AutoriseModifRestreinte, kind 3 becomes a consultation and gives AutoriseConsult; kind 4
    // also becomes a consultation but is refused there.
    if (demande == DemandeModif) {
      if (u.Code == std::string_view("SPR") || genreGroupe <= 1) {
        etat = AutoriseModif;
        return;
      }
      demande = genreGroupe == 2 ? DemandeModifRestreinte : DemandeConsult;
    }
    if (demande == DemandeModifRestreinte) {
      if (genreGroupe == 2)
        etat = AutoriseModifRestreinte;
      else
        resultat = ConnexionRefusee;
      return;
    }
    // A user of group kind 2 who asks for consultation directly is refused: the lowering above
    // leads that kind to the restricted request only.
    if (demande == DemandeConsult) {
      if (genreGroupe == 0 || genreGroupe == 1 || genreGroupe == 3)
        etat = AutoriseConsult;
      else
        resultat = ConnexionRefusee;
      return;
    }
    if (demande == DemandeInvite) {
      // A pointer to the callback is kept, so that a client kind without one and a callback left
      // unassigned both end in the refusal below.
      const TOnVerifierAccesInvite* evenement = nullptr;
      switch (c->genreClient) {
        case GP_Serveur:
          evenement = &SurVerifierAccesServeur;
          break;
        case GP_Client:
          evenement = &SurVerifierAccesEtendu;
          break;
        case GP_ServeurHttp:
        case GP_ServiceWeb:
          evenement = &SurVerifierAccesServeurHttp;
          break;
        case GP_Relais:
          evenement = &SurVerifierAccesRelais;
          break;
      }
      uint8_t r = ConnexionRefusee;
      // A guest is granted only by an assigned decision that says yes.
      if (evenement && *evenement && (*evenement)(static_cast<uint32_t>(c->identProfil), r)) {
        etat = AutoriseModif;
      } else {
        // When the callback says no but leaves LoginOk as its reason, ConnexionRefusee is sent
        // instead, so that a refusal does not read as success.
        resultat = r == LoginOk ? uint8_t(ConnexionRefusee) : r;
      }
    }
  };
  decider();
  // The status and user code are settled before the reply leaves. TrouverIdent is repeated because
  // ConnexionModifiee works on the current connection, which the decision and its callbacks may
  // have changed.
  t->DefinirStatut(*c, static_cast<TypeStatutConnection>(etat));
  c->streamsRestreints = false;
  if (etat > AutoriseConsult) c->codeUtilisateur = "";
  t->TrouverIdent(aIdent);
  ConnexionModifiee();
  EnvoyerReponseLogin(aIdent, etat, resultat);
  return true;
}

// Takes the connection back to its state before login: names, passwords and status are cleared,
// and both ciphers return to their initial value together, so the two directions stay alike. The
// client gets no reply from here.
bool TKoServeur::TraiterAnnulerLogin(int32_t aIdent) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c) return true;
  c->codeUtilisateur = "";
  c->nomLogin = "";
  c->motDePasse1->SetTexte("");
  c->motDePasse2->SetTexte("");
  t->DefinirStatut(*c, NonAutorise);
  c->streamsRestreints = false;
  c->chiffrementEnvoi = {};
  c->chiffrementReception = {};
  t->TrouverIdent(aIdent);
  ConnexionModifiee();
  return true;
}

// ---------------------------------------------------------------------------
// TKoServeurRelais

TKoServeurRelais::TKoServeurRelais() {
  // This mode makes CommunicationPrete keep the ident back and lets TraiterRequete hold its
  // notices until the upstream answer.
  ModeRelais = 2;
  SetGenreApplication(GP_Relais);
  GetCommunicationTcp()->SurSousConnexionDemandee = [this](int32_t aIdent) { return SousConnexionDemandee(aIdent); };
  GetCommunicationTcp()->DemanderAmontDiffere = [this](int32_t aIdent) {
    TRelaisAmont* c = AmontActif();
    if (!c) return false;
    // The time is noted before asking, because AssocierIdentServeur erases the entry when the
    // answer comes. Noted afterwards, it could outlive an answer that came at once.
    GetCommunicationTcp()->sousConnexionsDemandees[aIdent] = GetCommunicationTcp()->MaintenantMs();
    c->DemanderSousConnexion(aIdent);
    return true;
  };
  GetCommunicationTcp()->LectureRetenueAmont = [this](int32_t aIdent) {
    // Uses the partner even when its link is not active, unlike the sends, which go through
    // AmontActif.
    const TRelaisAmont* c = ClientRelais();
    return c && c->LectureRetenue(aIdent);
  };
}

// Null when there is no partner or when the partner is not an upstream half, so callers must test
// the result.
TRelaisAmont* TKoServeurRelais::ClientRelais() const { return dynamic_cast<TRelaisAmont*>(Partenaire); }

TRelaisAmont* TKoServeurRelais::AmontActif() const {
  TRelaisAmont* c = ClientRelais();
  return c && c->AmontActif() ? c : nullptr;
}

// A connection with a deferred upstream side gets its ident now and its sub-connection is asked
// for later, through DemanderAmontDiffere. The others ask now if the upstream link is active. The
// base class is told in both cases.
void TKoServeurRelais::ConnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (PConnexion l = t->Connexion(aIdentConnexion); l && l->amontDiffere != TAmontDiffere::Non) {
    // Told its ident now so that it speaks; its sub-connection is asked once it has.
    t->EnvoyerIdentConnexion(aIdentConnexion, 0, aIdentConnexion);
  } else if (TRelaisAmont* c = AmontActif()) {
    GetCommunicationTcp()->sousConnexionsDemandees[aIdentConnexion] = GetCommunicationTcp()->MaintenantMs();
    c->DemanderSousConnexion(aIdentConnexion);
  }
  TKoServeur::ConnexionServeur(aIdentConnexion, aIdentConnexionServeur);
}

bool TKoServeurRelais::SousConnexionDemandee(int32_t aIdent) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  // Refused when the sub-connection or the connection that carries it is no longer known.
  if (!c || !t->Connexion(c->identParent)) return false;
  // Until the main server knows it, nothing said for it could go up. Without an answer (or
  // without a link above) the record goes after the delay.
  t->sousConnexionsDemandees[aIdent] = t->MaintenantMs();
  if (TRelaisAmont* a = AmontActif()) a->DemanderSousConnexion(aIdent);
  return true;
}

void TKoServeurRelais::DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause,
                                                  TDateTime aParam) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (PConnexion c = t->Connexion(aIdentConnexion)) {
    // A connection that is its own parent owns the link, so the link is closed; it must be made
    // current first. A sub-connection shares its parent's link, so only its own record is removed.
    if (c->identConnexion == c->identParent) {
      t->TrouverIdent(aIdentConnexion);
      t->FermerConnexionCourante(MDA_Aucun, 0);
    } else {
      t->SupprimerSousConnexion(aIdentConnexion);
    }
  }
  TKoServeur::DeconnexionApplicatifRecue(aIdentConnexion, aCause, aParam);
}

// Not a plain test: before login each accepted call uses up one unit of a limit, so call it once
// per message and after the other conditions, as the handlers do. Otherwise messages that are not
// sent would count. Messages awaiting a reply have their own counter, which ReponseAmontRecue
// lowers; after login nothing is counted.
bool TKoServeurRelais::TransmissionAvantLogin(int32_t aIdent, bool aAvecReponse) {
  PConnexion c = GetCommunicationTcp()->Connexion(aIdent);
  if (!c) return false;
  if (c->statut <= AutoriseConsult) return true;
  // Before login a handshake goes up one step at a time: what would pile up
  // upstream is dropped here.
  if (aAvecReponse) {
    if (c->enVolAmont >= EnVolAmontAvantLogin) return false;
    ++c->enVolAmont;
  } else {
    if (c->sansReponseAmont >= SansReponseAmontAvantLogin) return false;
    ++c->sansReponseAmont;
  }
  return true;
}

void TKoServeurRelais::ReponseAmontRecue(TypeConnexion& aConnexion) {
  // Requests sent after login are not counted but their replies still arrive here, so the counter
  // may already be zero and must not go below it.
  if (aConnexion.enVolAmont > 0) --aConnexion.enVolAmont;
}

bool TKoServeurRelais::ReceptionHostClient(int32_t aIdent, const TypeEnvoiHostClient& aHost) {
  int32_t u = TraduireIdentConnexion(aIdent);
  if (TRelaisAmont* c = AmontActif(); c && u != 0 && TransmissionAvantLogin(aIdent, false))
    c->TransmettreHostClient(u, aHost);
  return TKoServeur::ReceptionHostClient(aIdent, aHost);
}

void TKoServeurRelais::InfoClientRecue(int32_t aIdent, const std::string& aInfo) {
  int32_t u = TraduireIdentConnexion(aIdent);
  if (TRelaisAmont* c = AmontActif(); c && u != 0 && TransmissionAvantLogin(aIdent, false))
    c->TransmettreInfoClient(u, aInfo);
}

// The request goes up unchanged and its reply comes back through RelayerReponseIdentification.
// Without an upstream link or ident, or over the limit, it is dropped and the handler still
// returns true.
bool TKoServeurRelais::TraiterDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  int32_t u = TraduireIdentConnexion(aIdent);
  if (TRelaisAmont* c = AmontActif(); c && u != 0 && TransmissionAvantLogin(aIdent, true))
    c->TransmettreIdentification(u, aDonnees, aTaille);
  return true;
}

bool TKoServeurRelais::TraiterDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  int32_t u = TraduireIdentConnexion(aIdent);
  if (TRelaisAmont* c = AmontActif(); c && u != 0 && TransmissionAvantLogin(aIdent, true))
    c->TransmettreAuthentification(u, aDonnees, aTaille);
  return true;
}

bool TKoServeurRelais::TraiterDemandeLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  int32_t u = TraduireIdentConnexion(aIdent);
  // Only bytes 4 to 7 of the client's body go up. The profile in bytes 0 to 3 is replaced by the
  // relay's own, which RelayerReponseLogin then writes into the connection.
  if (TRelaisAmont* c = AmontActif(); c && u != 0 && aTaille == 8 && TransmissionAvantLogin(aIdent, true))
    c->TransmettreDemandeLogin(u, IdentProfilServeur, LireEntierS(aDonnees + 4));
  return true;
}

bool TKoServeurRelais::TraiterAnnulerLogin(int32_t aIdent) {
  // Decided before the base call, which resets the status to NonAutorise. Asked afterwards, the
  // cancellation of a logged-in client would be judged on the new status and not on the one it
  // had.
  const bool transmettre = TransmissionAvantLogin(aIdent, false);
  TKoServeur::TraiterAnnulerLogin(aIdent);
  int32_t u = TraduireIdentConnexion(aIdent);
  if (TRelaisAmont* c = AmontActif(); c && u != 0 && transmettre) c->TransmettreAnnulationLogin(u);
  return true;
}

bool TKoServeurRelais::TraiterAdministration(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees,
                                             uint32_t aTaille) {
  if (!GetCommunicationTcp()->Connexion(aIdent)) return true;
  if (aCode == CM_MODIFIER_UTILISATEUR) {
    // Only a well-formed user goes up (deserialised, then serialised again).
    TypeEnregistrementUtilisateur u;
    if (!DeserialiserUtilisateurCrypte(aDonnees, aTaille, u)) return true;
    std::vector<uint8_t> corps = SerialiserUtilisateurCrypte(u);
    Relayer(aIdent, aCode, corps.data(), static_cast<uint32_t>(corps.size()));
    return true;
  }
  // A profile change gets the same round trip as a user change, and a body that cannot be read is
  // dropped. The remaining administration codes go up exactly as received.
  if (aCode == CM_MODIFIER_PROFIL_UTIL) {
    TypeEnregistrementGroupeUtilisateurs g;
    if (!DeserialiserGroupeCrypte(aDonnees, aTaille, g)) return true;
    std::vector<uint8_t> corps = SerialiserGroupeCrypte(g);
    Relayer(aIdent, aCode, corps.data(), static_cast<uint32_t>(corps.size()));
    return true;
  }
  Relayer(aIdent, aCode, aDonnees, aTaille);
  return true;
}

// Nothing changes locally on the request itself; exclusive mode takes effect through
// AppliquerModeExclusif and its lock through AppliquerVerrouModeExclusif.
bool TKoServeurRelais::TraiterDemandeExclusive(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees,
                                               uint32_t aTaille) {
  Relayer(aIdent, aCode, aDonnees, aTaille);
  return true;
}

// ---------------------------------------------------------------------------
// TKoServeurRelais as the upstream half sees it

bool TKoServeurRelais::AvalActif() const { return GetTcpActif(); }

void TKoServeurRelais::ArreterAval(bool aForcer) { Desactiver(MDA_ArretFonctionServeur, 0, aForcer); }

// The reverse of TraduireIdentConnexion, with zero when no local connection has that upstream
// ident. A successful call also changes the current connection.
int32_t TKoServeurRelais::IdentLocal(int32_t aIdentServeur) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (!t->TrouverIdentServeur(aIdentServeur)) return 0;
  return t->ConnexionCourante()->identConnexion;
}

// Records the main server's answer to a sub-connection request. If local ident 7 is given 42,
// TraduireIdentConnexion(7) then returns 42 and IdentLocal(42) returns 7. The waiting entry goes
// first, whatever the outcome. A direct connection answered with zero is kept without an upstream
// ident, and AmontDonne is not called for it.
void TKoServeurRelais::AssocierIdentServeur(int32_t aIdentLocal, int32_t aIdentServeur) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  t->sousConnexionsDemandees.erase(aIdentLocal);
  if (!t->TrouverIdent(aIdentLocal) || t->ConnexionCourante()->ecartee) {
    // The client went (or is going) before the main server gave its sub-connection: given back at once.
    ConnexionRetiree(aIdentServeur);
    return;
  }
  TypeConnexion* c = t->ConnexionCourante();
  if (aIdentServeur == 0 && c->identParent != c->identConnexion) {
    // Refused above: the sub-connection cannot be used.
    t->SupprimerSousConnexion(aIdentLocal);
    return;
  }
  c->identConnexionServeur = aIdentServeur;
  t->ModifierConnexionCourante();
  if (aIdentServeur != 0) t->AmontDonne(aIdentLocal);
}

void TKoServeurRelais::ProfilServeurRecu(int32_t aIdentProfil) { DefinirIdentProfilServeur(aIdentProfil); }

void TKoServeurRelais::RelayerReponseIdentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (!t->TrouverIdentServeur(aIdentServeur)) return;
  PConnexion c = t->Connexion(t->ConnexionCourante()->identConnexion);
  ReponseAmontRecue(*c);
  // The status is byte 36, so the body needs at least 37 bytes. A shorter one counts as 0xFF, a
  // failure: no user code is recorded and the black list is told of a failed identification.
  uint8_t statut = aTaille > 36 ? aDonnees[36] : 0xFF;
  if (statut == 0) {
    c->codeUtilisateur.Lire(aDonnees);
    t->ModifierConnexionCourante();
  }
  ListeNoire.SignalerSuspect(EvenementIdentification, TexteAdresse(c->adresseDistante), statut != 0, "");
  bool sousConnexion = c->identConnexion != c->identParent;
  t->RepondreIdentification(c->identConnexion, sousConnexion, aDonnees, aTaille);
}

void TKoServeurRelais::RelayerReponseAuthentification(int32_t aIdentServeur, const uint8_t* aDonnees,
                                                      uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (!t->TrouverIdentServeur(aIdentServeur)) return;
  PConnexion c = t->Connexion(t->ConnexionCourante()->identConnexion);
  ReponseAmontRecue(*c);
  // Zero means success and 3 is passed down without installing a cipher. Any other status ends
  // here once the black list has been told.
  uint8_t statut = aDonnees[0];
  ListeNoire.SignalerSuspect(EvenementAuthentification, TexteAdresse(c->adresseDistante), statut != 0, "");
  bool sousConnexion = c->identConnexion != c->identParent;
  if (statut == 0) {
    // On success the key is the 16 bytes at offsets 33 to 48 of the body.
    std::string cle(reinterpret_cast<const char*>(aDonnees + 33), 16);
    // Sent plain, and only then the client's frames are enciphered with its key.
    t->RepondreAuthentification(c->identConnexion, aDonnees, sousConnexion, aTaille);
    TypeChiffrementConnexion d;
    d.mode = 2;
    d.cle = cle;
    d.Chiffreur();  // one keyed cipher for both directions
    c->chiffrementEnvoi = d;
    c->chiffrementReception = d;
    t->TrouverIdent(c->identConnexion);
    t->ModifierConnexionCourante();
  } else if (statut == 3) {
    t->RepondreAuthentification(c->identConnexion, aDonnees, false, aTaille);
  }
}

void TKoServeurRelais::RelayerReponseLogin(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (aTaille != 2 || !t->TrouverIdentServeur(aIdentServeur)) return;
  TypeConnexion* c = t->ConnexionCourante();
  ReponseAmontRecue(*c);
  t->DefinirStatut(*c, static_cast<TypeStatutConnection>(aDonnees[0]));
  // Logged in upstream under the relay's server profile (the login went up with it).
  c->identProfil = IdentProfilServeur;
  if (c->statut > AutoriseConsult) c->codeUtilisateur = "";
  // The ident is copied before the modification, so the send does not depend on what c points to
  // afterwards.
  int32_t l = c->identConnexion;
  t->ModifierConnexionCourante();
  t->EnvoyerMessage({l, 2}, CM_REPONDRE_LOGIN, aDonnees, 2);
}

void TKoServeurRelais::RelayerDeconnexion(int32_t aIdentLocal, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) {
  GetCommunicationTcp()->EnvoyerDeconnexion({aIdentLocal, 2}, aCause, aParam);
}

// A sub-connection gets the answer to its request, a direct connection its own ident. With a
// deferred upstream side ConnexionServeur has already sent that ident, so it is not sent twice.
void TKoServeurRelais::RelayerIdentConnexion(int32_t aIdentLocal) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdentLocal);
  if (c && c->identParent != c->identConnexion)
    t->RepondreSousConnexion(aIdentLocal);
  else if (!c || c->amontDiffere == TAmontDiffere::Non)  // else told at once
    t->EnvoyerIdentConnexion(aIdentLocal, 0, aIdentLocal);
}

void TKoServeurRelais::RelayerHostServeur(int32_t aIdentLocal, const TypeEnvoiHostServeur& aHost) {
  GetCommunicationTcp()->TransmettreHostServeur({aIdentLocal, 2}, aHost);
}

void TKoServeurRelais::RelayerReponseOrdreUtilisateur(int32_t aIdentLocal, uint8_t aResultat, int32_t aValeur) {
  GetCommunicationTcp()->RepondreOrdreUtilisateur(aIdentLocal, aResultat, aValeur);
}

void TKoServeurRelais::RelayerDebutRequete() { EnvoyerDebutRequete(); }

void TKoServeurRelais::RelayerFinRequete() { EnvoyerFinRequete(); }

void TKoServeurRelais::RelayerOrdreModification(const uint8_t* aDonnees, uint32_t aTaille) {
  GetCommunicationTcp()->EnvoyerOrdreModification(aDonnees, aTaille);
}

void TKoServeurRelais::RelayerOrdreModificationUtilisateur(const uint8_t* aDonnees, uint32_t aTaille, bool aTous) {
  GetCommunicationTcp()->EnvoyerOrdreModificationUtilisateur(aDonnees, aTaille, aTous);
}

void TKoServeurRelais::AppliquerModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdentLocal, uint8_t aValidation,
                                             TypeActionExclusive aAction, int32_t aIdentDemandeurLocal,
                                             const TypeInfosDemandeur& aInfosDemandeur) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  // The applicant's details are stored before the mode changes, so that they are in place for
  // anything the change sets off.
  t->validationDemandeur = aValidation;
  t->actionDemandeur = aAction;
  t->identDemandeur = aIdentDemandeurLocal;
  t->infosDemandeur = aInfosDemandeur;
  if (aPortee == 0) {
    // The main server's own state holds whatever the relay's connections do.
    t->modeExclusifAmont = aActif;
    t->RecalculerModeExclusif();
  } else {
    // Any other scope concerns the given local connection and is applied directly, without
    // touching the state kept for the main server.
    t->ChangerModeExclusif(aActif, aPortee, aIdentLocal);
  }
}

void TKoServeurRelais::AppliquerVerrouModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdentLocal) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  // Same split as for the mode itself: scope 0 is stored as the main server's lock and the overall
  // lock is worked out again, another scope is applied directly.
  if (aPortee == 0) {
    t->verrouAmont = aActif;
    t->RecalculerVerrou();
  } else {
    t->ChangerVerrouModeExclusif(aActif, aPortee, aIdentLocal);
  }
}

// The message types of the link: every CodeMessage (group << 16 | index), its
// registered name, its inclusive body bounds and which component registers it.
// Components register from this table (PourMessagesDe) so that names and
// bounds stay in one place. "cap" bounds are passed as UINT32_MAX and capped
// to 10 MiB by the registry.
#pragma once

#include <cstdint>
#include <span>

inline constexpr uint32_t CM_DEMANDER_PRESENCE = 0x00000001;
inline constexpr uint32_t CM_SIGNALER_PRESENCE = 0x00000002;
inline constexpr uint32_t CM_DEMANDER_HOST = 0x00000003;
inline constexpr uint32_t CM_ENVOYER_HOST = 0x00000006;
inline constexpr uint32_t CM_DEMANDER_INFOS_UTILISATEURS = 0x00010002;
inline constexpr uint32_t CM_ENVOYER_UTILISATEUR = 0x00010004;
inline constexpr uint32_t CM_FIN_ENVOI_INFOS_UTILISATEURS = 0x00010005;
inline constexpr uint32_t CM_ENVOYER_INFO_CLIENT_CONNECTE = 0x00010006;
inline constexpr uint32_t CM_CREER_UTILISATEUR = 0x00010008;
inline constexpr uint32_t CM_MODIFIER_UTILISATEUR = 0x00010009;
inline constexpr uint32_t CM_SUPPRIMER_UTILISATEUR = 0x00010010;
inline constexpr uint32_t CM_DEMANDER_LOGIN = 0x00040001;
inline constexpr uint32_t CM_ANNULER_LOGIN = 0x00040002;
inline constexpr uint32_t CM_REPONDRE_LOGIN = 0x00040003;
inline constexpr uint32_t CM_DEMANDER_IDENTIFICATION = 0x00040101;
inline constexpr uint32_t CM_REPONDRE_IDENTIFICATION = 0x00040102;
inline constexpr uint32_t CM_DEMANDER_AUTHENTIFICATION = 0x00040103;
inline constexpr uint32_t CM_REPONDRE_AUTHENTIFICATION = 0x00040104;
inline constexpr uint32_t CM_DEMANDER_STREAM = 0x00050001;
inline constexpr uint32_t CM_STREAM_PRET = 0x00050002;
inline constexpr uint32_t CM_STREAM_REFUSE = 0x00050003;
inline constexpr uint32_t CM_DEMANDER_STREAM_SUIVANT = 0x00050004;
inline constexpr uint32_t CM_ENVOYER_STREAM = 0x00050005;
inline constexpr uint32_t CM_STREAM_BIEN_RECU = 0x00050006;
inline constexpr uint32_t CM_DEMANDER_MODE_EXCLUSIF = 0x00060001;
inline constexpr uint32_t CM_REPONDRE_DEM_MODE_EXCLUSIF = 0x00060002;
inline constexpr uint32_t CM_QUITTER_MODE_EXCLUSIF = 0x00060003;
inline constexpr uint32_t CM_REPONDRE_LIB_MODE_EXCLUSIF = 0x00060004;
inline constexpr uint32_t CM_MODE_EXCLUSIF_MODIFIE = 0x00060005;
inline constexpr uint32_t CM_VERROU_MODE_EXCLUSIF_MODIFIE = 0x00060011;
inline constexpr uint32_t CM_ENVOYER_REQUETE = 0x00070001;
inline constexpr uint32_t CM_REPONDRE_REQUETE = 0x00070002;
inline constexpr uint32_t CM_DEBUT_REQUETE = 0x00070010;
inline constexpr uint32_t CM_FIN_REQUETE = 0x00070011;
inline constexpr uint32_t CM_SAUVER_STREAM = 0x00080001;
inline constexpr uint32_t CM_ENVOYER_ORDRE_MODIF = 0x00090001;
inline constexpr uint32_t CM_ENVOYER_ORDRES_MODIFS = 0x00090002;
inline constexpr uint32_t CM_ENVOYER_ORDRE_MODIF_UTIL = 0x00090003;
inline constexpr uint32_t CM_REPONDRE_ORDRE_UTIL = 0x00090004;
inline constexpr uint32_t CM_DECONNEXION = 0x000A0001;
inline constexpr uint32_t CM_ENVOYER_TRAITEMENT_LONG = 0x000C0001;
inline constexpr uint32_t CM_REPONDRE_TRAITEMENT_LONG = 0x000C0002;
inline constexpr uint32_t CM_TRAITEMENT_LONG_MODIFIE = 0x000C0003;
inline constexpr uint32_t CM_DEMANDER_PROFILS_SRV = 0x000D0001;
inline constexpr uint32_t CM_ENVOYER_PROFIL_SRV = 0x000D0002;
inline constexpr uint32_t CM_FIN_ENVOI_PROFILS_SRV = 0x000D0003;
inline constexpr uint32_t CM_CREER_PROFIL_SRV = 0x000D0004;
inline constexpr uint32_t CM_MODIFIER_PROFIL_SRV = 0x000D0005;
inline constexpr uint32_t CM_SUPPRIMER_PROFIL_SRV = 0x000D0006;
inline constexpr uint32_t CM_CREER_PROFIL_UTIL = 0x000E0001;
inline constexpr uint32_t CM_MODIFIER_PROFIL_UTIL = 0x000E0002;
inline constexpr uint32_t CM_SUPPRIMER_PROFIL_UTIL = 0x000E0003;
inline constexpr uint32_t CM_ENVOYER_PROFIL_UTIL = 0x000E0004;
inline constexpr uint32_t CM_ENVOYER_AFFECTATION_UTIL = 0x000F0002;
inline constexpr uint32_t CM_CREER_AFFECTATION_UTIL = 0x000F0004;
inline constexpr uint32_t CM_MODIFIER_AFFECTATION_UTIL = 0x000F0005;
inline constexpr uint32_t CM_SUPPRIMER_AFFECTATION_UTIL = 0x000F0006;
inline constexpr uint32_t CM_DEMANDER_INFOS_VERSION = 0x00100001;  // registered as "CM_DEMANDER_INFOS_VERSION,"
inline constexpr uint32_t CM_ENVOYER_INFOS_VERSION = 0x00100002;
inline constexpr uint32_t CM_DEMANDER_IDENT_CONNEXION = 0x00110001;
inline constexpr uint32_t CM_ENVOYER_IDENT_CONNEXION = 0x00110002;
inline constexpr uint32_t CM_REQUETE_HTTP_VIDE = 0x00120001;
inline constexpr uint32_t CM_REPONSE_HTTP_VIDE = 0x00120002;

// Which component registers a type.
enum TypeEnregistreurMessage : uint8_t {
  ER_IP,    // every TCommunicationIp
  ER_TCP,   // every TCommunicationTcp
  ER_TCPc,  // TCommunicationTcpClient
  ER_TCPs,  // TCommunicationTcpServeur
  ER_UDPc,  // TCommunicationUdpClient
  ER_UDPs,  // TCommunicationUdpServeur
  ER_END,   // TKoClientServeur on its TCP communication
  ER_CLI,   // TKoClient
  ER_SRV,   // TKoServeur
};

struct TDescriptionMessage {
  uint32_t code;
  const char* nom;
  uint32_t tailleMin;
  uint32_t tailleMax;
  TypeEnregistreurMessage par;
};

// Every registration of the system (CM_SIGNALER_PRESENCE appears once per UDP kind).
std::span<const TDescriptionMessage> DescriptionsMessages();
// The registrations made by one kind of component.
template <class F>
void PourMessagesDe(TypeEnregistreurMessage aPar, F&& aFaire) {
  for (const TDescriptionMessage& d : DescriptionsMessages())
    if (d.par == aPar) aFaire(d);
}
// Name of a message code as registered ("" when the link does not know it).
const char* NomMessage(uint32_t aCode);

// Messages a server end serves before the peer has logged in: presence and
// descriptions, identification, authentication and login, disconnection, the
// version, the server profiles the login needs, the HTTP tunnel's empty request.
bool EstMessageAvantLogin(uint32_t aCode);
// Largest body of those, from the bounds above.
uint32_t TailleMaxMessageAvantLogin();

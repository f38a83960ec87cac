/*
 * Describes the two tables, one of identity records and one of teacher bases, and gives the
 * identity table its read and change routines. Changes act on the current identity record and go
 * through one helper, which either sends a request over the link or writes the record in place,
 * depending on whether the link is out of exclusive mode. Reads come in two forms: one works on
 * the current record, the other takes a record number and wraps the first in LireSur. Logins and
 * passwords stay coded in the record and are decoded only on reading.
 */
#include "tables/personnes/InfosProfesseurs.h"

#include <cstring>
#include <functional>
#include <vector>

#include "link/MotDePasse.h"
#include "link/NetXi.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/TexteCode.h"
#include "tables/personnes/NumerosTables.h"

namespace InfosProfesseurs_detail {
TypeDescriptionTable DescriptionInfos()
{
  using namespace DispositionInfosProfesseur;
  using G = GenreChampImage;
  // Each field pairs a record offset with an image offset and a size. A Texte field takes its
  // capacity plus a length byte in the image (EMail 4 + 51 = 55), while a Caracteres field takes
  // its characters alone (Login 60 + 36 = 96). In the record both kinds have the length byte, so
  // Login spans 60 to 96 and MotDePasse starts at 97.
  return {"TableInfosProfesseur", NumeroTable::InfosProfesseur, 0x11, Taille, 564,
          {{G::Texte, EMail, 4, 50},
           {G::Copie, AccepteEMail, 55, 1},
           {G::Caracteres, Login, 60, 36},
           {G::Caracteres, MotDePasse, 96, 16},
           {G::Copie, MasquerMotDePasse, 112, 1},
           {G::Texte, Adresse, 113, 55},
           {G::Texte, CodePostal, 169, 10},
           {G::Texte, Ville, 180, 30},
           {G::Texte, TelFixe, 211, 20},
           {G::Texte, TelPort, 232, 20},
           {G::Copie, AccepteSMS, 253, 1},
           {G::Texte, NUMEN, 254, 16},
           {G::Texte, ParametresInternet, 271, 255},
           {G::Caracteres, LoginENT, 527, 36}},
          {}};
}

TypeDescriptionTable DescriptionBases()
{
  using namespace DispositionBasesProfesseurs;
  using G = GenreChampImage;
  return {"TableBasesProfesseurs", NumeroTable::BasesProfesseurs, 0x5E, Taille, 128,
          {{G::Lien, Professeur, 4, 4, NumeroTable::Professeur},
           {G::Copie, Valeur, 8, 4},
           {G::Copie, Drapeau, 12, 1},
           {G::Copie, Valeurs1, 16, 24},
           {G::Texte, Texte1, 40, 30},
           {G::Copie, Valeurs2, 72, 24},
           {G::Texte, Texte2, 96, 30}},
          {}};
}

// A coded field changed on the current record: sent as its characters (zero
// bytes after a shorter text) plus aSuite, or written here.
bool ModifierCode(CodeTraitement aCode, uint16_t aOffset, uint8_t aCapacite, const std::string& aTexte,
                  const std::vector<uint8_t>& aSuite, bool aAttente, const std::function<void(uint8_t*)>& aLocal)
{
  // The record must be current before the call. This exit comes before EmpilerCommande, so the
  // push and the pop below stay paired.
  uint8_t* e = UniteInfosProfesseur.Enregistrement();
  if (!e) return false;
  EmpilerCommande(aCode);
  // Cutting here bounds both memcpy calls below and keeps the length within its single byte.
  const std::string lTexte = aTexte.substr(0, aCapacite);
  bool lResultat;
  if (LienEstHorsModeExclusif()) {
    // The payload has a fixed size whatever the text length: "ABC" with capacity 36 gives three
    // letters and 33 zero bytes, and aSuite follows at byte 36. The record in memory is not
    // touched on this road.
    std::vector<uint8_t> r(aCapacite, 0);
    std::memcpy(r.data(), lTexte.data(), lTexte.size());
    r.insert(r.end(), aSuite.begin(), aSuite.end());
    lResultat = LienRequete(aCode, UniteInfosProfesseur.Ident(), static_cast<uint32_t>(r.size()), r.data(), aAttente,
                            nullptr, 0) != 0;
  } else {
    DebuterModificationLocale(true, true);
    // The local form has a length byte first, then the characters, then zeros up to the capacity.
    // For "ABC" in Login, byte 60 holds 3, bytes 61 to 63 the letters and bytes 64 to 96 zeros, so
    // nothing of a longer earlier value remains.
    e[aOffset] = static_cast<uint8_t>(lTexte.size());
    std::memcpy(e + aOffset + 1, lTexte.data(), lTexte.size());
    std::memset(e + aOffset + 1 + lTexte.size(), 0, aCapacite - lTexte.size());
    // Runs before XiModifier so that the extra bytes are stored in the same write as the text.
    if (aLocal) aLocal(e);
    XiModifier(e);
    lResultat = StatutXi == XI_AUCUN;
    // The change is announced and the base marked only when the store accepted the write;
    // TerminerModificationLocale runs in both cases.
    if (lResultat) {
      int32_t lReference;
      // The first four bytes of the record hold its reference, and memcpy reads them without any
      // alignment demand.
      std::memcpy(&lReference, e, 4);
      SignalerModification(1, NumeroTable::InfosProfesseur, static_cast<uint32_t>(lReference));
      MarquerBaseModifiee();
    }
    TerminerModificationLocale(nullptr);
  }
  DepilerCommande();
  return lResultat;
}

std::string TexteDe(uint32_t aNumero, uint16_t aOffset, uint8_t aCapacite)
{
  // The lambda runs with record aNumero current; the empty string is the fallback result.
  return UniteInfosProfesseur.LireSur<std::string>(aNumero, "",
                                                   [&] { return UniteInfosProfesseur.Texte(aOffset, aCapacite); });
}
}  // namespace InfosProfesseurs_detail

TUniteTable UniteInfosProfesseur(InfosProfesseurs_detail::DescriptionInfos());
TUniteTable UniteBasesProfesseurs(InfosProfesseurs_detail::DescriptionBases());

bool ModifierLoginCrypteInfosProfesseur(const std::string& aLoginCode)
{
  // No bytes follow the login, and the request does not ask to wait.
  return InfosProfesseurs_detail::ModifierCode(CM_MODIFIER_LOGIN_CRYPTE_INFOSPROFESSEUR, DispositionInfosProfesseur::Login,
                                               36, aLoginCode, {}, false, nullptr);
}

bool ModifierMDPInfosProfesseur(const std::string& aMotDePasseCode, bool aMasquer)
{
  const uint8_t lMasquer = aMasquer ? 1 : 0;
  // The hide flag travels twice: as byte 16 of the payload, after the 16 coded characters, for the
  // server road, and through the lambda for the local one. Both must carry the same value. Unlike
  // the login order, this one asks to wait.
  return InfosProfesseurs_detail::ModifierCode(
      CM_MODIFIER_MDP_INFOSPROFESSEUR, DispositionInfosProfesseur::MotDePasse, 16, aMotDePasseCode, {lMasquer}, true,
      [lMasquer](uint8_t* e) { e[DispositionInfosProfesseur::MasquerMotDePasse] = lMasquer; });
}

std::string LoginInfosProfesseurCourant()
{
  return TexteDecode<TLogin>(UniteInfosProfesseur, DispositionInfosProfesseur::Login, 36);
}

std::string LoginENTInfosProfesseurCourant()
{
  return TexteDecode<TLogin>(UniteInfosProfesseur, DispositionInfosProfesseur::LoginENT, 36);
}

std::string MotDePasseInfosProfesseurCourant()
{
  return TexteDecode<TMotDePasse>(UniteInfosProfesseur, DispositionInfosProfesseur::MotDePasse, 16);
}

std::string MotDePasseAffichableInfosProfesseurCourant(bool aDevoiler)
{
  // Without a table the answer is empty, not stars, so stars mean that the table exists.
  if (!UniteInfosProfesseur.Existe()) return "";
  // The record's hide flag wins over aDevoiler. The mask is always five stars and so tells nothing
  // of the real length.
  if (!aDevoiler || UniteInfosProfesseur.Octet(DispositionInfosProfesseur::MasquerMotDePasse) != 0) return "*****";
  return MotDePasseInfosProfesseurCourant();
}

std::string LoginInfosProfesseur(uint32_t aNumero)
{
  return UniteInfosProfesseur.LireSur<std::string>(aNumero, "", &LoginInfosProfesseurCourant);
}

std::string LoginENTInfosProfesseur(uint32_t aNumero)
{
  return UniteInfosProfesseur.LireSur<std::string>(aNumero, "", &LoginENTInfosProfesseurCourant);
}

std::string MotDePasseAffichableInfosProfesseur(uint32_t aNumero, bool aDevoiler)
{
  // aDevoiler is captured by value because LireSur expects a reader without parameters.
  return UniteInfosProfesseur.LireSur<std::string>(
      aNumero, "", [aDevoiler] { return MotDePasseAffichableInfosProfesseurCourant(aDevoiler); });
}

std::string EMailInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::EMail, 50); }
std::string AdresseInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::Adresse, 55); }
std::string CodePostalInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::CodePostal, 10); }
std::string VilleInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::Ville, 30); }
std::string TelFixeInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::TelFixe, 20); }
std::string TelPortInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::TelPort, 20); }
std::string NUMENInfosProfesseur(uint32_t n) { return InfosProfesseurs_detail::TexteDe(n, DispositionInfosProfesseur::NUMEN, 16); }

bool AccepteSMSInfosProfesseur(uint32_t aNumero)
{
  return UniteInfosProfesseur.LireSur<bool>(
      aNumero, false, [] { return UniteInfosProfesseur.Octet(DispositionInfosProfesseur::AccepteSMS) != 0; });
}

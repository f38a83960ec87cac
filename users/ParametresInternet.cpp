/*
 * Loads, completes and saves the workstation's mail and proxy settings, and scrambles SMS texts.
 * Loading takes the program's own stored value first and falls back on the system's mail account
 * and proxy values. The two Obtenir functions chain the steps: load, perhaps run the registered
 * dialog on the loaded copy, save, then report whether the result is complete. The SMTP password
 * passes through its coder on each save and its decoder on each load, so callers handle only the
 * plain text.
 */
#include "users/ParametresInternet.h"

#include <cstdlib>

#include "link/Codage.h"
#include "link/MotDePasse.h"
#include "platform/RegistreFichier.h"
#include "users/VCLRegis.h"

// A namespace-level const is private to its source file by default; the extern declaration in the
// header is what lets other files link to this one.
const char* const CleParametresInternet = "Software\\Tarvelle Soft\\Internet";

namespace ParametresInternet_detail {

// Null until the toolkit registers a dialog; the Obtenir functions then go straight from loading
// to saving.
TDialogueParametresInternet dialogue = nullptr;

std::string LireTexte(TRegistreVCL& r, const std::string& aCle, const std::string& aNom) {
  std::string t;
  r.LireTexte(aCle, aNom, t);
  return t;
}

bool LireBooleen(TRegistreVCL& r, const std::string& aNom) {
  // LireNombre takes no path and reads under Racine, so the root must be set first. It stays
  // changed in the caller's r.
  r.Racine = CleParametresInternet;
  // Only a stored 1 counts as true; an absent value yields the default 0, hence false.
  return r.LireNombre(aNom, 0) == 1;
}

bool HexaMajuscule(const std::string& s) {
  // Two digits make one byte, so an odd length cannot be a whole code. Lowercase digits are
  // refused below as well, and an empty text passes.
  if (s.size() % 2 != 0) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Scrambler keys: settings shared with the SMS service, with the project's defaults.
uint16_t ConstanteSMS(const char* aNom, uint16_t aDefaut) {
  // Accepts only a 4-byte integer and builds the result from its two low bytes, lowest first: 2F
  // 6B 00 00 gives 0x6B2F. The two high bytes are ignored, and a missing or differently typed
  // value gives aDefaut.
  TValeurRegistre v;
  if (TRegistreFichier::Lire(SectionClesCodage, aNom, v) == TRegistreFichier::TResultat::Ok &&
      v.Type == TTypeValeurRegistre::Entier && v.Octets.size() == 4)
    return static_cast<uint16_t>(static_cast<uint8_t>(v.Octets[0]) | (static_cast<uint8_t>(v.Octets[1]) << 8));
  return aDefaut;
}

// XORs each byte with the high byte of a 16-bit key, then derives the next key from the scrambled
// byte. Both directions feed that same byte back, the output when scrambling and the input when
// unscrambling, so they go through the same key sequence. The length does not change.
std::string Brouiller(const std::string& aTexte, bool aBrouiller) {
  uint16_t cle = ConstanteSMS("CleSMS", 0x6B2F);
  const uint16_t multiplicateur = ConstanteSMS("MultiplicateurSMS", 0x0F3B);
  const uint16_t addition = ConstanteSMS("AdditionSMS", 0x1D87);
  std::string sortie(aTexte.size(), '\0');
  for (std::size_t i = 0; i < aTexte.size(); ++i) {
    const uint8_t entree = static_cast<uint8_t>(aTexte[i]);
    const uint8_t resultat = static_cast<uint8_t>(entree ^ (cle >> 8));
    sortie[i] = static_cast<char>(resultat);
    const uint8_t brouille = aBrouiller ? resultat : entree;
    // With the default constants, '<' (0x3C) gives 0x3C ^ 0x6B = 0x57 and the key becomes 0xBF69,
    // so the next byte is XORed with 0xBF. The unsigned product may wrap, which does not matter
    // because only the low 16 bits are kept.
    cle = static_cast<uint16_t>((static_cast<uint32_t>(cle + brouille) * multiplicateur + addition) & 0xFFFF);
  }
  return sortie;
}

}  // namespace ParametresInternet_detail

using namespace ParametresInternet_detail;

std::string CoderMotDePasseSMTP(const std::string& aMotDePasse) {
  // The cut to 12 characters matches the ShortString<12> that holds the password in the record; a
  // longer password loses its end here.
  TMotDePasse m(aMotDePasse.substr(0, 12));
  return ChaineEnHexa(m.GetCode().substr(0, 16));
}

std::string DecoderMotDePasseSMTP(const std::string& aStocke) {
  // The check comes before HexaEnChaine so that a damaged setting reads as no password instead of
  // a wrong one.
  if (!HexaMajuscule(aStocke)) return std::string();
  TMotDePasse m;
  m.SetCode(HexaEnChaine(aStocke).substr(0, 16));
  return m.GetTexte().substr(0, 12);
}

TypeInfosInternet ChargerParametresInternet() {
  TRegistreVCL r;
  // Defaults: the mail account and proxy values of the settings store.
  TypeInfosInternet defaut;
  // This value names the subkey of the account to read; without it the mail defaults stay empty.
  const std::string compte = LireTexte(r, "Software\\Microsoft\\Internet Account Manager", "Default Mail Account");
  if (!compte.empty()) {
    const std::string cle = "Software\\Microsoft\\Internet Account Manager\\Accounts\\" + compte;
    defaut.ServeurSMTP = LireTexte(r, cle, "Smtp Server");
    defaut.Email = LireTexte(r, cle, "SMTP Email Address");
    defaut.Nom = LireTexte(r, cle, "SMTP Display Name");
    defaut.ReplyTo = LireTexte(r, cle, "SMTP Reply To Email Address");
  }
  const std::string proxy =
      LireTexte(r, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyServer");
  // Splits at the first colon: "proxy.lan:3128" gives host "proxy.lan" and port "3128". A host
  // alone gets port "80", and no proxy at all leaves both empty.
  if (const std::size_t deuxPoints = proxy.find(':'); deuxPoints != std::string::npos) {
    defaut.ServeurProxy = proxy.substr(0, deuxPoints);
    defaut.PortProxy = proxy.substr(deuxPoints + 1);
  } else {
    defaut.ServeurProxy = proxy;
    if (!proxy.empty()) defaut.PortProxy = "80";
  }
  defaut.PortSMTP = "25";

  // An empty own value counts as not set, so clearing a field and saving brings the default back
  // at the next load.
  auto choisir = [](const std::string& aPropre, const std::string& aDefaut) {
    return aPropre.empty() ? aDefaut : aPropre;
  };
  TypeInfosInternet i;
  i.ServeurSMTP = choisir(LireTexte(r, CleParametresInternet, "SMTP"), defaut.ServeurSMTP);
  i.PortSMTP = choisir(LireTexte(r, CleParametresInternet, "PortSMTP"), defaut.PortSMTP);
  i.Email = choisir(LireTexte(r, CleParametresInternet, "Email"), defaut.Email);
  i.Nom = choisir(LireTexte(r, CleParametresInternet, "Name"), defaut.Nom);
  i.ReplyTo = choisir(LireTexte(r, CleParametresInternet, "ReplyTo"), defaut.ReplyTo);
  i.ServeurProxy = choisir(LireTexte(r, CleParametresInternet, "ServeurProxy"), defaut.ServeurProxy);
  i.PortProxy = choisir(LireTexte(r, CleParametresInternet, "PortProxy"), defaut.PortProxy);
  // The two switches have no system default: without an own value they are off, even when a proxy
  // was found above.
  i.UtiliserProxy = LireBooleen(r, "UtiliserProxy");
  i.UtiliserAuthentificationSMTP = LireBooleen(r, "UtiliserAuthentificationSMTP");
  i.CompteSMTP = LireTexte(r, CleParametresInternet, "CompteSMTP");
  i.MotDePasseSMTP = DecoderMotDePasseSMTP(LireTexte(r, CleParametresInternet, "MotDePasseSMTP"));
  return i;
}

void EnregistrerParametresInternet(const TypeInfosInternet& aInfos, bool aAvecAuthentification) {
  TRegistreVCL r;
  // Needed by the EcrireNombre calls, which take no path; EcrireTexte is given its path each time.
  r.Racine = CleParametresInternet;
  r.EcrireTexte(CleParametresInternet, "SMTP", aInfos.ServeurSMTP);
  r.EcrireTexte(CleParametresInternet, "PortSMTP", aInfos.PortSMTP);
  r.EcrireTexte(CleParametresInternet, "Email", aInfos.Email);
  r.EcrireTexte(CleParametresInternet, "Name", aInfos.Nom);
  r.EcrireTexte(CleParametresInternet, "ReplyTo", aInfos.ReplyTo);
  r.EcrireNombre("UtiliserProxy", aInfos.UtiliserProxy ? 1 : 0);
  r.EcrireTexte(CleParametresInternet, "ServeurProxy", aInfos.ServeurProxy);
  r.EcrireTexte(CleParametresInternet, "PortProxy", aInfos.PortProxy);
  // The short dialog does not handle the account, so its three stored values must stay as they
  // are.
  if (!aAvecAuthentification) return;
  r.EcrireNombre("UtiliserAuthentificationSMTP", aInfos.UtiliserAuthentificationSMTP ? 1 : 0);
  r.EcrireTexte(CleParametresInternet, "CompteSMTP", aInfos.CompteSMTP);
  r.EcrireTexte(CleParametresInternet, "MotDePasseSMTP", CoderMotDePasseSMTP(std::string(aInfos.MotDePasseSMTP.Vue())));
}

bool ParametresInternetComplets(const TypeInfosInternet& aInfos) {
  return !aInfos.ServeurSMTP.empty() && !aInfos.PortSMTP.empty() && !aInfos.Nom.empty();
}

void DefinirDialogueParametresInternet(TDialogueParametresInternet aDialogue) { dialogue = aDialogue; }

std::string ValiderFermetureParametresInternet(const TypeInfosInternet& aInfos) {
  if (aInfos.UtiliserAuthentificationSMTP && aInfos.CompteSMTP.empty()) return "FicheParametreInternetCompteSMTPVide";
  return std::string();
}

bool ObtenirParametresInternet(TypeInfosInternet& aInfos, bool aToujoursAfficher, bool aNeJamaisAfficher) {
  TypeInfosInternet i = ChargerParametresInternet();
  // Never-show wins over always-show. The dialog edits i in place, so its changes are what gets
  // returned and saved below.
  if (!aNeJamaisAfficher && (aToujoursAfficher || !ParametresInternetComplets(i)) && dialogue) dialogue(i, true);
  aInfos = i;
  // Saves even when no dialog was shown, which turns the defaults just loaded into own values;
  // later changes to the system's mail account then no longer show through.
  EnregistrerParametresInternet(i, true);
  return ParametresInternetComplets(i);
}

bool ObtenirParametresInternetCourts(TypeInfosInternetCourtes& aInfos, bool aToujoursAfficher, bool aNeJamaisAfficher) {
  TypeInfosInternet i = ChargerParametresInternet();
  if (!aNeJamaisAfficher && (aToujoursAfficher || !ParametresInternetComplets(i)) && dialogue) dialogue(i, false);
  aInfos.ServeurSMTP = i.ServeurSMTP;
  aInfos.PortSMTP = i.PortSMTP;
  aInfos.Email = i.Email;
  aInfos.Nom = i.Nom;
  aInfos.ReplyTo = i.ReplyTo;
  aInfos.ServeurProxy = i.ServeurProxy;
  aInfos.PortProxy = i.PortProxy;
  aInfos.UtiliserProxy = i.UtiliserProxy;
  // False keeps the stored SMTP account out of the save, as the caller never received those
  // fields.
  EnregistrerParametresInternet(i, false);
  return ParametresInternetComplets(i);
}

std::string BrouillerTexteSMS(const std::string& aTexte) { return Brouiller(aTexte, true); }
std::string DebrouillerTexteSMS(const std::string& aTexte) { return Brouiller(aTexte, false); }

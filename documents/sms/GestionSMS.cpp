/*
 * Turns a numbered list of messages into XML requests, posts them with libcurl and reduces each
 * answer to true or false, telling the user about failures in message boxes. EnvoyerSMS drives it
 * with one TFicheSMS per call: for each batch it writes the header, adds the messages, posts, then
 * analyses. That object has a single XML document, which is the request until the post and the
 * answer afterwards, so these steps cannot be reordered. Texts are CP1252 on the outside and UTF-8
 * inside pugixml. Identifiers come from a separate function that remembers in a process-wide set
 * what it gave out.
 */
#include "documents/sms/GestionSMS.h"

#include <curl/curl.h>

#include <mutex>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "platform/RegistreFichier.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"
#include "users/ParametresInternet.h"

const char* const CleServiceSMS = "Software\\Tarvelle Soft\\SMS";
const char* const CheminRequeteSMS = "/4DACTION/QSMS_REQUETE_SMS";

namespace GestionSMS_detail {
constexpr const char* AdresseParDefaut = "http://sms.tarvelle-soft.fr:80";
// Loaded in place of an answer when the server closes without sending one; it reads as code 0, so
// the batch follows the normal accepted path.
constexpr const char* DocumentAccepte = "<QSMS VERSION=\"2.0\"><REPONSE>0</REPONSE></QSMS>";
// Its version differs from 2.0, so AnalyserReponseSMS ends in the "versions differ" message when
// an answer marked "xml=" does not unscramble to XML.
constexpr const char* DocumentVersion0 = "<QSMS VERSION=\"0\"><REPONSE>0</REPONSE></QSMS>";
constexpr const char* CRLF = "\r\n";
constexpr uint8_t GenreInformation = 0;

void Afficher(const std::string& aTexte, const std::string& aTitre) {
  MessageKal(true, aTexte, aTitre, GenreInformation, bmkFermer);
}

// Lives as long as the program, so identifiers stay unique across separate lists and calls. Access
// has no lock.
std::set<std::string>& IdentifiantsDonnes() {
  static std::set<std::string> lDonnes;
  return lDonnes;
}

// Decimal integer after optional blanks and one sign; false on anything else.
bool LireEntier(const std::string& aTexte, int64_t& aValeur) {
  // " -12" gives -12; "12 ", "-", "+-5" and an empty text give false. aValeur is written on
  // success alone, so callers can set a default beforehand.
  size_t i = 0;
  while (i < aTexte.size() && aTexte[i] == ' ') ++i;
  bool lNegatif = false;
  if (i < aTexte.size() && (aTexte[i] == '-' || aTexte[i] == '+')) lNegatif = aTexte[i++] == '-';
  if (i >= aTexte.size()) return false;
  int64_t v = 0;
  for (; i < aTexte.size(); ++i) {
    if (aTexte[i] < '0' || aTexte[i] > '9') return false;
    v = v * 10 + (aTexte[i] - '0');
    // Checked at each digit so that v cannot overflow however long the text is. 0x80000000 itself
    // passes here because with a minus sign it is the lowest 32-bit value; without the sign the
    // range check below refuses it.
    if (v > 0x80000000LL) return false;
  }
  v = lNegatif ? -v : v;
  if (v > 0x7FFFFFFF || v < -0x80000000LL) return false;
  aValeur = v;
  return true;
}

// Write callback for curl, which may call it several times per answer. Returning fewer bytes than
// were offered makes curl end the transfer with an error, so a body over 4 MiB is reported as a
// failed send.
size_t RecevoirOctets(char* aDonnees, size_t aTaille, size_t aNombre, void* aCorps) {
  auto* lCorps = static_cast<std::string*>(aCorps);
  const size_t n = aTaille * aNombre;
  // An answer of a few kilobytes is expected; a runaway body is cut off.
  if (lCorps->size() + n > 4u * 1024 * 1024) return 0;
  lCorps->append(aDonnees, n);
  return n;
}

// Keeps the program's loop running while the post waits.
int Progression(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Events handled here can run other code of the program in the middle of a post.
  TBoucleEvenements::Instance().ProcessMessages();
  // Zero lets the transfer go on; another value would make curl abort it.
  return 0;
}

class TEcrivainChaine : public pugi::xml_writer {
 public:
  std::string Texte;
  // pugixml hands the document over in pieces, so each call appends.
  void write(const void* aDonnees, size_t aTaille) override {
    Texte.append(static_cast<const char*>(aDonnees), aTaille);
  }
};

// One call of EnvoyerSMS: the document and the HTTP handle (cookies live for the call).
class TFicheSMS {
 public:
  TFicheSMS() {
    // curl's global set-up must run before the first handle is made and is wanted once per
    // process, whatever the number of TFicheSMS objects.
    static std::once_flag lInit;
    std::call_once(lInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Can be null; RequeteSms tests for it and reports a failed send.
    FCurl = curl_easy_init();
    TBoucleEvenements::Instance().ProcessMessages();
  }
  ~TFicheSMS() {
    if (FCurl) curl_easy_cleanup(FCurl);
  }

  // Starts by emptying the document, which after an earlier batch still holds that batch's answer.
  // The declaration is added as a node of its own and names the encoding TexteDocument writes.
  void InitialiserEnteteSMS(const TypeEnteteSMS& aEntete) {
    FDocument.reset();
    pugi::xml_node lDeclaration = FDocument.append_child(pugi::node_declaration);
    lDeclaration.append_attribute("version") = "1.0";
    lDeclaration.append_attribute("encoding") = "ISO-8859-1";
    pugi::xml_node r = FDocument.append_child("QSMS");
    // The order of this table is the order of the attributes in the request, after VERSION.
    const std::pair<const char*, const std::string*> lAttributs[] = {
        {"CLIENT", &aEntete.Client},           {"ETABLISSEMENT", &aEntete.Etablissement},
        {"PRODUIT", &aEntete.Produit},         {"VERSIONPRODUIT", &aEntete.VersionProduit},
        {"SOUSVERSION", &aEntete.SousVersion}, {"RELEASE", &aEntete.Release},
        {"SOUSRELEASE", &aEntete.SousRelease}};
    r.append_attribute("VERSION") = "2.0";
    for (const auto& [lNom, lValeur] : lAttributs) r.append_attribute(lNom) = Cp1252VersUtf8(*lValeur).c_str();
  }

  // Statuses are set while the request is built, before the post: a message keeps EtatSMSEnvoye
  // even if the post then fails. False means that no element was complete and there is nothing to
  // post. A number beyond the list's capacity throws, through at().
  bool AjouterSMS(uint32_t aPremier, uint32_t aNombre, TypeListeSMS& aListe) {
    pugi::xml_node r = FDocument.child("QSMS");
    bool lAjoute = false;
    for (uint32_t i = aPremier; i < aPremier + aNombre; ++i) {
      TypeSMSEnvoi& s = aListe[i];
      if (!s.Identifiant.empty() && !s.Telephone.empty() && !s.Message.empty()) {
        pugi::xml_node n = r.append_child("SMS");
        n.append_attribute("VSSMID") = Cp1252VersUtf8(s.Identifiant).c_str();
        n.append_attribute("TEL") = Cp1252VersUtf8(s.Telephone).c_str();
        // The cut comes before the conversion: in CP1252 one byte is one character, so 160 bytes
        // are 160 characters, while in UTF-8 the cut could split an accented letter. The list
        // keeps the full text.
        n.text() = Cp1252VersUtf8(s.Message.substr(0, 160)).c_str();
        s.Etat = EtatSMSEnvoye;
        s.TexteEtat.clear();
        lAjoute = true;
      } else {
        s.Etat = EtatSMSRejete;
        // One reason is given, the first in the order identifier, telephone, message: an element
        // lacking all three gets "ID manquant".
        s.TexteEtat = s.Identifiant.empty() ? "ID manquant"
                      : s.Telephone.empty() ? Utf8VersCp1252("Numéro de téléphone manquant")
                                            : "Message vide";
      }
    }
    return lAjoute;
  }

  // Latin-1 bytes of the document.
  std::string TexteDocument() const {
    TEcrivainChaine e;
    // Raw format adds no indentation or line breaks. The no-declaration flag merely stops pugixml
    // from adding a default declaration; the node made in InitialiserEnteteSMS is still written.
    FDocument.save(e, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_latin1);
    return e.Texte;
  }

  // True means that there is something to analyse, not that the batch was accepted. Failures of
  // the settings or the transfer are shown here, so the caller must not call AnalyserReponseSMS
  // after false.
  bool RequeteSms(const std::string& aURL) {
    TypeInfosInternetCourtes lInfos;
    ObtenirParametresInternetCourts(lInfos, false, true);
    long lPortProxy = 0;
    if (lInfos.UtiliserProxy) {
      int64_t v = 0;
      // An empty port is refused too, as LireEntier finds no digit. This comes before any
      // connection is tried.
      if (!LireEntier(lInfos.PortProxy, v) || v < 0 || v > 65535) {
        Afficher(Format(Utf8VersCp1252("'%s' n'est pas une valeur entière correcte"), {lInfos.PortProxy}),
                 TraduireCle("GestionSMSErreurCommunication"));
        return false;
      }
      lPortProxy = static_cast<long>(v);
    }
    std::string lTexteReponse;
    // Taken now because the answer will replace the document. "xml=" stays outside the scrambling.
    // curl keeps a pointer to these bytes without copying them, so the string has to live until
    // the transfer ends.
    const std::string lCorpsRequete = "xml=" + BrouillerTexteSMS(TexteDocument());
    std::string lCorps;
    std::string lErreur;
    bool lResultat = false;
    bool lFermeSansReponse = false;
    if (!FCurl) {
      lErreur = "curl";
    } else {
      char lTampon[CURL_ERROR_SIZE] = {};
      curl_slist* lEntetes = nullptr;
      lEntetes = curl_slist_append(lEntetes, "Content-Type: application/xml");
      lEntetes = curl_slist_append(lEntetes, "Accept: text/html, */*");
      curl_easy_setopt(FCurl, CURLOPT_URL, aURL.c_str());
      curl_easy_setopt(FCurl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
      curl_easy_setopt(FCurl, CURLOPT_POST, 1L);
      curl_easy_setopt(FCurl, CURLOPT_POSTFIELDS, lCorpsRequete.data());
      // The size is given explicitly because the scrambled bytes are not a C string: a zero byte
      // would otherwise end the body early.
      curl_easy_setopt(FCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(lCorpsRequete.size()));
      curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, lEntetes);
      curl_easy_setopt(FCurl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
      curl_easy_setopt(FCurl, CURLOPT_COOKIEFILE, "");
      curl_easy_setopt(FCurl, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(FCurl, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
      // A redirect is not followed, so a 3xx status ends in the "HTTP ..." error below.
      curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
      // Up to 30 seconds to connect and 180 for the whole transfer, connection included; the
      // caller waits that long at most for one batch.
      curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT, 30L);
      curl_easy_setopt(FCurl, CURLOPT_TIMEOUT, 180L);
      // Progress calls are off by default in curl; without this line Progression would not run and
      // the windows would freeze during the post.
      curl_easy_setopt(FCurl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(FCurl, CURLOPT_XFERINFOFUNCTION, &Progression);
      curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &RecevoirOctets);
      curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &lCorps);
      curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, lTampon);
      if (lInfos.UtiliserProxy) {
        curl_easy_setopt(FCurl, CURLOPT_PROXY, lInfos.ServeurProxy.c_str());
        curl_easy_setopt(FCurl, CURLOPT_PROXYPORT, lPortProxy);
      } else {
        curl_easy_setopt(FCurl, CURLOPT_PROXY, "");
      }
      const CURLcode c = curl_easy_perform(FCurl);
      long lStatut = 0;
      curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &lStatut);
      // curl uses the header list without copying it, so it can be freed once the transfer is
      // over. The option is then cleared because the next batch reuses the same handle.
      curl_slist_free_all(lEntetes);
      curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, nullptr);
      if (c == CURLE_OK && lStatut >= 200 && lStatut < 300) {
        lResultat = true;
      } else if (c == CURLE_GOT_NOTHING) {
        // The service closes without a word once it has taken the batch: counted
        // as refused, a second try would send the same messages again.
        lResultat = true;
        // Marks the batch as taken without an answer; the accepted document is put in place
        // further down.
        lFermeSansReponse = true;
      } else if (c == CURLE_OK) {
        lErreur = Format("HTTP %d", {static_cast<int32_t>(lStatut)});
      } else {
        // The buffer's text is the more precise one, but curl may leave it empty; then the general
        // text of the code is used.
        lErreur = lTampon[0] ? std::string(lTampon) : std::string(curl_easy_strerror(c));
      }
    }
    if (!lResultat) {
      const std::string lTexte = TraduireCle("GestionSMSErreurEnvoiSMS") + CRLF +
                                 Format(TraduireCle("GestionSMSErreurVerifiez"), {CRLF, CRLF}) + CRLF + CRLF +
                                 TraduireCle("GestionSMSDetailErreur") + CRLF + lErreur;
      Afficher(lTexte, TraduireCle("GestionSMSErreurCommunication"));
      // Drops the request, so that it cannot be read as an answer.
      FDocument.reset();
      return false;
    }
    if (lFermeSansReponse) {
      lTexteReponse = DocumentAccepte;
    } else {
      // The first four bytes are dropped whether or not they are "xml="; the test decides just
      // what happens when the rest is not XML. An empty or shorter body gives an empty text, which
      // leads to the "no answer" message.
      const bool lAnnonce = lCorps.compare(0, 4, "xml=") == 0;
      lTexteReponse = DebrouillerTexteSMS(lCorps.size() > 4 ? lCorps.substr(4) : std::string());
      if (lAnnonce && lTexteReponse.compare(0, 5, "<?xml") != 0) lTexteReponse = DocumentVersion0;
    }
    // The result is not needed: a text that does not parse leaves an empty document, and
    // AnalyserReponseSMS reports that.
    ChargerReponseSMS(lTexteReponse);
    return true;
  }

  bool ChargerReponseSMS(const std::string& aTexte) {
    FDocument.reset();
    if (aTexte.empty()) return false;
    const pugi::xml_parse_result r =
        FDocument.load_buffer(aTexte.data(), aTexte.size(), pugi::parse_default, pugi::encoding_latin1);
    // pugixml can keep the part read before an error; emptying the document prevents a half-read
    // answer from being analysed.
    if (!r) FDocument.reset();
    return static_cast<bool>(r);
  }

  // Checks in order the root element, the version, the optional message and the code. Each false
  // comes after at least one box has told the user why.
  bool AnalyserReponseSMS() {
    const std::string lErreurCommunication = TraduireCle("GestionSMSErreurCommunication");
    pugi::xml_node r = FDocument.document_element();
    if (!r) {
      Afficher(TraduireCle("GestionSMSPasDeReponse") + CRLF + TraduireCle("GestionSMSContactezTarvelle"),
               lErreurCommunication);
      return false;
    }
    // Compared as text, so "2" is refused as well as "1.0".
    if (std::string(r.attribute("VERSION").value()) != "2.0") {
      Afficher(TraduireCle("GestionSMSVersionsDifferentes") + CRLF + TraduireCle("GestionSMSVeuillezMettreAJour"),
               lErreurCommunication);
      return false;
    }
    const std::string lMessage = Utf8VersCp1252(r.child("MESSAGE").text().get());
    // Shown before the code is looked at, so a message can accompany an accepted batch, and on a
    // refusal it comes before the refusal's own box.
    if (!lMessage.empty()) Afficher(lMessage, TraduireCle("GestionSMSInformation"));
    pugi::xml_node lReponse = r.child("REPONSE");
    if (!lReponse) {
      Afficher(TraduireCle("GestionSMSContactezTarvelle"), lErreurCommunication);
      return false;
    }
    const std::string lTexteCode = Utf8VersCp1252(lReponse.text().get());
    int64_t lCode = -1;
    // A code that is no integer becomes -1 and reaches the default case, which shows the text as
    // received, for example "abc".
    if (!LireEntier(lTexteCode, lCode)) lCode = -1;
    switch (lCode) {
      case 0:
        return true;
      case 1:
        Afficher(TraduireCle("GestionSMSNonAutorise") + CRLF + TraduireCle("GestionSMSImprimerDepuisMenu"), "");
        return false;
      case 2:
        Afficher(TraduireCle("GestionSMSNonReference"), "");
        return false;
      case 3:
        Afficher(TraduireCle("GestionSMSContratResilie"), "");
        return false;
      // Code 4 leaves the explanation to the service's message, already shown above; without one
      // it is treated as an unknown error.
      case 4:
        if (!lMessage.empty()) return false;
        [[fallthrough]];
      default:
        Afficher(Format(TraduireCle("GestionSMSErreurInconnue"), {lTexteCode}), lErreurCommunication);
        return false;
    }
  }

 private:
  pugi::xml_document FDocument;
  CURL* FCurl = nullptr;
};
}  // namespace GestionSMS_detail

// A missing, unreadable, non-text or empty setting gives the default address.
std::string AdresseServiceSMS() {
  TValeurRegistre v;
  if (TRegistreFichier::Lire(CleServiceSMS, "AdresseServiceSMS", v) == TRegistreFichier::TResultat::Ok &&
      v.Type == TTypeValeurRegistre::Chaine && !v.Octets.empty())
    return v.Octets;
  return GestionSMS_detail::AdresseParDefaut;
}

// Longer values are cut to 5 characters; shorter ones are returned as they are, without padding.
std::string NumeroClientSMS() {
  TValeurRegistre v;
  if (TRegistreFichier::Lire(CleServiceSMS, "NumeroClientSMS", v) == TRegistreFichier::TResultat::Ok &&
      v.Type == TTypeValeurRegistre::Chaine && !v.Octets.empty())
    return v.Octets.substr(0, 5);
  return "00000";
}

// Goes through the same two building steps as a real send and stops before the post, so the
// statuses in aListe change here as well.
std::string DocumentRequeteSMS(const TypeEnteteSMS& aEntete, uint32_t aPremier, uint32_t aNombre,
                               TypeListeSMS& aListe) {
  GestionSMS_detail::TFicheSMS f;
  f.InitialiserEnteteSMS(aEntete);
  return f.AjouterSMS(aPremier, aNombre, aListe) ? f.TexteDocument() : std::string();
}

bool EnvoyerSMS(const TypeEnteteSMS& aEntete, uint32_t aNombre, TypeListeSMS& aListe) {
  uint32_t lLot = std::min(aNombre, TailleLotSMS);
  // Zero messages or more than the list can hold are refused before any element is touched.
  if (lLot == 0 || aNombre > CapaciteListeSMS) {
    GestionSMS_detail::Afficher(TraduireCle("GestionSMSAucunSMSEnvoye"), "");
    return false;
  }
  GestionSMS_detail::TFicheSMS f;
  std::string lURL = AdresseServiceSMS();
  while (!lURL.empty() && lURL.back() == '/') lURL.pop_back();
  lURL += CheminRequeteSMS;
  uint32_t lPremier = 1;
  bool lResultat = true;
  while (lResultat && lLot > 0 && lPremier + lLot - 1 <= aNombre) {
    f.InitialiserEnteteSMS(aEntete);
    // A batch without a complete message is skipped and is no failure, so the result can be true
    // although nothing was posted.
    if (f.AjouterSMS(lPremier, lLot, aListe)) {
      lResultat = f.RequeteSms(lURL);
      if (lResultat) lResultat = f.AnalyserReponseSMS();
    }
    lPremier += lLot;
    // For 250 messages the batches start at 1, 101 and 201. Then lPremier is 251 and 250 - 251 + 1
    // comes back to 0 in unsigned arithmetic, which ends the loop.
    lLot = std::min(TailleLotSMS, aNombre - lPremier + 1);
  }
  return lResultat;
}

std::string IdentifiantSMS(uint32_t aCompteur) {
  auto& lDonnes = GestionSMS_detail::IdentifiantsDonnes();
  // The clock is read once; later tries add k seconds to this value, so nothing waits and a stamp
  // may lie slightly in the future.
  const TDateTime lMaintenant = Now();
  // 1234 gives "234" and 7 gives "007". Counters 1000 apart therefore share a suffix and differ by
  // their stamp.
  const std::string lSuffixe = Format("%.3d", {static_cast<int32_t>(aCompteur % 1000)});
  // Taken: the stamp of the next second, and so on (bounded by what was handed out).
  for (size_t k = 0;; ++k) {
    const TDateTime t = lMaintenant + static_cast<double>(k) / SecondesParJour;
    // In these formats "nn" is the minutes, "mm" being the month.
    const std::string lIdentifiant = FormatDateTime("yymmdd", t) + FormatDateTime("hhnnss", t) + lSuffixe;
    // The insertion both tests and reserves the identifier. A set of n entries can block at most n
    // different stamps, so a free one turns up before the bound on k matters.
    if (lDonnes.insert(lIdentifiant).second || k > lDonnes.size()) return lIdentifiant;
  }
}

void OublierIdentifiantsSMS() { GestionSMS_detail::IdentifiantsDonnes().clear(); }

// Reads six digit pairs: "260312143005234" gives 26, 03, 12, 14, 30, 05. The counter at the end is
// not looked at.
TDateTime DateIdentifiantSMS(const std::string& aIdentifiant) {
  if (aIdentifiant.size() < 12) return 0;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const char a = aIdentifiant[2 * i], b = aIdentifiant[2 * i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    v[i] = (a - '0') * 10 + (b - '0');
  }
  TDateTime lDate = 0, lHeure = 0;
  // Years are taken as 2000 to 2099, so a valid identifier can never give the 0 that stands for
  // failure. Month 13 or hour 25 passes the digit test and is refused here.
  if (!TryEncodeDate(2000 + v[0], v[1], v[2], lDate) || !TryEncodeTime(v[3], v[4], v[5], 0, lHeure)) return 0;
  return lDate + lHeure;
}

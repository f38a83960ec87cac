#include "users/CourrierHTML.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string_view>
#include <thread>

#include "platform/BoucleEvenements.h"
#include "platform/DateTime.h"
#include "users/MessagesUtilisateurs.h"
#include "users/ParametresInternet.h"

namespace CourrierHTML_detail {

constexpr long kDelaiSecondes = 15;

// The "hidden form": one SMTP session shared by every mail until Deconnecter.
struct TSessionSmtp {
  CURL* curl = nullptr;
  bool connecte = false;
  std::string url;
  std::string reponduA;  // reply-to of the settings
  TypeInfosInternet infos;
  char erreur[CURL_ERROR_SIZE] = {};
  ~TSessionSmtp() {
    if (curl) curl_easy_cleanup(curl);  // sends QUIT on a live connection
  }
};
std::shared_ptr<TSessionSmtp> session;

// A transfer waits in a nested loop, where a click or a timer may call in
// again: one operation at a time on the session; a disconnection asked
// meanwhile runs when the operation ends.
int operationsEnCours = 0;
bool deconnexionDemandee = false;
const char* const kEnvoiEnCours = "Un envoi de mail est d\xE9j\xE0 en cours";

struct GardeOperation {
  GardeOperation() { ++operationsEnCours; }
  ~GardeOperation() {
    if (--operationsEnCours == 0 && deconnexionDemandee) {
      deconnexionDemandee = false;
      session.reset();
    }
  }
  GardeOperation(const GardeOperation&) = delete;
  GardeOperation& operator=(const GardeOperation&) = delete;
};

// The connection of the last transfer is still open (a dropped one is not).
bool ConnexionOuverte(CURL* aCurl) {
  curl_socket_t s = CURL_SOCKET_BAD;
  return curl_easy_getinfo(aCurl, CURLINFO_ACTIVESOCKET, &s) == CURLE_OK && s != CURL_SOCKET_BAD;
}

bool SansSautDeLigne(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

bool Ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string Base64(const std::string& aOctets) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  size_t i = 0;
  for (; i + 2 < aOctets.size(); i += 3) {
    uint32_t n = (uint8_t(aOctets[i]) << 16) | (uint8_t(aOctets[i + 1]) << 8) | uint8_t(aOctets[i + 2]);
    r += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], t[n & 63]};
  }
  if (i + 1 == aOctets.size()) {
    uint32_t n = uint8_t(aOctets[i]) << 16;
    r += {t[n >> 18], t[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == aOctets.size()) {
    uint32_t n = (uint8_t(aOctets[i]) << 16) | (uint8_t(aOctets[i + 1]) << 8);
    r += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], '='};
  }
  return r;
}

// A word a header's phrase may hold as it stands: an ASCII atom, short
// enough for a folded line, that no reader takes for an encoded word.
bool Atome(std::string_view w) {
  if (w.empty() || w.size() > 60 || w.find("=?") != std::string_view::npos) return false;
  for (const unsigned char c : w)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) &&
        !std::strchr("!#$%&'*+-/=?^_`{|}~", c))
      return false;
  return true;
}

// Windows-1252 text in a header: as it stands when ASCII, else split at its
// spaces: the words a phrase may hold as they stand stay so, the others go
// into encoded words labelled with the charset their bytes are in, neighbours
// together, each within 36 bytes (67 characters, inside RFC 2047's 75 and a
// folded line's 78 with "Subject: " before it), on folded lines. An encoded
// word ends at a word's end; when a run of words needs two, the space between
// them ends the first one. Readers that drop the space between encoded words
// and those that keep it (strict address parsers) then read the same words.
// Text with other spacing (leading, trailing or doubled spaces) is one run.
std::string MotEncode(const std::string& aTexte) {
  if (Ascii(aTexte)) return aTexte;
  constexpr size_t lOctetsMax = 36;
  const bool lEspacesSimples = aTexte.front() != ' ' && aTexte.back() != ' ' && aTexte.find("  ") == std::string::npos;
  std::vector<std::string> lMorceaux;
  std::string lSuite;  // words waiting to be encoded, with their spaces
  bool lDansSuite = false;
  auto lEncoder = [&] {
    if (!lDansSuite) return;
    for (size_t i = 0; i < lSuite.size();) {
      size_t n = std::min(lOctetsMax, lSuite.size() - i);
      if (i + n < lSuite.size()) {
        // The last space inside the piece ends it; a word longer than a piece is cut.
        const size_t e = lSuite.rfind(' ', i + n - 1);
        if (e != std::string::npos && e >= i) n = e + 1 - i;
      }
      lMorceaux.push_back("=?windows-1252?B?" + Base64(lSuite.substr(i, n)) + "?=");
      i += n;
    }
    lSuite.clear();
    lDansSuite = false;
  };
  for (size_t i = 0; i <= aTexte.size();) {
    size_t j = lEspacesSimples ? aTexte.find(' ', i) : std::string::npos;
    if (j == std::string::npos) j = aTexte.size();
    const std::string_view w(aTexte.data() + i, j - i);
    if (lEspacesSimples && Atome(w)) {
      lEncoder();
      lMorceaux.emplace_back(w);
    } else {
      if (lDansSuite) lSuite += ' ';
      lSuite += w;
      lDansSuite = true;
    }
    i = j + 1;
  }
  lEncoder();
  std::string r;
  size_t lLigne = 9;  // "Subject: "
  for (const std::string& m : lMorceaux) {
    if (r.empty()) {
      r = m;
      lLigne += m.size();
    } else if (lLigne + 1 + m.size() > 78) {
      r += "\r\n " + m;
      lLigne = 1 + m.size();
    } else {
      r += ' ' + m;
      lLigne += 1 + m.size();
    }
  }
  return r;
}

// Base64 text back to bytes; false on anything but the alphabet and its padding.
bool DecoderBase64(std::string_view aTexte, std::string& aOctets) {
  aOctets.clear();
  uint32_t lBits = 0;
  int lNombre = 0;
  size_t lRemplissage = 0;
  for (const char c : aTexte) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=') {
      ++lRemplissage;
      continue;
    } else {
      return false;
    }
    if (lRemplissage > 0) return false;
    lBits = (lBits << 6) | static_cast<uint32_t>(v);
    lNombre += 6;
    if (lNombre >= 8) {
      lNombre -= 8;
      aOctets += static_cast<char>((lBits >> lNombre) & 0xFF);
    }
  }
  return lRemplissage <= 2 && (aTexte.size() % 4) == 0 && !aOctets.empty();
}

// The right side of the sender's address, kept to the characters an identifier may hold.
std::string DomaineMail(const std::string& aAdresse) {
  const size_t a = aAdresse.rfind('@');
  std::string r;
  if (a != std::string::npos)
    for (const char c : aAdresse.substr(a + 1))
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') r += c;
  return r.empty() ? "localhost" : r;
}

// Random hex digits for identifiers no other mail shares.
std::string Aleatoire(size_t aOctets) {
  std::vector<unsigned char> b(aOctets);
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    std::random_device d;
    for (auto& o : b) o = static_cast<unsigned char>(d());
  }
  static const char* const h = "0123456789abcdef";
  std::string r;
  for (const unsigned char o : b) r += {h[o >> 4], h[o & 15]};
  return r;
}

// The clock's local time as RFC 5322 writes it, with the zone's offset then.
std::string DateMail(TDateTime aMaintenant) {
  int a, m, j, h, n, s, ms;
  DecodeDate(aMaintenant, a, m, j);
  DecodeTime(aMaintenant, h, n, s, ms);
  std::tm t{};
  t.tm_year = a - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = j;
  t.tm_hour = h;
  t.tm_min = n;
  t.tm_sec = s;
  t.tm_isdst = -1;
  long lDecalage = 0;
  if (std::mktime(&t) != static_cast<std::time_t>(-1)) lDecalage = t.tm_gmtoff / 60;
  static const char* const lJours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const lMois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char r[64];
  std::snprintf(r, sizeof r, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", lJours[DayOfWeek(aMaintenant) - 1], j,
                lMois[m - 1], a, h, n, s, lDecalage < 0 ? '-' : '+', std::labs(lDecalage) / 60,
                std::labs(lDecalage) % 60);
  return r;
}

// A picture the HTML carries as a data: address, sent as a part of its own.
struct TImageLiee {
  std::string Type, Octets, Identifiant;
};

// Each src="data:image/...;base64,..." of the body becomes src="cid:...", its
// bytes a part; the same picture shown twice is one part.
std::vector<TImageLiee> ExtraireImages(std::string& aCorps, const std::string& aDomaine) {
  std::vector<TImageLiee> r;
  std::map<std::string, size_t> lVues;
  const std::string lPrefixe = "\"data:image/", lBase64 = ";base64,";
  const std::string lSerie = Aleatoire(8);
  for (size_t p = 0; (p = aCorps.find(lPrefixe, p)) != std::string::npos;) {
    const size_t d = p + 1, f = aCorps.find('"', d);
    const size_t b = aCorps.find(lBase64, d);
    if (f == std::string::npos || b == std::string::npos || b > f) {
      p = d;
      continue;
    }
    const std::string lType = aCorps.substr(d + 5, b - d - 5);
    const std::string lDonnees = aCorps.substr(b + lBase64.size(), f - b - lBase64.size());
    const bool lTypeSimple = lType.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.+-/") == std::string::npos;
    auto it = lVues.find(lDonnees);
    if (it == lVues.end()) {
      TImageLiee i;
      if (!lTypeSimple || !DecoderBase64(lDonnees, i.Octets)) {
        p = f;
        continue;
      }
      i.Type = lType;
      i.Identifiant = "image" + std::to_string(r.size() + 1) + "." + lSerie + "@" + aDomaine;
      it = lVues.emplace(lDonnees, r.size()).first;
      r.push_back(std::move(i));
    }
    const std::string lReference = "cid:" + r[it->second].Identifiant;
    aCorps.replace(d, f - d, lReference);
    p = d + lReference.size();
  }
  return r;
}

std::string NomEntreGuillemets(const std::string& aNom) {
  if (!Ascii(aNom)) return MotEncode(aNom);
  std::string r = "\"";
  for (char c : aNom) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Runs one transfer on a worker thread; the main loop keeps serving meanwhile.
CURLcode Executer(CURL* aCurl) {
  std::atomic<bool> fini{false};
  CURLcode code = CURLE_OK;
  std::thread t([&] {
    code = curl_easy_perform(aCurl);
    fini = true;
    TBoucleEvenements::Instance().Poster([] {});
  });
  TBoucleEvenements::Instance().AttendreQue([&] { return fini.load(); }, (kDelaiSecondes + 10) * 1000);
  t.join();  // curl's own time-out bounds the transfer
  return code;
}

std::string TexteErreur(CURLcode aCode, const char* aTampon) {
  if (aTampon && *aTampon) return aTampon;
  return curl_easy_strerror(aCode);
}

size_t Ignorer(char*, size_t aTaille, size_t aNombre, void*) { return aTaille * aNombre; }

// Options common to every transfer of the session.
void Preparer(TSessionSmtp& s) {
  CURL* c = s.curl;
  curl_easy_setopt(c, CURLOPT_URL, s.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kDelaiSecondes);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kDelaiSecondes);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.erreur);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const bool authentification = s.infos.UtiliserAuthentificationSMTP && !s.infos.CompteSMTP.empty();
  // Credentials never travel in the clear: with a login, TLS is required.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(authentification ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (authentification) {
    curl_easy_setopt(c, CURLOPT_USERNAME, s.infos.CompteSMTP.c_str());
    const std::string mdp(s.infos.MotDePasseSMTP.Vue());
    curl_easy_setopt(c, CURLOPT_PASSWORD, mdp.c_str());  // copied by curl
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=*");
  }
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Ignorer);
}

// A command on the open session (NOOP to open it, RSET after a mail).
CURLcode Commande(TSessionSmtp& s, const char* aCommande) {
  s.erreur[0] = 0;
  curl_easy_setopt(s.curl, CURLOPT_MAIL_RCPT, nullptr);
  curl_easy_setopt(s.curl, CURLOPT_MAIL_FROM, nullptr);
  curl_easy_setopt(s.curl, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(s.curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(s.curl, CURLOPT_CUSTOMREQUEST, aCommande);
  return Executer(s.curl);
}

std::string LireFichier(const std::string& aChemin, bool& aOk) {
  aOk = false;
  FILE* f = std::fopen(aChemin.c_str(), "rb");
  if (!f) return std::string();
  std::string r;
  char tampon[65536];
  size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) r.append(tampon, n);
  aOk = !std::ferror(f);
  std::fclose(f);
  return r;
}

}  // namespace CourrierHTML_detail

using namespace CourrierHTML_detail;

bool AdresseMailValide(const std::string& aAdresse) {
  return !aAdresse.empty() && aAdresse.find_first_of(std::string("\r\n\0<> \t", 7)) == std::string::npos;
}

std::string EnteteAdresse(const std::string& aAdresse, const std::string& aNom) {
  const std::string adresse = "<" + aAdresse + ">";
  if (aNom.empty()) return adresse;
  // The address on a folded line of its own when the name's last one has no room for it.
  const std::string nom = NomEntreGuillemets(aNom);
  const size_t debutLigne = nom.rfind("\r\n");
  const size_t ligne = debutLigne == std::string::npos ? 9 + nom.size() : nom.size() - debutLigne - 2;
  return nom + (ligne + 1 + adresse.size() > 78 && !Ascii(aNom) ? "\r\n " : " ") + adresse;
}

void CouperLignesMail(std::vector<std::string>& aLignes, std::size_t aMaximum) {
  for (std::size_t i = 0; i < aLignes.size(); ++i) {
    std::string& ligne = aLignes[i];
    const std::size_t crlf = ligne.find("\r\n");
    const bool coupeCrlf = crlf != std::string::npos && crlf <= aMaximum;
    const std::size_t coupe = coupeCrlf ? crlf : aMaximum;
    if (ligne.size() <= coupe && !coupeCrlf) continue;
    std::string reste = ligne.substr(coupeCrlf ? coupe + 2 : coupe);
    ligne.resize(coupe);
    // The remainder keeps its own line: gluing it to the next would lose a line break.
    aLignes.insert(aLignes.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(reste));
  }
}

void DoublerPointsMail(std::vector<std::string>& aLignes) {
  for (std::string& ligne : aLignes) {
    std::size_t p = 0;
    while ((p = ligne.find("\r\n.\r\n", p)) != std::string::npos) {
      ligne.replace(p, 5, "\r\n..\r\n");
      p += 5;
    }
  }
  CouperLignesMail(aLignes, 1000);
}

std::string TCourrierHTML::AfficherErreur() const {
  if (DerniereErreur.empty()) return std::string();
  return "\r\n\r\nMessage renvoy\xE9 par votre serveur SMTP : \r\n" + DerniereErreur;
}

void TCourrierHTML::Deconnecter() {
  if (operationsEnCours > 0) {
    deconnexionDemandee = true;
    return;
  }
  session.reset();
}

bool TCourrierHTML::Connecter() {
  if (operationsEnCours > 0) {
    DerniereErreur = kEnvoiEnCours;
    return false;
  }
  GardeOperation garde;
  return OuvrirSession();
}

bool TCourrierHTML::OuvrirSession() {
  if (!session) {
    session = std::make_shared<TSessionSmtp>();
    session->curl = curl_easy_init();
  }
  // Held here: the session lives until this call ends, whatever happens meanwhile.
  const std::shared_ptr<TSessionSmtp> s = session;
  TypeInfosInternet infos;
  if (!ObtenirParametresInternet(infos, false, false)) return false;
  s->infos = infos;
  const bool implicite = infos.PortSMTP == "465";
  s->url = std::string(implicite ? "smtps://" : "smtp://") + infos.ServeurSMTP + ":" + infos.PortSMTP;
  s->reponduA = infos.ReplyTo;
  AdresseExpediteur = infos.Email;
  NomExpediteur = infos.Nom;
  if (!s->connecte) {
    bool ok = s->curl != nullptr && SansSautDeLigne(infos.ServeurSMTP) && SansSautDeLigne(infos.PortSMTP);
    if (ok) {
      Preparer(*s);
      const CURLcode r = Commande(*s, "NOOP");
      ok = r == CURLE_OK;
      if (!ok) DerniereErreur = TexteErreur(r, s->erreur);
    } else {
      DerniereErreur = "Param\xE8tres SMTP invalides";
    }
    if (!ok) {
      AfficherMessageUtilisateurs("Les param\xE8tres de connexion internet sont incorrects." + AfficherErreur(),
                                  "Envoi de mail impossible");
      if (session == s) session.reset();
      return false;
    }
    s->connecte = true;
  }
  return true;
}

bool TCourrierHTML::Envoyer() {
  if (operationsEnCours > 0) {
    DerniereErreur = kEnvoiEnCours;
    return false;
  }
  GardeOperation garde;
  DerniereErreur.clear();
  if (!session || !session->connecte) {
    if (!OuvrirSession()) return false;
  }
  const std::shared_ptr<TSessionSmtp> lSession = session;
  TSessionSmtp& s = *lSession;
  // A mail sent on a connection another mail opened takes the sender of the settings too.
  if (AdresseExpediteur.empty()) AdresseExpediteur = s.infos.Email;
  if (NomExpediteur.empty()) NomExpediteur = s.infos.Nom;
  const std::string sujet = Sujet.substr(0, 100);
  for (const std::string* a : {&AdresseExpediteur, &AdresseDestinataire}) {
    if (!AdresseMailValide(*a)) {
      DerniereErreur = "Adresse invalide : " + *a;
      return false;
    }
  }
  for (const std::string* a : {&AdresseCopie, &AdresseCopieCachee}) {
    if (!a->empty() && !AdresseMailValide(*a)) {
      DerniereErreur = "Adresse invalide : " + *a;
      return false;
    }
  }
  for (const std::string* t :
       std::initializer_list<const std::string*>{&NomExpediteur, &NomDestinataire, &NomCopie, &sujet, &s.reponduA}) {
    if (!SansSautDeLigne(*t)) {
      DerniereErreur = "Ent\xEAte invalide (saut de ligne)";
      return false;
    }
  }
  if (!s.reponduA.empty() && !AdresseMailValide(s.reponduA)) {
    DerniereErreur = "Adresse invalide : " + s.reponduA;
    return false;
  }

  const std::string de = EnteteAdresse(AdresseExpediteur, NomExpediteur);
  const std::string domaine = DomaineMail(AdresseExpediteur);
  std::vector<std::string> entetes{"Date: " + DateMail(Now()), "Message-ID: <" + Aleatoire(16) + "@" + domaine + ">",
                                   "From: " + de, "Sender: " + de,
                                   "To: " + EnteteAdresse(AdresseDestinataire, NomDestinataire)};
  if (!AdresseCopie.empty()) entetes.push_back("Cc: " + EnteteAdresse(AdresseCopie, NomCopie));
  if (!s.reponduA.empty()) entetes.push_back("Reply-To: <" + s.reponduA + ">");
  entetes.push_back("Subject: " + MotEncode(sujet));
  curl_slist* listeEntetes = nullptr;
  for (const auto& e : entetes) listeEntetes = curl_slist_append(listeEntetes, e.c_str());
  curl_slist* destinataires = curl_slist_append(nullptr, ("<" + AdresseDestinataire + ">").c_str());
  if (!AdresseCopie.empty()) destinataires = curl_slist_append(destinataires, ("<" + AdresseCopie + ">").c_str());
  if (!AdresseCopieCachee.empty())
    destinataires = curl_slist_append(destinataires, ("<" + AdresseCopieCachee + ">").c_str());

  // Quoted-printable keeps every line under the SMTP limit with soft breaks
  // the reader never sees: the lines go whole, however long.
  std::string corps;
  for (const auto& l : Lignes) corps += l + "\r\n";

  // Pictures go as parts of a related group beside the HTML (clients block data: addresses).
  const std::vector<TImageLiee> images = ExtraireImages(corps, domaine);
  curl_mime* mime = curl_mime_init(s.curl);
  curl_mime* groupe = mime;
  if (!images.empty()) {
    groupe = curl_mime_init(s.curl);
    curl_mimepart* lie = curl_mime_addpart(mime);
    curl_mime_subparts(lie, groupe);  // owned by mime from here
    curl_mime_type(lie, "multipart/related; type=\"text/html\"");
  }
  curl_mimepart* partie = curl_mime_addpart(groupe);
  curl_mime_data(partie, corps.data(), corps.size());
  curl_mime_type(partie, "text/html; charset=windows-1252");
  curl_mime_encoder(partie, "quoted-printable");
  for (const TImageLiee& i : images) {
    curl_mimepart* p = curl_mime_addpart(groupe);
    curl_mime_data(p, i.Octets.data(), i.Octets.size());
    curl_mime_type(p, i.Type.c_str());
    curl_mime_encoder(p, "base64");
    curl_slist* h = curl_slist_append(nullptr, ("Content-ID: <" + i.Identifiant + ">").c_str());
    h = curl_slist_append(h, "Content-Disposition: inline");
    curl_mime_headers(p, h, 1);
  }
  bool fichiersOk = true;
  for (const std::string& f : FichiersJoints) {
    bool lu = false;
    const std::string contenu = LireFichier(f, lu);
    if (!lu) {
      DerniereErreur = "Fichier joint illisible : " + f;
      fichiersOk = false;
      break;
    }
    curl_mimepart* p = curl_mime_addpart(mime);
    curl_mime_data(p, contenu.data(), contenu.size());
    const std::size_t barre = f.find_last_of('/');
    curl_mime_filename(p, (barre == std::string::npos ? f : f.substr(barre + 1)).c_str());
    curl_mime_type(p, "application/octet-stream");
    curl_mime_encoder(p, "base64");
  }

  bool envoye = false;
  if (fichiersOk) {
    s.erreur[0] = 0;
    curl_easy_setopt(s.curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(s.curl, CURLOPT_MAIL_FROM, ("<" + AdresseExpediteur + ">").c_str());
    curl_easy_setopt(s.curl, CURLOPT_MAIL_RCPT, destinataires);
    curl_easy_setopt(s.curl, CURLOPT_HTTPHEADER, listeEntetes);
    curl_easy_setopt(s.curl, CURLOPT_MIMEPOST, mime);
    const CURLcode r = Executer(s.curl);
    envoye = r == CURLE_OK;
    if (!envoye) DerniereErreur = TexteErreur(r, s.erreur);
    curl_easy_setopt(s.curl, CURLOPT_HTTPHEADER, nullptr);
    // Reset for the next mail on the same connection; a dropped connection is not reopened for it.
    if (!ConnexionOuverte(s.curl) || Commande(s, "RSET") != CURLE_OK) s.connecte = false;
  }
  curl_mime_free(mime);
  curl_slist_free_all(destinataires);
  curl_slist_free_all(listeEntetes);
  return envoye;
}

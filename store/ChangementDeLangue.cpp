/*
 * Picks the language module for a locale and puts it in service. ChangerLangueSelonLocale finds
 * the file in the cached "Config.lng"; ChangerLangue then refreshes it by download when an address
 * is configured, loads it, lets the subscriber accept or refuse it, and installs it in the loaded
 * modules. A failed download does not stop the change: the file on disk is used. The cached text
 * and the subscriber each have their own mutex.
 */
#include "store/ChangementDeLangue.h"
#include "platform/FichierAtomique.h"
#include "platform/Format.h"
#include "store/Traduction.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

const char* const AgentModuleTraduction = "Module de traduction Tarvelle Soft";

namespace ChangementDeLangue_detail {

std::mutex VerrouConfig;
// Unset means not read yet. An empty string means the file was missing or empty, and it is not
// read again until FinaliserChangementDeLangue.
std::optional<std::string> ConfigLng;

std::recursive_mutex VerrouAbonnes;
INotifiableChangementDeLangue* Abonne = nullptr;

constexpr std::size_t kTailleModuleMax = 64u * 1024u * 1024u;

// The reference outlives the lock: it stays valid until FinaliserChangementDeLangue resets the
// cache, which must not run while a caller still uses the text.
const std::string& TexteConfigLng() {
  std::lock_guard verrou(VerrouConfig);
  if (!ConfigLng) {
    std::ifstream f(RepertoireFichiersProgramme() + "Config.lng", std::ios::binary);
    std::ostringstream s;
    if (f) s << f.rdbuf();
    ConfigLng = f ? s.str() : std::string();
  }
  return *ConfigLng;
}

std::vector<std::string> Lignes(const std::string& aTexte) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  // With <=, a text that ends in a line feed gives a last empty line: "a\r\nb\n" gives "a", "b"
  // and "".
  while (debut <= aTexte.size()) {
    std::size_t fin = aTexte.find('\n', debut);
    std::string ligne = aTexte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    lignes.push_back(std::move(ligne));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return lignes;
}

struct TLocaleWindows {
  std::uint32_t Id;
  const char* Langue;
  const char* Pays;
};
constexpr TLocaleWindows kLocales[] = {
    {0x040C, "fr", "FR"}, {0x080C, "fr", "BE"}, {0x0C0C, "fr", "CA"}, {0x100C, "fr", "CH"}, {0x140C, "fr", "LU"},
    {0x0409, "en", "US"}, {0x0809, "en", "GB"}, {0x0407, "de", "DE"}, {0x0410, "it", "IT"}, {0x0C0A, "es", "ES"},
    {0x0816, "pt", "PT"}, {0x0413, "nl", "NL"},
};

// An id absent from the table leaves both names empty, so FichierLangue can then match only
// "Defaut".
void NomsLocale(std::uint32_t aLocale, std::string& aLangue, std::string& aPays) {
  aLangue.clear();
  aPays.clear();
  if (aLocale == 0) {
    LocaleUtilisateur(aLangue, aPays);
    return;
  }
  for (const auto& l : kLocales)
    if (l.Id == aLocale) {
      aLangue = l.Langue;
      aPays = l.Pays;
    }
}

std::size_t RecevoirOctets(char* aDonnees, std::size_t aTaille, std::size_t aNombre, void* aSortie) {
  auto* tampon = static_cast<std::string*>(aSortie);
  std::size_t n = aTaille * aNombre;
  // Limits the size even when the server announces none.
  if (tampon->size() + n > kTailleModuleMax) return 0;  // aborts the transfer
  tampon->append(aDonnees, n);
  return n;
}

// GET of aAdresse; true with the body when the answer is complete and 200.
bool Telecharger(const std::string& aAdresse, std::string& aCorps) {
  static std::once_flag initialisation;
  // libcurl's global setup must run once, before the first handle, whichever thread downloads
  // first.
  std::call_once(initialisation, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_slist* entetes = curl_slist_append(nullptr, "Cache-Control: no-cache");
  entetes = curl_slist_append(entetes, "Pragma: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, aAdresse.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, AgentModuleTraduction);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, entetes);
  // With "*" here and an empty proxy below, the connection is direct even when the environment
  // names a proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // Keeps libcurl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kTailleModuleMax));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RecevoirOctets);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &aCorps);
  CURLcode resultat = curl_easy_perform(curl);
  long statut = 0;
  curl_off_t longueur = -1;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statut);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &longueur);
  curl_easy_cleanup(curl);
  curl_slist_free_all(entetes);
  // The length is -1 when none was announced, and that is refused, as a short body is: 5000
  // announced and 4200 received gives false. aCorps must come in empty, since its whole size is
  // compared.
  return resultat == CURLE_OK && statut == 200 && longueur >= 0 &&
         static_cast<std::uint64_t>(longueur) == aCorps.size();
}

}  // namespace ChangementDeLangue_detail

using namespace ChangementDeLangue_detail;

std::string RepertoireFichiersProgramme() {
  if (const char* d = std::getenv("VESTRAL_DATA_DIR"); d && *d) {
    std::string r = d;
    if (r.back() != '/') r += '/';
    return r;
  }
  std::error_code erreur;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", erreur);
  if (erreur) return "./";
  return exe.parent_path().string() + "/";
}

void LocaleUtilisateur(std::string& aLangue, std::string& aPays) {
  aLangue.clear();
  aPays.clear();
  const char* valeur = nullptr;
  // The first variable that is set and not empty decides alone, even if it gives no name: LC_ALL=C
  // hides LANG=fr_FR.
  for (const char* nom : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(nom); v && *v) {
      valeur = v;
      break;
    }
  if (!valeur) return;
  std::string locale = valeur;
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return;
  std::size_t souligne = locale.find_first_of("_-");
  aLangue = locale.substr(0, souligne);
  if (souligne != std::string::npos) aPays = locale.substr(souligne + 1);
  // One character outside a to z in the language drops both names: "FR_fr" gives none.
  for (char c : aLangue)
    if (!(c >= 'a' && c <= 'z')) {
      aLangue.clear();
      aPays.clear();
      return;
    }
}

bool TChangementDeLangue::Abonner(INotifiableChangementDeLangue* aAbonne) {
  std::lock_guard verrou(VerrouAbonnes);
  // A second subscriber is refused, not swapped in; the one held must leave first.
  if (!aAbonne || Abonne) return false;
  Abonne = aAbonne;
  return true;
}

void TChangementDeLangue::Desabonner(INotifiableChangementDeLangue* aAbonne) {
  // Subscribers all compare equal: the one held leaves, whoever asks.
  std::lock_guard verrou(VerrouAbonnes);
  Abonne = nullptr;
}

bool TChangementDeLangue::ChangerLangueSelonLocale(std::uint32_t aLocale) {
  std::string chemin = TImplChangementDeLangue::FichierLangue(aLocale);
  if (chemin.empty()) return false;
  return TImplChangementDeLangue::ChangerLangue(chemin);
}

std::string TImplChangementDeLangue::FichierLangue(std::uint32_t aLocale) {
  const std::string& config = TexteConfigLng();
  if (config.empty()) return {};
  std::string langue, pays;
  NomsLocale(aLocale, langue, pays);
  std::vector<std::string> candidats;
  if (!langue.empty() && !pays.empty()) candidats.push_back(langue + "-" + pays);
  if (!langue.empty()) candidats.push_back(langue);
  candidats.push_back("Defaut");
  // File order decides, not the order of candidats: for fr-FR, a "Defaut" line placed above the
  // "fr-FR" line wins. Keys are compared exactly, case and spaces included.
  for (const auto& ligne : Lignes(config)) {
    std::size_t egal = ligne.find('=');
    if (egal == std::string::npos) continue;
    std::string cle = ligne.substr(0, egal);
    for (const auto& c : candidats)
      if (cle == c) return RepertoireFichiersProgramme() + ligne.substr(egal + 1);
  }
  return {};
}

std::string TImplChangementDeLangue::LireCheminMiseAJour() {
  const std::string& config = TexteConfigLng();
  // The line feed ties the key to the start of a line, so it is found from the second line of the
  // file on.
  static const std::string kCle = "\nCheminMiseAJour=";
  std::size_t pos = config.find(kCle);
  if (pos == std::string::npos) return {};
  pos += kCle.size();
  std::size_t fin = config.find_first_of("\r\n", pos);
  return config.substr(pos, fin == std::string::npos ? std::string::npos : fin - pos);
}

namespace ChangementDeLangue_detail {

bool ChangerLangueDepuis(const std::string& aChemin, std::string& aAvertissement) {
  TModuleDeRessources module(aChemin);
  std::string adresse = TImplChangementDeLangue::LireCheminMiseAJour();
  // The refresh comes before Charger, so that the new file is the one loaded.
  if (!adresse.empty() && module.MettreAJour(adresse)) aAvertissement = module.Avertissement();
  // The handle stays with module, whose destructor releases it if the subscriber refuses.
  HModule h = module.Charger(false);
  if (h == 0) return false;
  // The subscriber is called outside the list's lock: it takes its own lock,
  // which is held when it subscribes.
  INotifiableChangementDeLangue* abonne;
  {
    std::lock_guard verrou(VerrouAbonnes);
    abonne = Abonne;
  }
  if (abonne && !abonne->Preparer(h)) return false;
  // Installer releases the old handles, so the subscriber must have accepted before it runs.
  // Afterwards h belongs to the first listed module, if there is one, and Appliquer can still read
  // it.
  module.Installer();
  if (abonne) abonne->Appliquer(h);
  return true;
}

void SignalerEcritureNonGarantie(const std::string& aChemin, const std::string& aAvertissement) {
  // A module chosen while the dictionary is being made would make it again.
  static thread_local bool sEnCours = false;
  // A nested call on the same thread says nothing, which ends the recursion.
  if (sEnCours) return;
  sEnCours = true;
  std::string lModele;
  try {
    lModele = TraduireCle("ZelFichierEcritureNonGarantie", 65001);
  } catch (...) {  // told without the text, below
  }
  // Reached after an exception too; otherwise later warnings on this thread would be silenced.
  sEnCours = false;
  // A module that lacks the text still names the file and the reason.
  const std::string lTexte =
      (lModele.empty() ? aChemin + " : " + aAvertissement : Format(lModele, {aChemin, aAvertissement})) + "\n";
  std::fwrite(lTexte.data(), 1, lTexte.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ChangementDeLangue_detail

bool TImplChangementDeLangue::ChangerLangue(const std::string& aChemin) {
  std::string lAvertissement;
  // The warning is kept apart from the result: it is told even when the change is refused, since
  // the file was replaced all the same.
  const bool lChangee = ChangerLangueDepuis(aChemin, lAvertissement);
  // Told once the change is over: the dictionary then holds its texts.
  if (!lAvertissement.empty()) SignalerEcritureNonGarantie(aChemin, lAvertissement);
  return lChangee;
}

TModuleDeRessources::TModuleDeRessources(std::string aChemin) : mChemin(std::move(aChemin)) {}

TModuleDeRessources::~TModuleDeRessources() {
  // After Charger(true) the handle is 0 here and its new owner must release it.
  if (mModule) LibererModule(mModule);
}

bool TModuleDeRessources::MettreAJour(const std::string& aPrefixe) {
  // The folder part is dropped: for "langues/fr.pack" the address is aPrefixe + "fr.pack".
  std::string nomFichier = std::filesystem::path(mChemin).filename().string();
  std::string corps;
  if (!Telecharger(aPrefixe + nomFichier, corps)) return false;
  // A web page served with status 200 in place of the file stops here.
  if (corps.compare(0, 9, "<!DOCTYPE") == 0) return false;
  std::vector<TEntreePaquet> entrees;
  if (!AnalyserPaquetRessources(corps, entrees)) return false;
  bool chaines = false;
  for (const auto& e : entrees) chaines = chaines || (e.Type == "RCDATA" && e.Nom == "CHAINES");
  if (!chaines) return false;
  std::string lErreur;
  return RemplacerFichierAtomique(mChemin, corps, 0644, &lErreur, &mAvertissement);
}

HModule TModuleDeRessources::Charger(bool aCeder) {
  if (!mModule) mModule = ChargerModuleDonnees(mChemin);
  HModule h = mModule;
  if (aCeder) mModule = 0;
  return h;
}

void TModuleDeRessources::Installer() {
  for (HModule m : ModulesCharges()) {
    HModule ancien = ModuleDeRessourcesDe(m);
    // A module that is its own resource module must not be released.
    if (ancien && ancien != m) LibererModule(ancien);
    // The first turn hands over the handle already loaded, and later turns load the file again:
    // with three modules, two more loads. One load per module matches the one release each gets at
    // the next change.
    DefinirModuleDeRessources(m, Charger(true));
  }
}

void FinaliserChangementDeLangue() {
  std::lock_guard verrou(VerrouConfig);
  ConfigLng.reset();
}
